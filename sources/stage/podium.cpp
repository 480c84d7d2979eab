/*
 * Runs the presenter's podium: a ring of buttons, three grab handles, a resume button at the hand,
 * and the choice between recording and viewing. Update first resets buttons and handles to what
 * the mode offers, then places the podium, and then lets narration, teleprompter and held buttons
 * override that state. Its last step collects the button instances that Draw later renders. Button
 * actions work on the core's players, previews and settings, and the next Update shows the result.
 * The steps share m_position and m_matrix, so their order matters.
 */
#include "stage/podium.h"

#include "application/models.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "datalibraries/narrationlibrary.h"
#include "datalibraries/presentationlibrary.h"
#include "geometryrenderer/geometryrenderer.h"
#include "handheld/flipmenu.h"
#include "hud/hud.h"
#include "interactiveobject/objectscene.h"
#include "keyframes/keyframemanager.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "presentations/presentationmanager.h"
#include "presentations/rules/presentationitems.h"
#include "projects/baseproject.h"
#include "stage/dronecamera.h"
#include "stage/imagearc.h"
#include "stage/imagerender.h"
#include "stage/rules/podiumring.h"
#include "stage/scenepreview.h"
#include "stage/teleprompter.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrscene/zrrenderproxy.h"
#include "zrframework/zrscene/zrscenenode.h"
#include "zrframework/zrscene/zrscenerenderer.h"
#include "zrframework/zrtexture/zrtexture.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace
{
// Holds the podium's distance in x and its height in y; it is read by the constructor and written
// back by the destructor.
constexpr const char* k_offsetSetting = "podiumOffset";
constexpr const char* k_fixedSetting = "toggleFixedLocation";
constexpr float k_ringRadius = 0.6f;
constexpr float k_handleSize = 0.03f;
constexpr glm::ivec4 k_handleColor(80, 80, 210, 255);
constexpr glm::ivec3 k_dragLineColor(255, 0, 0);
constexpr float k_dragLineWidth = 0.0025f;
constexpr float k_iconSize = 0.0001f;
constexpr glm::ivec2 k_iconPixels(256);
constexpr float k_aboveRing = 0.05f;
constexpr float k_handleLabelAboveRing = 0.15f;
// Passed to the narration player again in each frame in which the button is held.
constexpr float k_fastForward = 3;
constexpr int k_messageMilliseconds = 2000;
// The arc is given at most this many places, however many pictures there are.
constexpr int k_maxArcSlots = 5;

enum class Color
{
    Malibu,
    Cerise,
    YellowSea
};

/// When the podium offers a button; the last three follow a state of their own.
enum class Offered
{
    Recorder,
    Viewer,
    Always,
    AwaitingSave,
    InFixedLocation,
    WithTeleprompter
};

// One row of the button table. The name is the key for the button itself and for its action, and a
// null label leaves the button without text.
struct ButtonDescription
{
    const char* name;
    float degrees, radius;
    const char* label;
    Color color;
    Offered offered;
};

// Degrees on the ring: 90 ahead, less to the right. The buttons of a state take their colour from it each frame.
constexpr ButtonDescription k_buttons[] = {
    {"prevSlide", 60, 0.6f, nullptr, Color::Cerise, Offered::Recorder},
    {"nextSlide", 50, 0.6f, nullptr, Color::Malibu, Offered::Recorder},
    {"autoScroll", 125, 0.7f, "Auto Scroll OFF", Color::Cerise, Offered::Recorder},
    {"prevScript", 130, 0.6f, nullptr, Color::Cerise, Offered::Recorder},
    {"nextScript", 120, 0.6f, nullptr, Color::Malibu, Offered::Recorder},
    {"record", 90, 0.5f, "Start Recording", Color::Cerise, Offered::Recorder},
    {"recordAccept", 80, 0.5f, "Save Narration", Color::Malibu, Offered::AwaitingSave},
    {"recordDecline", 100, 0.5f, "Delete Narration", Color::Cerise, Offered::AwaitingSave},
    {"minimize", 130, 0.5f, "Minimize Podium", Color::YellowSea, Offered::Always},
    {"fullScript", 120, 0.5f, "Display Full Script", Color::YellowSea, Offered::Recorder},
    {"toggleTeleprompter", 105, 0.6f, "Toggle Teleprompter", Color::YellowSea, Offered::Recorder},
    {"toggleDroneCamera", 105, 0.7f, "Toggle Studio Camera", Color::YellowSea, Offered::Recorder},
    {"toggleFixedPosition", 50, 0.5f, "Toggle Fixed Location", Color::YellowSea, Offered::Always},
    {"resetPosition", 0, 0, "Reset Podium Position", Color::YellowSea, Offered::InFixedLocation},
    {"showPreview", 65, 0.5f, "Show Slides", Color::Cerise, Offered::Always},
    {"stateSwitch", 90, 0.7f, "Current Mode: Recorder", Color::YellowSea, Offered::Always},
    {"togglePlay", 90, 0.5f, "Playing", Color::Cerise, Offered::Viewer},
    {"stop", 105, 0.5f, "Stop", Color::Cerise, Offered::Viewer},
    {"toggleFastForward", 80, 0.5f, "Fast Forward", Color::Cerise, Offered::Viewer},
    {"resetTeleprompterPosition", 70, 0.7f, "Reset Teleprompter", Color::YellowSea, Offered::WithTeleprompter},
};

/// The button that sits at the presenter's hand, and its size.
constexpr const char* k_handButton = "resetPosition";
constexpr float k_handButtonSize = 0.015f;
// The last component is 1, so a translation in the hand matrix applies to this offset as well.
constexpr glm::vec4 k_handButtonOffset(0.1f, -0.01f, 0.05f, 1);
// This button has no entry among the actions; FastForward looks at whether it is held instead.
constexpr const char* k_fastForwardButton = "toggleFastForward";

// Names of nodes in the button model. They must match the model, as Draw skips a name it cannot
// find.
constexpr const char* k_buttonParts[] = {"Sphere", "Cylinder", "Cylinder.001"};

/// The item of the presentation's order that plays its narration of that index; before format 3 the index itself.
int ItemOfNarration(const PresentationFile& presentation, int narration)
{
    if (!PresentationItems::HasItemOrder(presentation))
        return narration;
    const auto& order = presentation.presentationOrder;
    // The counter moves on narration items alone. If the order is narration, another item,
    // narration, then narration 1 gives item 2.
    for (int item = 0, seen = 0; item < int(order.size()); ++item)
    {
        if (order[size_t(item)] == PresentationFile::NARRATION && seen++ == narration)
            return item;
    }
    // With too few narrations the result is one past the last item.
    return int(order.size());
}

/// Plays the current presentation again from a scene. A library file is found by its stem, as the library plays it;
/// any other file by its path, from its first narration.
void PlayScene(Core& core, int narration)
{
    PresentationManager& presentations = *core.GetPresentationManager();
    // The path and the presentation are copied before anything is stopped, so stopping cannot
    // change what is played again.
    boost::filesystem::path file = presentations.GetCurrentPresentationFilePath();
    const PresentationFile presentation = presentations.GetCurrentPresentation();
    core.GetNarrationPlayer()->StopPlaying();
    presentations.StopPlaying(false);
    const std::vector<boost::filesystem::path> library = core.GetPresentationLibrary()->GetFiles();
    if (std::ranges::find(library, file) != library.end())
        presentations.PlayPresentation(file.stem().string(), ItemOfNarration(presentation, narration));
    else if (!file.empty())
        presentations.PlayPresentation(file);
}

glm::vec4 GetColor(Color color)
{
    // Indexed by the enum's value, so the names must stay in the order of Color.
    static constexpr const char* k_names[] = {"Malibu", "Cerise", "YellowSea"};
    return GUILoader::GetInstance().GetColorVariable(k_names[int(color)]);
}

glm::vec3 Column(const glm::mat4& matrix, int column) { return glm::vec3(matrix[column]); }

// Keeps the first three columns, which hold rotation and scale, and puts the origin back to zero.
glm::mat4 WithoutTranslation(glm::mat4 matrix)
{
    matrix[3] = glm::vec4(0, 0, 0, 1);
    return matrix;
}

void DrawHandle(GeometryRenderer& renderer, const glm::vec3& position)
{
    renderer.AddVertex(position, k_handleSize, k_handleColor);
    renderer.CommitSpheres();
}

void DrawIcon(GeometryRenderer& renderer, const std::shared_ptr<ZR::Texture>& icon, const glm::vec3& position)
{
    renderer.SetTexture(icon, k_iconPixels, k_iconPixels / 2);
    renderer.AddVertex(position, k_iconSize, glm::ivec4(255));
    renderer.CommitBillboards();
}
} // namespace

