/*
 * Runs a palm menu of four buttons that opens while the palm faces the head. `Update` brings the
 * switches in line with the settings, derives the menu's frame from the hand and places the items,
 * adding their spheres and captions to the frame's geometry. `Draw` then renders the models with
 * the matrices stored there, so it must follow `Update`. Presses arrive through the interactive
 * points and call the toggle methods, which change the setting and refresh the display.
 */
#include "handheld/flipmenu.h"

#include "application/models.h"
#include "configsettings/configmanager.h"
#include "handheld/floatinglabel.h"
#include "interactiveobject/interactiveobject.h"
#include "interactiveobject/objectscene.h"
#include "interactiveobject/spheres/primativemeshrenderer.h"
#include "multiplayer/multiplayerclient.h"
#include "stage/podiumvisibility.h"
#include "statesync/worldstate.h"
#include "vrselector/headsetstatus.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrscene/zrscenenode.h"
#include "zrframework/zrscene/zrscenerenderer.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
constexpr float k_buttonRadius = 0.045f;
constexpr float k_sphereAlpha = 0.275f;
// Brightens a button that is pointed at; the result is capped, so 0.235 becomes about 0.35 while
// 0.87 stops at 1.
constexpr float k_highlight = 1.5f;
/// The menu opens as the palm turns to the head, and its buttons grow to full size over the next tenth.
constexpr float k_openFacing = 0.8f, k_fullSizeFacing = 0.9f;
constexpr float k_aboveWrist = 0.031f;
// The caption sits 0.06 from the button's centre, 0.015 outside the sphere.
constexpr float k_labelBeyond = k_buttonRadius + 0.015f, k_labelAhead = 0.02f;

const glm::vec3 k_inactiveColor(0.235f), k_activeColor(0.87f, 0.70f, 0.34f), k_mutedColor(1, 0, 0);

struct ItemDescription
{
    // Must match a key of the action map in the constructor and the names that `ShowStates` looks
    // up.
    const char* key;
    const char* model;
    glm::vec3 offset;
    const char* label;
};

// The offsets form a cross in the plane of the palm. Neighbours are about 0.14 apart, more than
// the 0.09 that two radii take.
constexpr ItemDescription k_items[] = {
    {"GrabMove", "models/FlipMenu/Hand.bdae", {0, 0, -0.1f}, "Grab-To-Move"},
    {"Podium", "models/FlipMenu/Podium.bdae", {0, 0, 0.1f}, "Podium"},
    {"CutSurfaces", "models/FlipMenu/Cut.bdae", {0.1f, 0, 0}, "Cut Surfaces"},
    {"Mute", "models/Microphone/Microphone.bdae", {-0.1f, 0, 0}, "Mute/Unmute"},
};

void SetNodeVisible(ZR::SceneNode& model, const char* name, bool visible)
{
    // A model without such a node is left as it is.
    if (ZR::SceneNode* node = model.FindNode(name))
        node->m_visible = visible;
}
} // namespace

/// A button of the menu: a model in a sphere that a hand presses, with a caption above it.
class FlipMenuItem
{
public:
    // The handle is shared with the object scene and starts disabled; `FlipMenu::Update` enables
    // it once the menu is open.
    FlipMenuItem(const SceneServices& scene, const ItemDescription& description, std::function<void()> onPress)
        : m_model(LoadModel(*scene.materials, description.model)),
          m_handle(std::make_shared<InteractiveFixedPoint>()),
          m_offset(description.offset),
          m_label("ControllerLabel")
    {
        m_label.SetText(description.label);
        m_handle->SetRadius(k_buttonRadius);
        m_handle->SetEnabled(false);
        m_handle->SetOnGrab(std::move(onPress));
        scene.objects->AddObject(m_handle);
    }

    // Also resets the colour, so a special colour must be set after this call.
    void SetActive(bool active)
    {
        m_isActive = active;
        m_color = active ? k_activeColor : k_inactiveColor;
    }
    bool IsActive() const { return m_isActive; }
    void SetColor(const glm::vec3& color) { m_color = color; }
    void SetEnabled(bool enabled) { m_handle->SetEnabled(enabled); }
    ZR::SceneNode& GetModel() { return *m_model; }
    const glm::mat4& GetWorldMatrix() const { return m_worldMatrix; }

