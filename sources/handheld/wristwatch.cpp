/*
 * Shows a time on a watch model by swapping the textures of four digit nodes, and keeps the model
 * at an offset from the wrist pose. `Init` loads the digit textures and the model and has to run
 * before the first `ShowTime`, which records a digit as shown even if there is no model to show it
 * on. `Draw` and `SetTransform` do nothing until the model exists.
 */
#include "handheld/wristwatch.h"

#include "application/models.h"
#include "configsettings/configmanager.h"
#include "zrframework/zrmaterials/zrmaterial.h"
#include "zrframework/zrscene/zrscenenode.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <ctime>

namespace
{
/// Tens of hours, hours, tens of minutes, minutes.
constexpr std::array<const char*, 4> k_digitNodes{"segDisplay_0", "segDisplay_1", "segDisplay_2", "segDisplay_3"};

const glm::vec4 k_bodyColor(0.3f, 0.3f, 0.3f, 1), k_rimColor(0, 0, 0, 1);

/// Where the watch sits on each make of controller, from the wrist pose's origin in its frame. The second of each pair
/// is for a watch on the other hand than "isPrimaryWristHand" says.
struct WatchOffset
{
    ZR::VR::HeadsetType headset;
    glm::vec3 primary, secondary;
};

constexpr WatchOffset k_offsets[] = {
    {ZR::VR::HeadsetType::Vive, {-0.03f, -0.02f, -0.01f}, {-0.03f, 0.02f, -0.01f}},
    {ZR::VR::HeadsetType::Oculus, {-0.02f, -0.02f, 0}, {-0.02f, 0.02f, 0}},
    {ZR::VR::HeadsetType::WindowsMR, {-0.03f, -0.15f, 0}, {-0.03f, 0.15f, -0.03f}},
    {ZR::VR::HeadsetType::WindowsMRMotion, {-0.03f, -0.05f, 0}, {-0.03f, 0.05f, 0}},
};

// Looks the headset up in the table. One that is not listed, such as the initial `Other`, gets no
// offset, so the watch sits at the wrist pose's origin.
glm::vec3 GetOffset(ZR::VR::HeadsetType headset, bool isPrimaryHand)
{
    for (const WatchOffset& offset : k_offsets)
        if (offset.headset == headset)
            return isPrimaryHand ? offset.primary : offset.secondary;
    return glm::vec3(0);
}

// Colours the first proxy of the named node; a model without that node, or a node without proxies,
// is left as it is.
void SetColor(ZR::SceneNode& model, const char* node, const glm::vec4& srgb)
{
    if (ZR::SceneNode* found = model.FindNode(node); found && !found->m_proxies.empty())
        found->m_proxies.front().SetColor(srgb);
}
} // namespace

Wristwatch::Wristwatch(const SceneServices& scene) : m_scene(scene) {}

Wristwatch::~Wristwatch() = default;

void Wristwatch::Init()
{
    for (size_t digit = 0; digit < m_digitTextures.size(); ++digit)
        m_digitTextures[digit] =
            ZR::TextureManager::GetInstance()->GetTexture("7_segment_" + std::to_string(digit) + ".pvr", true);

    m_model = LoadModel(*m_scene.materials, "models/Wristwatch/Wristwatch.bdae");
    SetColor(*m_model, "WatchBody", k_bodyColor);
    SetColor(*m_model, "WatchBody2", k_rimColor);
}

void Wristwatch::Update()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    ShowTime(local.tm_hour, local.tm_min);
}

/// The model's digits start as zeros, and only those that change are set.
void Wristwatch::ShowTime(int hour, int minute)
{
    // One digit for each place, in the order of `k_digitNodes`: 9:05 gives 0, 9, 0, 5.
    const std::array<int, 4> digits{hour / 10, hour % 10, minute / 10, minute % 10};
    for (size_t place = 0; place < digits.size(); ++place)
    {
        // At 9:06 after 9:05 just the last place gets past this, which spares the node searches
        // for the other three.
        if (digits[place] == m_shownDigits[place])
            continue;
        m_shownDigits[place] = digits[place];
        ZR::SceneNode* node = m_model ? m_model->FindNode(k_digitNodes[place]) : nullptr;
        if (node && !node->m_proxies.empty() && node->m_proxies.front().GetMaterial())
            node->m_proxies.front().GetMaterial()->m_textures = {m_digitTextures[size_t(digits[place])]};
    }
}

void Wristwatch::Draw()
{
    if (!m_model)
        return;
    m_sceneRenderer.AddNode(m_model.get()).Render(m_scene.camera);
}

void Wristwatch::SetTransform(const glm::mat4& wristPose)
{
    if (!m_model)
        return;
    const glm::vec3 offset = GetOffset(m_headsetType, ConfigManager::GetBoolVariable("isPrimaryWristHand"));
    glm::mat4 placement = wristPose;
    // The fourth column is the position. Sending the offset through the pose as a point turns it
    // with the wrist, while the rotation columns stay as they were. With an unrotated wrist at (1,
    // 1, 1), the primary Vive offset gives (0.97, 0.98, 0.99).
    placement[3] = wristPose * glm::vec4(offset, 1);
    m_model->SetLocalMatrix(placement);
}

// The placement last set, offset included, so it is not the wrist pose itself; the identity before
// `Init`.
glm::mat4 Wristwatch::GetTransform() const { return m_model ? m_model->m_localMatrices.front() : glm::mat4(1); }
