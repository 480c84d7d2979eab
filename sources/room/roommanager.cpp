/*
 * Keeps the room's state and brings it up to date once per `Update`: values shared by a session or
 * a replayed narration come first, then brightness, screen text and seating, which build on them.
 * Drawing is split in two: `GetNode` hands out the model with its walls freshly chosen, while
 * `RenderNodes` draws one chair model at all the transforms that the last `Update` computed. Text
 * lines collect between updates and are dropped after each. The progress bar calls go straight to
 * the host's callbacks, and their effect on the HUD is queued as a main thread task.
 */
#include "room/roommanager.h"

#include "application/models.h"
#include "common/csharpcallback.h"
#include "configsettings/configmanager.h"
#include "hud/progressdisplay.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationstatus.h"
#include "projects/transformation/itransformation.h"
#include "room/roomscreens.h"
#include "room/seating.h"
#include "statesync/worldstate.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrscene/zrscenenode.h"
#include "zrframework/zrscene/zrscenerenderer.h"
#include "zrframework/zrshader/zrshadermanager.h"
#include "zrframework/zrstrings.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstdarg>

namespace
{
constexpr const char* k_lamps[] = {"Object004", "Object006", "Object007", "Object008",
                                   "Object009", "Object010", "Object011"};
constexpr std::string_view k_floorAndScreens[] = {"Box001", "Box002", "Box003", "Plane014", "Plane007"};
constexpr std::string_view k_wallWithWindows = "wall_px002";
constexpr std::string_view k_plainWall = "wall_px001";

/// A session's skybox id has this added, away from zero, when floor and screens are kept.
constexpr int k_keepFloorOffset = 8;

// Visits a node's own proxies before those of its children, whether or not the nodes are visible,
// so a colour set through it also reaches a wall that is hidden now and shown later.
void ForEachProxy(ZR::SceneNode& node, const std::function<void(ZR::RenderProxy&)>& visit)
{
    std::ranges::for_each(node.m_proxies, visit);
    for (const auto& child : node.m_children)
        ForEachProxy(*child, visit);
}

// The scale is in the model's local matrix. The model stays hidden until `UpdateSeating` finds a
// mode that uses it.
std::unique_ptr<ZR::SceneNode> LoadFurniture(ZR::IMaterialFactory& materials, const char* path, float scale,
                                             bool instanced = false)
{
    std::unique_ptr model = LoadModel(materials, path, instanced);
    model->SetLocalMatrix(glm::scale(glm::mat4(1), glm::vec3(scale)));
    model->m_visible = false;
    return model;
}

/// False for a question that nobody answers.
bool Holds(const std::function<bool()>& condition) { return condition && condition(); }

// The fourth column of a world matrix is its translation. A room without the marker gives the
// origin.
glm::vec3 FindMarker(ZR::SceneNode& room, const char* name)
{
    ZR::SceneNode* marker = room.FindNode(name);
    return marker ? glm::vec3(marker->GetWorldMatrix()[3]) : glm::vec3(0);
}
} // namespace

RoomManager::RoomManager() = default;
RoomManager::~RoomManager() = default;

void RoomManager::Init(RoomServices services)
{
    // Comes first, because the loading below takes its materials from here and `GetSkyboxID` at
    // the end asks the session and narration.
    m_services = std::move(services);
    ZR::IMaterialFactory& materials = *m_services.scene.materials;
    m_room = LoadModel(materials, "models/room/room_0_windows.bdae");
    m_table = LoadFurniture(materials, "models/ConferenceTable/ConferenceTable.bdae", 0.8f);
    m_roundTable = LoadFurniture(materials, "models/RoundTable/RoundTable.bdae", 1.1f);
    m_chair = LoadFurniture(materials, "models/OfficeChair/OfficeChair.bdae", 1, true);
    m_screens = std::make_unique<RoomScreens>(*m_room);

    for (const char* name : k_lamps)
    {
        if (ZR::SceneNode* lamp = m_room->FindNode(name))
            lamp->m_proxies.at(0).SetFullyLit(true);
    }
    m_minWalkingArea = FindMarker(*m_room, "WalkingDummyMin");
    m_maxWalkingArea = FindMarker(*m_room, "WalkingDummyMax");
    // A negative id means no sky, so the plain wall replaces the windows. This call also sets the
    // walls' visibility for the first time.
    HideWindows(GetSkyboxID() < 0);
}