// The captions, created once with their fixed texts and placed anew in each frame that shows them.
// The type must be complete before the constructor below calls make_unique on it.
struct Podium::Labels
{
    FloatingLabel scripts{"Medium"}, slides{"Medium"}, moveTeleprompter{"Medium"}, moveStudioCamera{"Medium"},
        movePodium{"Medium"}, resume{"Medium"};

    Labels()
    {
        scripts.SetText("Scripts");
        slides.SetText("Slides");
        moveTeleprompter.SetText("Move Teleprompter");
        moveStudioCamera.SetText("Move Studio Camera");
        movePodium.SetText("Move Podium");
        resume.SetText("Resume");
    }
};

// The core must already have its preview when the podium is made, because the one it holds at this
// moment is kept as the slide preview that recorder mode returns to.
Podium::Podium(Core* core)
    : m_core(core),
      m_buttonModel(LoadModel(*core->GetMaterialFactory(), "models/Podium/Button.bdae", true)),
      m_podiumHandle(std::make_shared<InteractivePoint>()),
      m_teleprompterHandle(std::make_shared<InteractivePoint>()),
      m_studioCameraHandle(std::make_shared<InteractivePoint>()),
      m_resumePoint(std::make_shared<InteractiveFixedPoint>()),
      m_labels(std::make_unique<Labels>()),
      m_podiumModel(LoadModel(*core->GetMaterialFactory(), "models/Podium/HalfSquareTorus.bdae")),
      m_playButtonModel(LoadModel(*core->GetMaterialFactory(), "models/PlayPauseButton/PlayButton.bdae")),
      m_slidePreview(core->GetPreview()),
      m_scenePreview(std::make_unique<ScenePreview>())
{
    const glm::vec2 offset = ConfigManager::GetVec2Variable(k_offsetSetting);
    // A stored distance below zero becomes zero, while the height may be negative.
    m_placement.distance = std::max(0.f, offset.x);
    m_placement.height = offset.y;
    // Both models stay hidden until Update decides that they should show.
    m_podiumModel->m_visible = false;
    m_playButtonModel->m_visible = false;

    // The buttons must exist before the loop below, since at() throws for a name that is not in
    // the map.
    CreateButtons();
    m_podiumHandle->SetRadius(k_handleSize);
    m_resumePoint->SetRadius(0.045f);
    m_resumePoint->SetOnGrab([core] {
        NarrationPlayer& narration = *core->GetNarrationPlayer();
        // Grabbing the point does nothing unless the narration is paused at that moment.
        if (narration.GetState() == NarrationPlayer::Paused)
            narration.ResumePlaying();
    });
    m_previousIcon = ZR::TextureManager::GetInstance()->GetTexture("previous_icon.pvr", true);
    m_nextIcon = ZR::TextureManager::GetInstance()->GetTexture("next_icon.pvr", true);

    ObjectScene& scene = *core->GetObjectScene();
    for (const ButtonDescription& description : k_buttons)
        scene.AddObject(m_buttons.at(description.name)->GetPoint());
    for (const auto& point : {m_podiumHandle, m_teleprompterHandle, m_studioCameraHandle})
        scene.AddObject(point);
    scene.AddObject(m_resumePoint);

    // The presentation is fetched whenever the preview asks, so the podium keeps no copy that
    // could go out of date.
    m_scenePreview->SetPresentationSource([core]() -> std::optional<PresentationFile> {
        return core->GetPresentationManager()->GetCurrentPresentation();
    });
    m_scenePreview->SetScenePlayer([core](int narration) { PlayScene(*core, narration); });
    m_scenePreview->SetStage({core->GetImageRender(), core->GetObjectScene()});
    // Comes last, once the source, the player and the stage have been set.
    m_scenePreview->Build();
}