    /// `frame` is the menu's; the button grows with `facing`.
    void Place(const glm::mat4& frame, float facing)
    {
        const glm::vec3 position = glm::vec3(frame * glm::vec4(m_offset, 1));
        glm::mat4 rotation = frame;
        // Drops the translation, because the handle takes its position separately.
        rotation[3] = glm::vec4(0, 0, 0, 1);
        m_handle->SetPositionAndRotation(position, rotation);

        // Maps the range from 0.8 to 0.9 onto 0 to 1: a facing of 0.85 gives half size.
        const float size = glm::clamp((facing - k_openFacing) / (k_fullSizeFacing - k_openFacing), 0.0f, 1.0f);
        glm::mat4 placement = rotation;
        placement[3] = glm::vec4(position, 1);
        // Scaling on the right shrinks the button about its own centre and leaves its position
        // alone.
        m_worldMatrix = glm::scale(placement, glm::vec3(size));
    }

    /// `centre` is that of the menu.
    void AddGeometry(const SceneServices& scene, const glm::vec3& centre, float facing)
    {
        // At this point the size is zero, and normalizing an axis of the matrix below would divide
        // by zero.
        if (facing <= k_openFacing)
            return;
        const bool isPointedAt = m_handle->IsHovered() || m_handle->m_isGrabbed;
        const glm::vec3 color = glm::min(m_color * (isPointedAt ? k_highlight : 1.0f), glm::vec3(1));
        // Built on the item's matrix, so the sphere grows together with the model.
        const glm::mat4 sphere =
            glm::scale(m_worldMatrix, glm::vec3(k_buttonRadius / PrimativeMeshRenderer::k_modelRadius));
        scene.spheres->AddSphere(sphere, glm::vec4(color, k_sphereAlpha));

        // Beyond the sphere, away from the watch and the controller in the middle, and a little towards the eyes.
        const glm::vec3 position(m_worldMatrix[3]);
        const glm::vec3 outwards = glm::normalize(position - centre);
        const glm::vec3 towardsHead = glm::normalize(glm::vec3(m_worldMatrix[1]));
        m_label.Show(scene, position + k_labelBeyond * outwards + k_labelAhead * towardsHead);
    }

    void Draw(ZR::SceneRenderer& renderer, const ZR::Camera* camera)
    {
        m_model->SetLocalMatrix(m_worldMatrix);
        renderer.AddNode(m_model.get()).Render(camera);
    }

private:
    std::unique_ptr<ZR::SceneNode> m_model;
    std::shared_ptr<InteractivePoint> m_handle;
    glm::vec3 m_offset;
    // Zero until the first `Place`.
    glm::mat4 m_worldMatrix{0};
    FloatingLabel m_label;
    glm::vec3 m_color = k_inactiveColor;
    bool m_isActive = false;
};

FlipMenu::FlipMenu(const SceneServices& scene, const SessionServices& session, const HeadsetStatus& headset,
                   PodiumVisibility& podium)
    : m_scene(scene), m_session(session), m_headset(headset), m_podium(podium)
{
    const std::map<std::string, void (FlipMenu::*)()> actions{
        {"GrabMove", &FlipMenu::ToggleGrabMove},
        {"Podium", &FlipMenu::TogglePodium},
        {"CutSurfaces", &FlipMenu::ToggleCutSurfaces},
        {"Mute", &FlipMenu::ToggleMute},
    };
    for (const ItemDescription& item : k_items)
    {
        // Throws if an item has no action, so a mismatched key shows up on construction. The
        // handler copies the pointer, since the loop's variable does not outlive the pass.
        const auto action = actions.at(item.key);
        m_items[item.key] = std::make_unique<FlipMenuItem>(scene, item, [this, action] { (this->*action)(); });
    }
}

FlipMenu::~FlipMenu() = default;

void FlipMenu::Init() { ShowStates(); }

// The key must exist, or `at` throws.
void FlipMenu::SetItemActive(const std::string& key, bool active) { m_items.at(key)->SetActive(active); }