void RoomManager::Update(float seconds)
{
    if (m_room)
    {
        // Has to precede the other steps, which read the fields it overwrites. While shared values
        // apply, what the setters put into those fields lasts only until the next `Update`.
        if (const StateSync::WorldValues* shared = GetSharedValues())
            FollowSession(*shared);
        UpdateBrightness(seconds);
        if (m_showsText)
            UpdateDisplayContent();
        UpdateSeating();
    }
    // Outside the check for a model, so that lines pushed before `Init` do not pile up.
    m_textLines.clear();
}

/// In a session, and while a narration is replayed, the room is the world state's.
const StateSync::WorldValues* RoomManager::GetSharedValues() const
{
    const MultiplayerClient* client = m_services.session.client;
    const NarrationStatus* narration = m_services.narration;
    const bool follows =
        (client && client->GetState() == MultiplayerClient::Connected) || (narration && narration->IsReplaying());
    // Whoever supplies a client or a narration must supply the world state too, as it is
    // dereferenced without a check.
    return follows ? &m_services.session.world->Values() : nullptr;
}

void RoomManager::FollowSession(const StateSync::WorldValues& shared)
{
    m_isRoomVisible = shared.isRoomOn;
    // Division and remainder both round towards zero, so the sign survives: 10 gives keep and sky
    // 2, -9 gives keep and sky -1, and -1 gives no keep and sky -1.
    m_keepTVandFloor = shared.skyboxID / k_keepFloorOffset != 0;
    m_tableMode = shared.furnitureSettingID;
    m_chairCount = shared.chairCount;
}

int RoomManager::GetSkyboxID() const
{
    const StateSync::WorldValues* shared = GetSharedValues();
    return shared ? shared->skyboxID % k_keepFloorOffset : ConfigManager::GetIntVariable("skyboxID");
}

ZR::SceneNode* RoomManager::GetNode()
{
    // The sky setting can change without any call to this class, so the walls are chosen again
    // each time the node is asked for.
    UpdateWalls();
    // A film shows the room that is on, also before a green screen.
    if (m_isRoomVisible && Holds(m_services.isFilming))
        return m_room.get();
    // With the room off or a green screen behind it, the model is still returned if floor and
    // screens are kept; `UpdateWalls` has then hidden its other parts.
    const bool shown = m_isRoomVisible && GetSkyboxID() != ZR::SceneRenderer::k_greenScreen;
    return shown || m_keepTVandFloor ? m_room.get() : nullptr;
}

void RoomManager::SetRoomVisibleState(bool visible)
{
    m_isRoomVisible = visible;
    UpdateWalls();
}

void RoomManager::KeepFloorAndTV(bool keep)
{
    m_keepTVandFloor = keep;
    UpdateWalls();
}

void RoomManager::HideWindows(bool hide)
{
    m_windowsHidden = hide;
    UpdateWalls();
}

void RoomManager::UpdateWalls()
{
    if (!m_room)
        return;

    // Without the keep flag the parts can stay as for a whole room, since `GetNode` decides
    // whether it is drawn at all. With the flag set and the room off, only the nodes in
    // `k_floorAndScreens` remain visible.
    const bool whole = !m_keepTVandFloor || (m_isRoomVisible && GetSkyboxID() != ZR::SceneRenderer::k_greenScreen);
    const std::string_view unusedWall = m_windowsHidden ? k_wallWithWindows : k_plainWall;
    // Overwrites the visibility of every direct child, so a value set elsewhere on one of them
    // does not last. A whole room lacks just the one wall that is not in use.
    for (const auto& node : m_room->m_children)
        node->m_visible = whole ? node->m_name != unusedWall : std::ranges::count(k_floorAndScreens, node->m_name) > 0;
}

void RoomManager::SetBrightness(float brightness)
{
    if (!m_room)
        return;
    // Colours the screens along with the rest, as they are nodes of the same model. `KeepBright`
    // must therefore come after it, or the screens would dim too.
    ForEachProxy(*m_room, [=](ZR::RenderProxy& proxy) { proxy.SetColor({glm::vec3(brightness), 1}); });
    m_screens->KeepBright();
}

