#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <cstring>

namespace StateSync
{
/// Every per-user array has this many entries. Slot 0 is the local user's while offline, and a narrator's.
constexpr uint32_t k_userSlotCount = 32;
constexpr int32_t k_valuesVersion = 28;

/// A vector or matrix at an address that its type does not allow.
template <class T>
class Unaligned
{
public:
    Unaligned(const T& value) { std::memcpy(m_bytes, &value, sizeof value); }
    operator T() const { return Get(); }

    T Get() const
    {
        T value;
        std::memcpy(&value, m_bytes, sizeof value);
        return value;
    }

private:
    unsigned char m_bytes[sizeof(T)];
};

#pragma pack(push, 1)
struct Confetti
{
    double time = 0;
    bool flag = false;
    uint8_t padding[7] = {};
};

/// The session's values of fixed width. Peers exchange these very bytes, so the layout is frozen.
///
/// From `areMenusOpen` on the numbers are not aligned: copy them, and take no pointer or reference to them.
/// In masks, bit n stands for user slot n.
struct alignas(4) WorldValues
{
    /// The defaults; arrays without an initialiser are zero, but for `hardwareTypes`.
    WorldValues();

    /// The slot of the user who presents; 0 for nobody.
    uint32_t GetPresenter() const { return narrationMenuState >> 8; }

    /// Makes bytes from outside safe to read: booleans become 0 or 1 and the hash ends in a zero.
    void Sanitise();

    uint32_t snapshotNumber = 0;
    glm::mat4 projectTransformation{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.2f};
    glm::mat4 attachedProjectTransformation{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.2f};
    uint32_t userCount = 0;
    glm::vec4 cutplanes[10];
    glm::mat4 headTransforms[k_userSlotCount];
    glm::mat4 leftHandleTransforms[k_userSlotCount];
    glm::mat4 rightHandleTransforms[k_userSlotCount];
    int32_t shaderVariant = -1;
    int32_t shaderRenderID = -1;
    glm::ivec4 colorMatrix{-1};
    int32_t colorPalette = -1;
    int32_t attachedShaderVariant = -1;
    int32_t attachedShaderRenderID = -1;
    glm::ivec4 attachedColorMatrix{-1};
    int32_t attachedColorPalette = -1;
    int32_t countingPointUniqueID = 0;
    glm::vec3 roi[2];
    int32_t rotationCount = 0; ///< The three rotation values are never sent.
    glm::vec3 rotationDirection{0.f};
    glm::vec3 rotationPoint{0.f};
    int32_t version = k_valuesVersion;
    glm::mat4 meshTransformation{0.f};
    glm::mat4 attachedMeshTransformation{0.f};
    int32_t userColors[k_userSlotCount] = {static_cast<int32_t>(0xFFDDDDDD)}; ///< ARGB.
    bool shouldClearWhiteboard = false;
    uint32_t areMenusOpen = 0;
    float surfaceGlobalOpacity = 0.f;
    uint8_t userEmotions[k_userSlotCount] = {};
    Confetti confetti[k_userSlotCount];
    bool isRoomOn = true;
    int32_t skyboxID = -1;
    uint8_t narrationState = 0;
    bool inactiveUsers[k_userSlotCount] = {};
    uint32_t mutedUsers = 0;
    double partyMode = 0;
    bool roiLocked = false;
    uint16_t narrationMenuState = 0; ///< The menu's state in the low byte, the presenter in the high one.
    Unaligned<glm::mat4> narrationMenuTransform = glm::mat4(0.f);
    Unaligned<glm::vec3> narrationViewerPosition = glm::vec3(0.f);
    Unaligned<glm::vec3> narrationViewerLookDirection = glm::vec3(0.f);
    float roomBrightness = 1.f;
    bool useAutoBrightness = true;
    uint8_t mvdSource = 0;
    glm::mat4 mvdTransformation{0.f};
    glm::ivec4 mvdAxisIndex{0};
    uint32_t areLeftRadialMenusOpen = 0;
    uint32_t areRightRadialMenusOpen = 0;
    bool overlapMasks = false;
    int32_t isShowingMasks = 1;
    float cutplaneAngleOffsets[k_userSlotCount] = {};
    bool cutMeshes = false;
    float meshCutDistance = 0.f;
    uint32_t timepointID = 0;
    uint32_t attachedTimepointID = 0;
    bool isMoviePlaying = false;
    bool isAttachedMoviePlaying = false;
    uint8_t frameHz = 0;
    uint8_t attachedFrameHz = 0;
    char multiTrackingHash[65] = {};
    uint8_t furnitureSettingID = 0;
    uint8_t chairCount = 0;
    uint8_t userAvatarVersions[k_userSlotCount] = {};
    bool isMirrorModeEnabled = false;
    int32_t userAudioBufferMeans[k_userSlotCount] = {};
    Unaligned<glm::mat4> rayCasterTransform = glm::mat4(0.f);
    bool isRayCasterSaved = false;
    Unaligned<glm::mat4> droneCameraTransform = glm::mat4(1.f);
    uint8_t leftRadialMenuSelections[k_userSlotCount] = {};
    uint8_t rightRadialMenuSelections[k_userSlotCount] = {};
    bool spinData = false;
    uint8_t hardwareTypes[k_userSlotCount];
};
#pragma pack(pop)

static_assert(sizeof(WorldValues) == 8204 && alignof(WorldValues) == 4);
} // namespace StateSync