Podium::~Podium()
{
    ConfigManager::SetVec2Variable(k_offsetSetting, {m_placement.distance, m_placement.height});
    // The scene preview goes away with the podium, so a core that still points to it gets the
    // slide preview back. Otherwise it would keep a dangling pointer.
    if (m_core->GetPreview() == m_scenePreview.get())
        m_core->SetPreview(m_slidePreview);
}

// Builds the buttons from the table and joins them to their actions by name. The actions capture
// this, so they must not run after the podium is gone.
void Podium::CreateButtons()
{
    const std::map<std::string, std::function<void()>> actions{
        {"prevSlide", [this] { m_core->GetPreview()->PreviousSlide(); }},
        {"nextSlide", [this] { m_core->GetPreview()->NextSlide(); }},
        {"autoScroll", [this] { ToggleAutoScroll(); }},
        {"prevScript", [this] { PreviousScript(); }},
        {"nextScript", [this] { NextScript(); }},
        {"record", [this] { Record(); }},
        {"recordAccept",
         [this] {
             m_core->GetNarrationPlayer()->SaveRecording();
             m_core->GetNarrationPlayer()->SetHidePrompt({true, true});
         }},
        {"recordDecline",
         [this] {
             m_core->GetNarrationPlayer()->DiscardRecording();
             m_core->GetNarrationPlayer()->SetHidePrompt({true, true});
         }},
        {"minimize", [this] { Minimize(); }},
        {"fullScript",
         [this] {
             Teleprompter& teleprompter = *m_core->GetTeleprompter();
             teleprompter.SetSingleScript(!teleprompter.GetSingleScript());
         }},
        {"toggleTeleprompter",
         [this] { m_core->GetTeleprompter()->SetIsShown(!m_core->GetTeleprompter()->GetIsShown()); }},
        {"toggleDroneCamera",
         [this] { m_core->GetDroneCamera()->SetDroneEnabled(!m_core->GetDroneCamera()->GetIsDroneEnabled()); }},
        {"toggleFixedPosition",
         [] { ConfigManager::SetBoolVariable(k_fixedSetting, !ConfigManager::GetBoolVariable(k_fixedSetting)); }},
        {"resetPosition",
         [this] {
             const glm::vec3 head = m_core->GetVRWorldTransform()->GetHeadPosition();
             // Moving the handle moves the podium, because in a fixed location Place reads its
             // position from there. The identity matrix also clears any turn the handle had.
             m_podiumHandle->SetPositionAndRotation(head + glm::vec3(0, 0.5f, -0.15f), glm::mat4(1));
         }},
        {"showPreview", [this] { TogglePreview(); }},
        {"stateSwitch", [this] { SwitchMode(); }},
        {"togglePlay", [this] { TogglePlay(); }},
        {"stop", [this] { Stop(); }},
        {"resetTeleprompterPosition",
         [this] {
             ZR::VRWorldTransform& world = *m_core->GetVRWorldTransform();
             // Normalizing puts the teleprompter one unit from the head, against column 2 of the
             // world matrix, whatever scale that matrix carries.
             m_core->GetTeleprompter()->SetPosition(world.GetHeadPosition() -
                                                    glm::normalize(Column(world.GetMatrix(), 2)));
         }},
    };

    for (const ButtonDescription& description : k_buttons)
    {
        auto button = std::make_unique<PodiumButton>(m_core->GetSceneServices());
        button->SetRingPlace(description.degrees, description.radius);
        if (description.label)
        {
            const bool atHand = std::string_view(description.name) == k_handButton;
            button->SetLabel(description.label, atHand ? "ControllerLabel" : "Medium");
            button->SetShowLabel(true);
        }
        // A name without an action is allowed here, and the button then simply has none.
        if (const auto action = actions.find(description.name); action != actions.end())
            button->SetAction(action->second);
        m_buttons[description.name] = std::move(button);
    }
    m_buttons.at(k_handButton)->SetDrawnAsSphere(k_handButtonSize);
}

