#pragma once

#include "zrframework/zrvr/tracking.h"

#include <array>
#include <optional>

/// What `OculusVR` needs of a runtime: a headset, two Touch controllers, and images that the runtime owns.
namespace ZR::VR::Oculus
{
struct HeadsetDescription
{
    std::string productName;
    std::string manufacturer;
    std::array<FieldOfView, 2> eyeFov;
    float refreshRate = 0;
};

struct TrackingState
{
    glm::mat4 head{1};
    /// Empty while a hand is not tracked.
    std::array<std::optional<glm::mat4>, 2> hands;
};

struct InputState
{
    /// Bits of the right hand in `buttons` and `touches`.
    enum Bits : uint32_t
    {
        A = 0x1,
        B = 0x2,
        Thumb = 0x4,
        IndexTrigger = 0x10
    };

    /// The left hand has X for A and Y for B.
    static constexpr uint32_t Mask(Side hand, Bits bit) { return hand == Left ? bit << 8 : bit; }

    uint32_t buttons = 0;
    uint32_t touches = 0;
    std::array<float, 2> indexTrigger{};
    std::array<float, 2> handTrigger{};
    std::array<glm::vec2, 2> thumbstick{};
};

/// A ring of sRGB textures, of which the application draws into the current one.
class ISwapChain
{
public:
    virtual ~ISwapChain() = default;

    virtual std::vector<uint32_t> GetTextures() = 0;
    virtual int GetCurrentIndex() = 0;
    /// Hands over the current image and moves on to the next.
    virtual void Commit() = 0;
};

/// An sRGB texture, top row first, in which the runtime shows what the headset shows.
class IMirrorTexture
{
public:
    virtual ~IMirrorTexture() = default;

    virtual uint32_t GetTexture() = 0;
};

/// A frame: the last committed image of each eye, bottom row first, and the view it was drawn from.
struct Layer
{
    struct Eye
    {
        ISwapChain* images = nullptr;
        glm::ivec2 size{0};
        FieldOfView fov;
        glm::mat4 eyeToHead{1};
        glm::mat4 pose{1};
    };

    std::array<Eye, 2> eyes;
    double sensorSampleTime = 0;
    float worldScaleInMeters = 1;
};

/// Frame thread only. As it stands this is the runtime of a machine that has none installed: it does not start, and
/// answers every call as not initialised. The textures that a runtime creates must go before it is stopped.
class Runtime
{
public:
    virtual ~Runtime() = default;

    /// Opens a session. On failure nothing is left running.
    virtual bool Start() { return false; }
    virtual void Stop() {}
    virtual std::string GetLastError() { return "The Oculus runtime is not initialised"; }

    virtual bool IsHeadsetConnected() { return false; }
    virtual bool IsHeadsetMounted() { return false; }
    virtual HeadsetDescription GetHeadset() { return {}; }
    virtual glm::ivec2 GetEyeSize(Side /*eye*/) { return glm::ivec2(0); }
    virtual glm::mat4 GetEyeToHead(Side /*eye*/) { return glm::mat4(1); }

    /// These return null on failure.
    virtual std::unique_ptr<ISwapChain> CreateSwapChain(glm::ivec2 /*size*/) { return nullptr; }
    virtual std::unique_ptr<IMirrorTexture> CreateMirror(glm::ivec2 /*size*/, bool /*bothEyes*/) { return nullptr; }

    virtual double GetSeconds() { return 0; }
    /// As predicted for the moment the next frame will be shown.
    virtual TrackingState GetTrackingState() { return {}; }
    virtual InputState GetInputState(Side /*hand*/) { return {}; }
    virtual void SetVibration(Side /*hand*/, float /*frequency*/, float /*amplitude*/) {}
    virtual void SubmitFrame(const Layer& /*layer*/) {}
};
} // namespace ZR::VR::Oculus