/// The switches follow their settings, which others may change too.
void FlipMenu::ShowStates()
{
    const bool mirrored = m_session.world->Values().isMirrorModeEnabled;
    FlipMenuItem& grabMove = *m_items.at("GrabMove");
    // Mirror mode shows the switch as off without changing the stored setting, which counts again
    // once the mode ends.
    grabMove.SetActive(ConfigManager::GetBoolVariable("grabMove") && !mirrored);
    SetNodeVisible(grabMove.GetModel(), "Open", !grabMove.IsActive());
    SetNodeVisible(grabMove.GetModel(), "Closed", grabMove.IsActive());

    m_items.at("CutSurfaces")->SetActive(ConfigManager::GetBoolVariable("cutMesh"));

    const bool muted = m_session.client->GetIsMuted();
    FlipMenuItem& mute = *m_items.at("Mute");
    mute.SetActive(muted);
    // Must follow `SetActive`, which would otherwise leave the muted button in the ordinary active
    // colour.
    mute.SetColor(muted ? k_mutedColor : k_inactiveColor);
    SetNodeVisible(mute.GetModel(), "MicSign", muted);
}

void FlipMenu::TogglePodium()
{
    m_podium.SetIsVisible(!m_podium.GetIsVisible());
    // `ShowStates` does not cover the podium, so its switch is set here.
    SetItemActive("Podium", m_podium.GetIsVisible());
}

void FlipMenu::ToggleGrabMove()
{
    // A press during mirror mode does nothing, so that the hidden setting does not change
    // unnoticed.
    if (m_session.world->Values().isMirrorModeEnabled)
        return;
    ConfigManager::SetBoolVariable("grabMove", !ConfigManager::GetBoolVariable("grabMove"));
    ShowStates();
}

void FlipMenu::ToggleCutSurfaces()
{
    const bool cut = !ConfigManager::GetBoolVariable("cutMesh");
    ConfigManager::SetBoolVariable("cutMesh", cut);
    // The client is given the new value as well as the configuration.
    m_session.client->UpdateCutMeshes(cut);
    ShowStates();
}

void FlipMenu::ToggleMute()
{
    // In demo mode the button has no effect.
    if (ConfigManager::GetBoolVariable("demoMode"))
        return;
    MultiplayerClient& client = *m_session.client;
    client.SetIsMuted(!client.GetIsMuted());
    ShowStates();
}

/// The menu's frame turns the wrist's so that its y axis leaves the palm. It opens while that axis points at the head.
void FlipMenu::Update(float)
{
    ShowStates();
    // `m_isOpen` still holds the previous result here, so the handles follow the menu's opening
    // and closing one update later.
    for (auto& [key, item] : m_items)
        item->SetEnabled(m_isOpen);

    // Without a headset display or a hand there is nothing to place. The items keep their old
    // matrices, but `Draw` skips them while the menu is closed.
    if (!m_headset.ShouldUseVirtualDisplay() || !m_handTransform)
    {
        m_isOpen = false;
        return;
    }

    // The quarter turn about z makes the frame's y axis the hand's -x axis; the half turn about y
    // then keeps it and reverses the other two.
    glm::mat4 frame = glm::rotate(*m_handTransform, glm::half_pi<float>(), glm::vec3(0, 0, 1));
    frame = glm::rotate(frame, glm::pi<float>(), glm::vec3(0, 1, 0));
    const glm::vec3 palm = glm::normalize(glm::vec3(frame[1]));
    const glm::vec3 wrist((*m_handTransform)[3]);
    const glm::vec3 toHead = m_scene.world->GetHeadPosition() - wrist;
    // The cosine of the angle between the palm's axis and the direction to the head: 0.8 is about
    // 37 degrees and 0.9 about 26. A head exactly at the wrist counts as 0, since a zero vector
    // has no direction.
    const float facing = glm::length(toHead) > 0 ? glm::dot(glm::normalize(toHead), palm) : 0;
    m_isOpen = facing > k_openFacing;

    // Replaces the translation, which lifts the menu's centre 0.031 off the wrist along the palm's
    // axis.
    frame[3] = glm::vec4(wrist + k_aboveWrist * palm, 1);
    // Runs for a closed menu too: the handles keep following the hand, while the size is zero and
    // no geometry is added.
    for (auto& [key, item] : m_items)
    {
        item->Place(frame, facing);
        item->AddGeometry(m_scene, glm::vec3(frame[3]), facing);
    }
}

void FlipMenu::Draw(ZR::SceneRenderer& renderer)
{
    if (!m_isOpen)
        return;
    for (auto& [key, item] : m_items)
        item->Draw(renderer, m_scene.camera);
}