// Switches preview, picture kind and arc together, so that they keep showing the same thing.
void Podium::SetMode(int mode)
{
    m_mode = mode;
    const bool isRecorder = mode == Recorder;
    m_core->SetPreview(isRecorder ? m_slidePreview : m_scenePreview.get());
    ImageRender& render = *m_core->GetImageRender();
    render.SetKindActive(isRecorder ? ImageItem::Slide : ImageItem::Scene, true);
    // Switched on first and off second, the list of active kinds goes from mirror and slide to
    // mirror, slide and scene, then to mirror and scene. The new kind thus ends in second place,
    // which the arc lays out.
    render.SetKindActive(isRecorder ? ImageItem::Scene : ImageItem::Slide, false);
    m_core->GetImageArc()->ResetAngles();
}

void Podium::Update(float seconds)
{
    // Runs before the early returns, so a paused narration can be resumed even while the podium is
    // minimized.
    UpdateResumeButton();
    NarrationPlayer& narration = *m_core->GetNarrationPlayer();
    if (!m_isVisible || narration.InterfacesShouldHide())
        return HideControls();
    // During a key frame capture the preview is hidden, and the rest of the podium keeps the state
    // of the frame before.
    if (m_core->GetKeyFrameManager()->GetIsCapturing())
        return m_core->GetPreview()->SetVisible(false);
    // Playback forces viewer mode, wherever it was started. The mode does not go back by itself
    // when playback ends; SwitchMode does that.
    if (narration.GetState() == NarrationPlayer::Playing && m_mode != Viewer)
        SetMode(Viewer);

    const bool isShown = m_core->GetVRSelector()->ShouldUseVirtualDisplay();
    m_podiumModel->m_visible = isShown;
    m_podiumHandle->SetEnabled(isShown);
    m_core->GetPreview()->SetVisible(isShown);
    // Must come before the steps below, as it sets the colour and the active state of each button
    // afresh and would undo their changes.
    ActivateModeButtons();
    if (!isShown)
        return;

    Place(seconds);
    // The reset button is offered just when the podium is fixed, as otherwise the handle is put
    // back on the podium in each frame.
    m_buttons.at(k_handButton)->SetActive(ConfigManager::GetBoolVariable(k_fixedSetting));
    PlacePodiumHandle();
    m_podiumModel->SetLocalMatrix(m_matrix);
    // The model has received the full matrix. The steps below take the rotation from m_matrix and
    // the place from m_position separately.
    m_matrix = WithoutTranslation(m_matrix);
    if (m_mode == Recorder)
        DrawDeskMarks();
    if (m_showPreview)
        ShowPreviewOnArc();
    ShowNarrationStates();
    if (m_core->GetTeleprompter()->GetIsShown())
        SteerTeleprompter(seconds);
    if (m_core->GetDroneCamera()->GetIsDroneEnabled() && m_mode == Recorder)
        SteerStudioCamera(seconds);
    FastForward();
    m_buttons.at("resetTeleprompterPosition")->SetActive(m_core->GetTeleprompter()->GetIsShown());
    // Comes last, so that the collected instances reflect the places, colours and active states
    // set above.
    UpdateButtons();
}