void RoomManager::UpdateBrightness(float seconds)
{
    const StateSync::WorldValues* shared = GetSharedValues();
    const bool automatic = shared ? shared->useAutoBrightness : ConfigManager::GetBoolVariable("useAutoRoomBrightness");
    const bool isProjectOpen = Holds(m_services.isProjectOpen);
    // The exchange stands first so that the mode is recorded on each call. Only a change from
    // manual to automatic restarts the ramp: with a project open it begins at full brightness and
    // dims from there.
    if (std::exchange(m_isBrightnessManual, !automatic) && automatic)
        m_dimmer.Restart(isProjectOpen);

    float brightness = 0;
    if (automatic)
        brightness = m_dimmer.Update(seconds, isProjectOpen);
    else
        brightness = shared ? shared->roomBrightness : ConfigManager::GetFloatVariable("roomBrightness");
    // Walks the proxies only when the value changes. A direct call of `SetBrightness` is not
    // recorded here, so it holds until the computed value next differs from the previous one.
    if (std::exchange(m_brightness, brightness) != brightness)
        SetBrightness(brightness);
}

void RoomManager::UpdateSeating()
{
    // Values beyond the last mode may arrive from the shared state or a setter, and are turned
    // away before the cast to `TableMode`.
    if (m_tableMode == Room::NoTable || m_tableMode > Room::FacingChairs)
        return;

    m_chairTransforms = Room::ArrangeChairs(Room::TableMode(m_tableMode), m_chairCount);
    // `FacingChairs` matches neither table, so its two chairs stand alone.
    m_table->m_visible = m_tableMode == Room::ConferenceTable;
    m_roundTable->m_visible = m_tableMode == Room::RoundTable;
    m_chair->m_visible = !m_chairTransforms.empty();
}

void RoomManager::RenderNodes(ZR::SceneRenderer*)
{
    if (!m_chair || m_chairTransforms.empty())
        return;
    // Must precede the ordinary chairs, which are drawn over the highlight's surface.
    if (!m_highlightedChairTransforms.empty())
        DrawHighlightedChairs();

    const ZR::Camera& camera = *m_services.scene.camera;
    // One model serves for all chairs: each of its proxies receives the whole list of transforms
    // and draws them as instances.
    ForEachProxy(*m_chair, [&](ZR::RenderProxy& proxy) {
        SetInstances(proxy, m_chairTransforms);
        proxy.Render(camera.GetProjectionMatrix() * camera.GetViewMatrix(), camera.GetPosition());
    });
}

/// Over everything else. The ordinary pass then covers all of it but the outline.
void RoomManager::DrawHighlightedChairs()
{
    const ZR::Program* program =
        ZR::ShaderManager::GetInstance()->GetProgram("HighlightedSurface.fs", "HighlightedSurface.vs");
    const char* color = ConfigManager::GetBoolVariable("useColorBlindMode") ? "Accent" : "GreenTeleport";
    program->Use();
    program->SetUniform("u_instanced", 2.0f);
    program->SetUniform("u_model_matrix_tbo", 1);
    program->SetUniform("u_highlightColor", GUILoader::GetInstance().GetColorVariable(color));

    const ZR::ScopedCapability culling(GL_CULL_FACE, false);
    const ZR::ScopedDepthMask depthWrites(true);
    const ZR::Camera& camera = *m_services.scene.camera;
    // Lets the highlight through whatever stands before it. No scope object guards this setting,
    // so it is put back to `GL_LEQUAL` by hand below; an early return in between would leave it on
    // for later drawing.
    glDepthFunc(GL_ALWAYS);
    // As depth rejects nothing here, the order decides what is seen: the pass with mode 0 lands on
    // top of the one with mode 1.
    for (const float outline : {1.0f, 0.0f})
    {
        program->SetUniform("u_mode", outline);
        ForEachProxy(*m_chair, [&](ZR::RenderProxy& proxy) {
            SetInstances(proxy, m_highlightedChairTransforms);
            proxy.RenderWithProgram(program, camera.GetProjectionMatrix() * camera.GetViewMatrix(),
                                    camera.GetPosition());
        });
    }
    glDepthFunc(GL_LEQUAL);
}

void RoomManager::SetHighlightedChair(bool on, const glm::mat4& transform)
{
    // Neither `Update` nor drawing empties this list, so a caller that adds a chair again without
    // first switching off stores it twice.
    if (on)
        m_highlightedChairTransforms.push_back(transform);
    else
        m_highlightedChairTransforms.clear();
}

void RoomManager::SetSelectedChairTransform(glm::mat4 transform)
{
    m_selectedChairTransform = transform;
    m_hasSelectedChair = true;
}