/// While a narration is paused, a play button floats by the hand.
void Podium::UpdateResumeButton()
{
    const bool isShown = m_core->GetNarrationPlayer()->GetState() == NarrationPlayer::Paused &&
                         m_core->GetVRSelector()->ShouldUseVirtualDisplay();
    m_playButtonModel->m_visible = isShown;
    m_resumePoint->SetEnabled(isShown);
    if (!isShown)
        return;
    glm::mat4 model = m_handMatrix;
    // With an identity hand matrix and the hand at (1, 2, 3), the button floats at (1.1, 2, 2.95).
    model[3] = glm::vec4(
        Column(m_handMatrix, 3) + 0.1f * Column(m_handMatrix, 0) - 0.05f * Column(m_handMatrix, 2) + m_handPosition, 1);
    m_playButtonModel->SetLocalMatrix(model);
    m_resumePoint->SetPositionAndRotation(Column(model, 3), WithoutTranslation(m_handMatrix));
    // The caption lies 0.1 further against column 2, at (1.1, 2, 2.85) in the same example when
    // the model's axes have unit length.
    m_labels->resume.Show(m_core->GetSceneServices(), Column(model, 3) - 0.1f * Column(model, 2));
}

// Serves two cases. When the podium is minimized, m_isVisible is false and the arc and preview
// disappear too. When just the interfaces should hide, those two stay visible.
void Podium::HideControls()
{
    m_podiumModel->m_visible = false;
    for (const auto& handle : {m_podiumHandle, m_teleprompterHandle, m_studioCameraHandle})
        handle->SetEnabled(false);
    m_core->GetImageArc()->SetVisible(m_isVisible);
    m_core->GetPreview()->SetVisible(m_isVisible);
    for (const auto& [name, button] : m_buttons)
        button->SetActive(false);
    // Without instances Draw returns before the buttons, so those of the last frame are not drawn
    // again.
    m_instances.Clear();
}

void Podium::ActivateModeButtons()
{
    // The table's colour is the starting point of each frame; the narration states and fast
    // forward recolour their own buttons afterwards.
    for (const ButtonDescription& description : k_buttons)
        m_buttons.at(description.name)->SetColor(GetColor(description.color));
    m_teleprompterHandle->SetEnabled(false);
    m_studioCameraHandle->SetEnabled(false);
    for (const ButtonDescription& description : k_buttons)
    {
        const Offered offered = description.offered;
        // Buttons that follow a state of their own come out inactive here. Update switches on the
        // ones for the fixed location and the teleprompter, and ShowNarrationStates the ones for
        // saving.
        m_buttons.at(description.name)
            ->SetActive(offered == Offered::Always || (offered == Offered::Recorder && m_mode == Recorder) ||
                        (offered == Offered::Viewer && m_mode == Viewer));
    }
    if (m_mode == Recorder)
    {
        m_teleprompterHandle->SetEnabled(true);
        m_studioCameraHandle->SetEnabled(true);
    }

    const bool isViewer = m_mode == Viewer;
    m_buttons.at("minimize")->SetLabel("Minimize Podium");
    m_buttons.at("minimize")->SetRingPlace(130, 0.5f);
    m_buttons.at("stateSwitch")->SetLabel(isViewer ? "Current Mode: Viewer" : "Current Mode: Recorder");
    m_buttons.at("stateSwitch")->SetRingPlace(90, 0.7f);
    m_buttons.at("showPreview")->SetLabel(isViewer ? "Show Scenes" : "Show Slides");
}

void Podium::Place(float seconds)
{
    const glm::vec3 head = m_core->GetVRWorldTransform()->GetHeadPosition();
    const glm::vec3 handle = m_podiumHandle->GetPosition();
    // The handle's position is passed only while it is grabbed; null tells the placement that
    // nobody is pulling.
    const std::optional<PodiumPlacement::Pose> pose =
        PodiumPlacement::Place(m_placement, head, m_core->GetCamera()->GetDirection(), seconds,
                               m_podiumHandle->m_isGrabbed ? &handle : nullptr);
    if (!pose)
        return;
    m_position = pose->position;
    m_matrix = pose->matrix;
    if (!ConfigManager::GetBoolVariable(k_fixedSetting))
        return;

    // In a fixed location the podium stands where its handle was left.
    if (m_podiumHandle->GetPosition() == glm::vec3(0))
        m_podiumHandle->SetPositionAndRotation(m_position, glm::mat4(1));
    else
        m_position = m_podiumHandle->GetPosition();
    const glm::mat4 rotation = m_podiumHandle->GetRotation();
    m_matrix = rotation;
    // The offset turns with the handle. With no rotation and the handle at (1, 2, 3), the model
    // stands at (1, 2.05, 2.98), while m_position stays at the handle itself.
    m_matrix[3] = glm::vec4(m_position + glm::mat3(rotation) * glm::vec3(0, 0.05f, -0.02f), 1);
}

void Podium::PlacePodiumHandle()
{
    const bool isFixed = ConfigManager::GetBoolVariable(k_fixedSetting);
    // Outside a fixed location the handle snaps back to the podium, even while grabbed; Place has
    // read the pulled position before this.
    if (!isFixed)
        m_podiumHandle->SetPositionAndRotation(m_position, glm::mat4(1));
    // In a fixed location the caption turns with the handle, so it keeps its place beside it.
    const glm::mat3 rotation = isFixed ? glm::mat3(m_podiumHandle->GetRotation()) : glm::mat3(1);
    m_labels->movePodium.Show(m_core->GetSceneServices(), m_position + rotation * glm::vec3(0, 0, 0.04f));
    DrawHandle(*m_core->GetGeometryRenderer(), m_podiumHandle->GetPosition());
}

/// The arrows and captions of the script and slide buttons.
void Podium::DrawDeskMarks() const
{
    GeometryRenderer& renderer = *m_core->GetGeometryRenderer();
    const glm::vec3 up = k_aboveRing * Column(m_matrix, 2);
    // Gives a point on the ring, raised by 0.05 along column 2 so that icons and captions float
    // over the buttons.
    const auto onRing = [&](float degrees) {
        return PodiumRing::GetButtonPosition(m_matrix, m_position, degrees, k_ringRadius) + up;
    };
    // These angles repeat those of the previous and next buttons in the table and must change with
    // them. The captions at 125 and 55 sit midway between each pair.
    for (const float degrees : {130.f, 60.f})
        DrawIcon(renderer, m_previousIcon, onRing(degrees));
    for (const float degrees : {120.f, 50.f})
        DrawIcon(renderer, m_nextIcon, onRing(degrees));
    m_labels->scripts.Show(m_core->GetSceneServices(), onRing(125));
    m_labels->slides.Show(m_core->GetSceneServices(), onRing(55));
}

void Podium::ShowPreviewOnArc()
{
    ImageArc& arc = *m_core->GetImageArc();
    // The mirror is not counted. Three pictures get three places, and eight get five.
    arc.SetVisibleCount(std::min(int(m_core->GetImageRender()->GetImages(false).size()), k_maxArcSlots));
    arc.SetPosition(m_position);
    arc.SetTransform(m_matrix);
    arc.SetRadius(k_ringRadius);
}

void Podium::ShowNarrationStates()
{
    // The labels and colours follow the player's state instead of the button presses, so they stay
    // right when playback or recording changes elsewhere.
    const NarrationPlayer::State state = m_core->GetNarrationPlayer()->GetState();
    const bool isRecording = state == NarrationPlayer::Recording, isPlaying = state == NarrationPlayer::Playing;
    PodiumButton& record = *m_buttons.at("record");
    record.SetColor(GetColor(isRecording ? Color::Malibu : Color::Cerise));
    record.SetLabel(isRecording ? "Stop Recording" : "Start Recording");
    PodiumButton& play = *m_buttons.at("togglePlay");
    play.SetColor(GetColor(isPlaying ? Color::Malibu : Color::Cerise));
    play.SetLabel(isPlaying ? "Playing" : "Paused");
    const bool isScrolling = m_core->GetTeleprompter()->GetAutoScroll();
    m_buttons.at("autoScroll")->SetColor(GetColor(isScrolling ? Color::Malibu : Color::Cerise));

    // Saving and deleting are offered for as long as a finished recording waits, whichever mode
    // the podium is in.
    const bool isAwaitingSave = state == NarrationPlayer::Recorded;
    m_buttons.at("recordAccept")->SetActive(isAwaitingSave);
    m_buttons.at("recordDecline")->SetActive(isAwaitingSave);
}

void Podium::SteerTeleprompter(float seconds)
{
    Teleprompter& teleprompter = *m_core->GetTeleprompter();
    // The handle sits at 75 degrees and the studio camera's at 90, so the two stay apart on the
    // ring. The step is added to the present position, so the motion builds up over the frames.
    Steer(*m_teleprompterHandle, 75, m_labels->moveTeleprompter, seconds,
          [&](const glm::vec3& step) { teleprompter.SetPosition(teleprompter.GetPosition() + step); });
}

void Podium::SteerStudioCamera(float seconds)
{
    DroneCamera& drone = *m_core->GetDroneCamera();
    Steer(*m_studioCameraHandle, 90, m_labels->moveStudioCamera, seconds,
          [&](const glm::vec3& step) { drone.SetDronePosition(drone.GetDronePosition() + step); });
}