void RoomManager::MoveTransformToFrontOfChair(ITransformation* transformation)
{
    if (!m_hasSelectedChair || !transformation)
        return;

    transformation->SetReferenceTransform(m_selectedChairTransform);
    const glm::mat4 base = transformation->GetBaseMatrix();
    // The first row of the inverse is perpendicular to the base's y and z axes; negated, it points
    // the way a chair looks, along -x. Normalizing makes the step one unit whatever the scale. The
    // base must be invertible.
    const glm::vec3 ahead = -glm::transpose(glm::inverse(glm::mat3(base)))[0];
    transformation->SetOrigin(transformation->GetOrigin() + glm::normalize(ahead));
    // `glm::rotate` multiplies on the right, so the quarter turn is about the data's own z axis,
    // not the room's.
    transformation->SetBaseMatrix(glm::rotate(base, glm::half_pi<float>(), {0, 0, 1}));
}

void RoomManager::PushTextline(const char* format, ...)
{
    if (!format)
        return;
    va_list arguments;
    va_start(arguments, format);
    // The break goes before each line, so the collected text begins with an empty line.
    m_textLines += '\n' + ZR::FormatV(format, arguments);
    va_end(arguments);
}

void RoomManager::UpdateDisplayContent()
{
    // Empty text is passed on as well, which is how the screens go blank once nobody pushes lines.
    if (m_screens)
        m_screens->ShowText(m_textLines);
}

void RoomManager::DisplayRaster(Raster raster, bool keep)
{
    // A refused picture leaves the text showing and the remembered slide as it was.
    if (!m_screens || !m_screens->ShowPicture(raster))
        return;
    m_showsText = false;
    if (keep)
        m_slideRaster = raster;
}

void RoomManager::DisplaySlideRaster()
{
    // Brings the slide back after another picture has replaced it, but does not take the screens
    // from the text.
    if (m_slideRaster.Valid() && !m_showsText)
        DisplayRaster(m_slideRaster);
}

void RoomManager::DisplayOffscreenCapture(Raster raster, float progress)
{
    if (!m_screens)
        return;

    // Needs `main` to be set. The first frame opens the bar there; without an open callback the
    // flag stays false and later frames just try again.
    RoomManager& room = *m_services.main;
    if (!room.HasProgressBar())
        room.OpenProgressBar("Video Rendering");
    room.UpdateProgressBar(progress);
    if (&room != this)
        UpdateProgressBar(progress);
    // Does not hold the screens by itself: unless `SetDisplayState` or `DisplayRaster` has
    // switched the text off, the next `Update` draws text over this frame.
    m_screens->ShowPicture(raster);
}

void RoomManager::ClearFrameBuffer()
{
    if (m_screens)
        m_screens->Clear();
}

void RoomManager::OpenProgressBar(std::string title)
{
    if (!m_openProgressBarCallback)
        return;
    // Set before the callback, so a host that asks from within it already finds the bar open.
    m_hasProgressBar = true;
    ChangeProgressOnFrameThread([](ProgressDisplay& bar) { bar.ShowProgressBar(); });
    m_openProgressBarCallback->PerformVoidCallbackStringArg(title);
}

void RoomManager::UpdateProgressBar(float fraction)
{
    // A full bar is not reported, as the end is told by `CloseProgressBar`. For 0.25 the host gets
    // 25 and the HUD 0.25.
    if (!m_updateProgressBarCallback || !std::isfinite(fraction) || fraction >= 1)
        return;
    m_updateProgressBarCallback->PerformVoidCallbackFloatArg(fraction * 100);
    ChangeProgressOnFrameThread([fraction](ProgressDisplay& bar) { bar.SetProgress(fraction); });
}

void RoomManager::CloseProgressBar()
{
    if (!m_closeProgressBarCallback)
        return;
    m_closeProgressBarCallback->PerformVoidCallback();
    m_hasProgressBar = false;
    ChangeProgressOnFrameThread([](ProgressDisplay& bar) { bar.HideProgressBar(); });
}

/// The host may drive the bar from its own thread while the frame thread draws it.
void RoomManager::ChangeProgressOnFrameThread(std::function<void(ProgressDisplay&)> change)
{
    // Captures the display and not the room, so the task may outlive the room, but the display
    // must still exist when it runs.
    TaskManager::GetInstance().PushMainThreadTask([bar = m_services.progress, change = std::move(change)] {
        if (bar)
            change(*bar);
    });
}