// Works like a joystick: the handle rests over the ring, and while it is held, its distance and
// direction from that rest set the velocity handed to move.
void Podium::Steer(InteractivePoint& handle, float degrees, FloatingLabel& caption, float seconds,
                   const std::function<void(const glm::vec3&)>& move)
{
    const glm::vec3 ring = PodiumRing::GetButtonPosition(m_matrix, m_position, degrees, k_ringRadius);
    caption.Show(m_core->GetSceneServices(), ring + k_handleLabelAboveRing * Column(m_matrix, 2));

    // The rest is 0.1 above the ring and the caption 0.15, which leaves the caption over the
    // handle. Both follow the podium when it moves.
    const glm::vec3 rest = ring + 0.1f * Column(m_matrix, 2);
    GeometryRenderer& renderer = *m_core->GetGeometryRenderer();
    if (!handle.m_isGrabbed)
    {
        // Once released, the handle jumps back to its rest, so the pull becomes zero and the
        // target stops.
        handle.SetPositionAndRotation(rest, glm::mat4(1));
    }
    else
    {
        // The farther the handle is pulled from its rest, the faster its target follows.
        const glm::vec3 pull = handle.GetPosition() - rest;
        renderer.AddVertexIntColor(handle.GetPosition(), k_dragLineWidth, k_dragLineColor);
        // The line starts at the handle and runs on by the length of the pull, so it shows both
        // direction and speed.
        renderer.AddVertexIntColor(handle.GetPosition() + pull, k_dragLineWidth, k_dragLineColor);
        renderer.CommitLines();
        // Scaling by the frame time makes the speed independent of the frame rate. A pull of 0.2
        // moves the target 0.2 units per second, or 0.004 in a frame of 0.02 seconds.
        move(pull * seconds);
        // Keeps the position the hand gave it but drops the rotation.
        handle.SetPositionAndRotation(handle.GetPosition(), glm::mat4(1));
    }
    DrawHandle(renderer, handle.GetPosition());
}

void Podium::FastForward()
{
    PodiumButton& button = *m_buttons.at(k_fastForwardButton);
    // Holding counts here, not pressing, so the state is read in each frame.
    const bool isHeld = button.GetPoint()->m_isGrabbed;
    button.SetColor(GetColor(isHeld ? Color::Malibu : Color::Cerise));
    if (!isHeld)
        return;
    NarrationPlayer& narration = *m_core->GetNarrationPlayer();
    narration.SetNextTimeMultiplier(k_fastForward);
    narration.SetFastForwardPressed(true);
}

void Podium::UpdateButtons()
{
    // The list is rebuilt from nothing; otherwise the instances would pile up from frame to frame.
    m_instances.Clear();
    PodiumButton& atHand = *m_buttons.at(k_handButton);
    atHand.SetBaseMatrix(m_handMatrix);
    // With an identity hand matrix and the hand at (1, 2, 3), the button lies at (1.1, 1.99,
    // 3.05).
    atHand.SetAbsolutePosition(m_handPosition + glm::vec3(m_handMatrix * k_handButtonOffset));
    for (const ButtonDescription& description : k_buttons)
    {
        PodiumButton& button = *m_buttons.at(description.name);
        // The button at the hand keeps the hand matrix set above, while the others turn with the
        // podium.
        if (&button != &atHand)
            button.SetBaseMatrix(m_matrix);
        button.Update(m_position, m_instances);
    }
}

// Changes no podium state: it renders what the last Update left in the model and in the instance
// list.
void Podium::Draw(ZR::SceneRenderer& renderer)
{
    const ZR::Camera& camera = *m_core->GetCamera();
    if (m_podiumModel->m_visible)
        renderer.AddNode(m_podiumModel.get()).Render(&camera);
    if (m_instances.matrices.empty())
        return;

    const glm::mat4 viewProjection = camera.GetProjectionMatrix() * camera.GetViewMatrix();
    for (const char* part : k_buttonParts)
    {
        ZR::SceneNode* node = m_buttonModel->FindNode(part);
        if (!node)
            continue;
        std::vector<glm::mat4> matrices;
        for (const glm::mat4& instance : m_instances.matrices)
            matrices.push_back(instance * node->GetWorldMatrix());
        const bool isSphere = std::string_view(part) == "Sphere";
        for (ZR::RenderProxy& proxy : node->m_proxies)
        {
            // The proxy keeps its colours between frames, so they are cleared before one is added
            // per instance.
            proxy.ClearColors();
            for (const glm::vec4& color : m_instances.sphereColors)
                proxy.AddColor(isSphere ? color : glm::vec4(1));
            SetInstances(proxy, matrices);
            proxy.Render(viewProjection, camera.GetPosition());
        }
    }
}

// One button with three outcomes: it stops a running recording, asks for a decision on a finished
// one, or starts a new one after a countdown.
void Podium::Record()
{
    NarrationPlayer& narration = *m_core->GetNarrationPlayer();
    switch (narration.GetState())
    {
    case NarrationPlayer::Recording:
        narration.StopRecording();
        return;
    case NarrationPlayer::Recorded:
        m_core->GetHUD()->ShowMessage("Select \"Save\" or \"Delete\"", k_messageMilliseconds);
        return;
    default:
        break;
    }
    // No recording starts while the multiplayer client is connected or paused, though one already
    // running can still be stopped above.
    const MultiplayerClient::State client = m_core->GetMultiplayerClient()->GetState();
    if (client == MultiplayerClient::Connected || client == MultiplayerClient::Paused)
        return;

    const Teleprompter& teleprompter = *m_core->GetTeleprompter();
    std::string name;
    // The name comes from the script on show, else from the open project, else from the time. A
    // shown teleprompter without scripts also falls through to the project.
    if (teleprompter.GetIsShown() && !teleprompter.GetScriptNames().empty())
        name = teleprompter.GetCurrentScript();
    else if (const BaseProject* project = m_core->GetProject())
        name = project->GetProjectName();
    else
        name = narration.GetTimeStampFilename();
    narration.RecordWithCountdown(name);
}

void Podium::TogglePlay()
{
    NarrationPlayer& narration = *m_core->GetNarrationPlayer();
    switch (narration.GetState())
    {
    case NarrationPlayer::Paused:
        narration.ResumePlaying();
        break;
    case NarrationPlayer::Playing:
        narration.PausePlaying();
        break;
    case NarrationPlayer::Idle:
        // With nothing playing, the last name in the library's list is played; an empty library
        // leaves the button without effect, as back() needs an element.
        if (const std::vector<std::string> names = m_core->GetNarrationLibrary()->GetFileNames(); !names.empty())
            narration.Play(names.back());
        break;
    default:
        break;
    }
}

void Podium::Stop()
{
    PresentationManager& presentations = *m_core->GetPresentationManager();
    // Read before the narration is stopped, so that stopping it cannot influence the test.
    const bool wasPresenting = presentations.GetState() == PresentationManager::Playing;
    m_core->GetNarrationPlayer()->StopPlaying();
    if (wasPresenting)
        presentations.StopPlaying(false);
}

void Podium::SwitchMode()
{
    // The way to viewer mode is open at any time, but the way back needs an idle player. During
    // playback Update would force viewer mode again in the next frame.
    if (m_mode == Recorder)
        SetMode(Viewer);
    else if (m_core->GetNarrationPlayer()->GetState() == NarrationPlayer::Idle)
        SetMode(Recorder);
}

void Podium::Minimize()
{
    // In demo mode the podium cannot be minimized, nor brought back through this method.
    if (ConfigManager::GetBoolVariable("demoMode"))
        return;
    m_isVisible = !m_isVisible;
    m_core->GetImageArc()->SetVisible(m_isVisible);
    m_core->GetPreview()->SetVisible(m_isVisible);
    // Keeps the menu entry in step with the podium. HideControls deactivates the minimize button
    // too, so it cannot bring a hidden podium back.
    m_core->GetFlipMenu()->SetItemActive("Podium", m_isVisible);
}

void Podium::TogglePreview()
{
    m_showPreview = !m_showPreview;
    m_core->GetImageArc()->SetVisible(m_showPreview);
    m_core->GetPreview()->SetVisible(m_showPreview);
    // The kind is switched as well, so the pictures stop being drawn and no longer count for the
    // arc.
    m_core->GetImageRender()->SetKindActive(m_mode == Viewer ? ImageItem::Scene : ImageItem::Slide, m_showPreview);
}

void Podium::NextScript()
{
    Teleprompter& teleprompter = *m_core->GetTeleprompter();
    const std::vector<std::string> names = teleprompter.GetScriptNames();
    const auto current = std::ranges::find(names, teleprompter.GetCurrentScript());
    // A current script that is not in the list, which includes an empty list, changes nothing. The
    // check must come before next(), which may not step past the end.
    if (current == names.end())
        return;
    // Wraps around: with scripts A, B and C, C is followed by A.
    teleprompter.LoadScript(std::next(current) == names.end() ? names.front() : *std::next(current));
}

void Podium::PreviousScript()
{
    Teleprompter& teleprompter = *m_core->GetTeleprompter();
    const std::vector<std::string> names = teleprompter.GetScriptNames();
    const auto current = std::ranges::find(names, teleprompter.GetCurrentScript());
    if (current == names.end())
        return;
    // At the scroll limit the first press goes back to the start of the same script instead of
    // loading another one.
    if (teleprompter.GetIsAtScrollLimit())
        return teleprompter.ResetScroll();
    // Wraps the other way, from A to C, as prev() may not be used on the first element.
    teleprompter.LoadScript(current == names.begin() ? names.back() : *std::prev(current));
}

void Podium::ToggleAutoScroll()
{
    Teleprompter& teleprompter = *m_core->GetTeleprompter();
    teleprompter.ToggleAutoScroll();
    // The label is set here from the new state, since the reset in each frame does not touch it.
    // The colour follows in ShowNarrationStates.
    m_buttons.at("autoScroll")->SetLabel(teleprompter.GetAutoScroll() ? "Auto Scroll ON" : "Auto Scroll OFF");
}
