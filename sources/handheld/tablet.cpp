/*
 * Runs a board whose widgets are drawn into an off-screen texture and shown on a model in the
 * room. Init has to come first, as it makes the screen, the widgets, the whiteboard and the handle
 * that the rest relies on. Rays become hits in GetIntersection, the pointer methods pass these on
 * as GUI events, and the actions that arrive in EventReceiver_OnEvent switch tabs, choose channels
 * or clear the board. In each frame Update lays out the widgets, RenderScreen then fills the
 * texture and uses up the laser points, and DrawModel shows the result.
 */
#include "handheld/tablet.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "datalibraries/supplementalfilemanager/supplementalfilemanager.h"
#include "foundation/records/whiteboardstroke.h"
#include "foundation/roimanager/roimanager.h"
#include "handheld/tabletscreen.h"
#include "handheld/whiteboard.h"
#include "interactiveobject/interactiveobject.h"
#include "interactiveobject/objectscene.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/voxelproject/voxelproject.h"
#include "room/roommanager.h"
#include "statesync/worldstate.h"
#include "toolchain/pointerray.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrgui/zrguihistogram.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguiradiobutton.h"
#include "zrframework/zrvr/icontroller.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace
{
constexpr const char* k_layoutFile = "TabletMenu.xml";
constexpr int k_channelSlots = 4;

/// Metres, in the frame of the handle, which spans from its lower left corner.
constexpr glm::vec3 k_handleSize(0.46f, 0.03f, 0.32f);
// x is the border at the left and right, y the one at the bottom and top. It leaves a screen of
// 0.415 by 0.3 m at scale 1.
constexpr glm::vec2 k_screenBorder(0.0225f, 0.01f);
/// A ray that grazes the screen's left or right edge still counts.
constexpr float k_sideTolerance = k_screenBorder.x / 2;
constexpr float k_parallel = 0.00001f;
constexpr int k_tabletHit = 9;

const glm::vec4 k_channelBoxColor(0.298f, 0.616f, 0.741f, 1.0f);
constexpr const char* k_highlight = "<b><c#e89c38ff>";
constexpr const char* k_highlightEnd = "</c></b>";

struct TabDescription
{
    Tablet::Tab tab;
    const char* name;
    const char* action;
};

// SelectTab indexes this by Tab, so the order must be that of the enum. The name is also the stem
// of the widgets' names: "Histogram" leads to "HistogramTab", "HistogramTabLabel" and
// "HistogramContent".
constexpr TabDescription k_tabs[] = {
    {Tablet::HistogramTab, "Histogram", "histogramTab"},
    {Tablet::ColocalizationTab, "Colocalization", "colocalizationTab"},
    {Tablet::WhiteboardTab, "Whiteboard", "whiteboardTab"},
};

/// The first characters of the number as "%f" writes it: 0.5 to 6 gives "0.5000".
std::string Truncated(float value, size_t length)
{
    // Room for any float: the largest has 39 digits before the point, and with sign, point, six
    // decimals and terminator that makes 48.
    char text[64];
    std::snprintf(text, sizeof(text), "%f", double(value));
    // Cuts without rounding, so 100 to 5 gives "100.0".
    return std::string(text).substr(0, length);
}

// Eight hex digits, red first, for the labels' colour tags: (1, 0.5, 0, 1) gives "ff7f00ff", as
// 127.5 is cut to 127.
std::string ToHexColor(const glm::vec4& color)
{
    char text[9];
    // The clamp holds each component to two digits, which the nine characters of the buffer depend
    // on.
    const glm::ivec4 bytes = glm::clamp(glm::ivec4(color * 255.0f), 0, 255);
    std::snprintf(text, sizeof(text), "%02x%02x%02x%02x", bytes.r, bytes.g, bytes.b, bytes.a);
    return text;
}

// The whole text has to be a number from 0 to 3: "2" gives 2, while "", "2x", "-1" and "4" give
// nothing.
std::optional<int> ReadChannel(const std::string& text)
{
    int channel = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), channel);
    if (error != std::errc() || end != text.data() + text.size() || channel < 0 || channel >= k_channelSlots)
        return std::nullopt;
    return channel;
}

// The theme's accent colour outside a session, the user's avatar colour in an active or paused
// one.
glm::ivec4 GetStrokeColor(const MultiplayerClient& client)
{
    if (!client.IsActiveState() && client.GetState() != MultiplayerClient::Paused)
        return glm::ivec4(GUILoader::GetInstance().GetColorVariable("AccentSolid") * 255.0f);
    const auto argb = uint32_t(ConfigManager::GetIntVariable("avatarColorARGB"));
    // 0xFF336699 gives (51, 102, 153, 255). The stored alpha is ignored and the stroke is opaque.
    return {int(argb >> 16 & 255), int(argb >> 8 & 255), int(argb & 255), 255};
}
} // namespace

Tablet::Tablet(Core* core) : m_core(core) {}

Tablet::~Tablet()
{
    // Init subscribes once it has a document, so without one there is nothing to undo.
    if (m_document)
        m_core->GetEventManager()->Unsubscribe<ZR::BasicEvents::GUIAction>(this);
}

void Tablet::Init(glm::ivec2 screenSize, glm::ivec2 dpi)
{
    m_screen = std::make_unique<TabletScreen>(*m_core->GetMaterialFactory(), screenSize, dpi);
    m_document = GUILoader::GetInstance().LoadDOC(k_layoutFile);
    if (!m_document)
        throw std::runtime_error(std::string("The tablet's layout is missing: ") + k_layoutFile);

    ZR::EventManager& events = *m_core->GetEventManager();
    events.Subscribe<ZR::BasicEvents::GUIAction>(this, ZR::k_allEventGroups);
    // A first filling with channel 0 chosen; ShowColocChannels fills the lists again from the
    // project when their tab opens.
    for (const char* list : {"coloc_1_radio_button", "coloc_2_radio_button"})
        Widget<RadioButton>(list).FillCheckBoxList({k_channelSlots, 1}, 0, {"#1", "#2", "#3", "#4"}, k_channelBoxColor);
    // The same group that PostToWidgets posts to; with another one the widgets would miss the
    // tablet's pointer events.
    m_document->Subscribe(&events, ZR::EVENT_GROUP_HAND_HELD);

    // The board is as large as its widget shows it, pixel for pixel.
    m_document->Layout(m_screen->GetViewport(), 0);
    // The size is read after the layout above, which settles it. Twice the half size over the
    // units per pixel gives pixels: a half size of 0.5 at 0.002 units per pixel makes 500.
    GUIActor& board = Widget("Whiteboard");
    m_whiteboard = std::make_unique<Whiteboard>(
        glm::ivec2(glm::round(2.0f * board.GetHalfSize() / m_screen->GetViewport().GetUnitsPerPixel())));
    board.SetTexture(m_whiteboard->GetTexture());

    SelectTab(HistogramTab);

    m_handle = std::make_shared<InteractiveCuboid>();
    m_handle->SetSize(k_handleSize);
    // Update sets this anew each frame, to whether the tablet is shown.
    m_handle->SetEnabled(false);
    m_core->GetObjectScene()->AddObject(m_handle);
}

// The handle alone keeps the placement. The model takes it over in RenderScreen, so a move becomes
// visible only after that.
void Tablet::SetTransform(const glm::mat4& placement) { m_handle->SetTransform(placement); }

glm::mat4 Tablet::GetTransform() const { return m_handle->GetTransform(); }

// A widget that is absent or of another type throws with its name, so callers can use the
// reference without a check.
template <class T>
T& Tablet::Widget(const std::string& name) const
{
    if (T* widget = m_document->FindActor<T>(name))
        return *widget;
    throw std::runtime_error(std::string(k_layoutFile) + " has no widget " + name + " of the kind the tablet needs");
}

template <class Event>
void Tablet::PostToWidgets(const Event& event) const
{
    m_core->GetEventManager()->Post(event, ZR::EVENT_GROUP_HAND_HELD);
}

// Tabs

void Tablet::ResetTabs()
{
    // Every tab goes back to the unselected look, so SelectTab need not know which one was
    // selected before.
    for (const TabDescription& tab : k_tabs)
    {
        const std::string name = tab.name;
        GUIActor& button = Widget(name + "Tab");
        button.SetColor(GUILoader::GetInstance().GetColorVariable("FaintBackground"));
        // The line shows on the tabs that are not selected; SelectTab hides it on the selected
        // one.
        button.FindActor("ActiveLine")->SetVisible(true);
        Widget<Label>(name + "TabLabel").SetText(name);
        GUIActor& content = Widget(name + "Content");
        content.SetVisible(false);
        content.SetEnabled(true);
    }
}

void Tablet::SelectTab(Tab tab)
{
    ResetTabs();
    const std::string name = k_tabs[tab].name;
    GUIActor& button = Widget(name + "Tab");
    button.SetColor(GUILoader::GetInstance().GetColorVariable("DarkBackground"));
    button.FindActor("ActiveLine")->SetVisible(false);
    Widget<Label>(name + "TabLabel").SetText(k_highlight + name + k_highlightEnd);
    Widget(name + "Content").SetVisible(true);

    // The room's display stops showing the board when the board goes, unless it shows a picture.
    if (m_activeTab == WhiteboardTab && tab != WhiteboardTab &&
        m_core->GetSupplementalFileManager()->GetDisplayImageName().empty())
        m_core->GetRoom()->SetDisplayState(0);
    // Set only after the check above, which needs the tab that is being left.
    m_activeTab = tab;
    if (tab == ColocalizationTab)
        ShowColocChannels();
}

/// The lists offer the volume's channels, with the two it compares chosen, and the comparison starts afresh.
void Tablet::ShowColocChannels()
{
    VoxelProject* project = m_core->GetCurrentProject();
    m_channelCount = project ? project->GetChannelCount() : 0;
    const glm::ivec2 chosen = project ? project->GetROIManager()->GetColocChannels() : glm::ivec2(0);
    for (int list = 0; list < 2; ++list)
    {
        RadioButton& boxes = Widget<RadioButton>(list == 0 ? "coloc_1_radio_button" : "coloc_2_radio_button");
        // The clamp keeps the chosen entry among the four boxes, whatever the project has stored.
        boxes.FillCheckBoxList({k_channelSlots, 1}, glm::clamp(chosen[list], 0, k_channelSlots - 1),
                               {"#1", "#2", "#3", "#4"}, k_channelBoxColor);
        // Three channels hide one box. With fewer than two there is nothing to compare, and all
        // four are hidden.
        boxes.HideLastEntries(m_channelCount > 1 ? k_channelSlots - m_channelCount : k_channelSlots);
    }
    if (project && m_channelCount > 1)
        project->CalculateColoc();
}

// m_channelCount is the count the lists were last filled for, so this can run every frame and
// refill them only on a change, such as from 2 to 3 channels or to 0 when the project goes.
void Tablet::FollowChannelCount()
{
    const VoxelProject* project = m_core->GetCurrentProject();
    const int count = project ? project->GetChannelCount() : 0;
    if (m_activeTab == ColocalizationTab && count != m_channelCount)
        ShowColocChannels();
}

void Tablet::EventReceiver_OnEvent(const ZR::BasicEvents::GUIAction& event)
{
    // Without a project every action is dropped, and the handlers below may rely on having one.
    VoxelProject* project = m_core->GetCurrentProject();
    if (!project)
        return;

    if (event.action == "histogramTab")
        SelectTab(HistogramTab);
    else if (event.action == "colocalizationTab" && project->GetChannelCount() > 1)
        SelectTab(ColocalizationTab);
    else if (event.action == "whiteboardTab")
        SelectTab(WhiteboardTab);
    else if (event.action == "select_coloc_1")
        ChooseColocChannel(0, event.argument);
    else if (event.action == "select_coloc_2")
        ChooseColocChannel(1, event.argument);
    else if (event.action == "clearWhiteboard")
        RequestClearWhiteboard();
}

void Tablet::ChooseColocChannel(int index, const std::string& argument)
{
    const std::optional channel = ReadChannel(argument);
    if (!channel)
        return;
    // Not null here, since EventReceiver_OnEvent returns early without a project.
    VoxelProject* current = m_core->GetCurrentProject();
    current->GetROIManager()->SetColocChannels(index, *channel);
    current->CalculateColoc();
    // The previous project takes over the choice too, but only the current one is computed again.
    if (VoxelProject* other = m_core->GetPreviousProject(); other && other != current)
        other->GetROIManager()->SetColocChannels(index, *channel);
}

// Results

void Tablet::SetHistogram(const std::vector<glm::vec4>& bins, const glm::mat4& colors)
{
    Histogram& plot = Widget<Histogram>("HistogramPlot");
    plot.SetBins(bins);
    plot.SetColorMatrix(colors);
}

void Tablet::SetAverageIntensities(const glm::vec4& values, const glm::mat4& colors)
{
    for (int channel = 0; channel < k_channelSlots; ++channel)
    {
        Label& line = Widget<Label>("AverageIntenText_" + std::to_string(channel));
        const float value = values[channel];
        // NaN needs its own test, because NaN < 0 is false and the text would show it.
        if (std::isnan(value) || value < 0)
        {
            line.SetText("", true);
            continue;
        }
        // A black square, U+25A0, in the channel's colour.
        line.SetText("<c#" + ToHexColor(colors[channel]) + ">\xE2\x96\xA0</c> " + Truncated(value, 6), false);
    }
}

void Tablet::SetPorosity(float fraction)
{
    std::string text = "<b><c#9aa4b4ff>POROSITY </c></b> ";
    // 0.25 gives "25.00%" and 1 gives "100.0%". For NaN only the caption remains.
    if (!std::isnan(fraction))
        text += Truncated(fraction * 100, 5) + "%";
    Widget<Label>("PorosityText").SetText(text);
}

void Tablet::SetColocalization(const glm::vec2& fractions)
{
    const char* shares[] = {" of the 1st channel's volume", " of the 2nd channel's volume"};
    for (int channel = 0; channel < 2; ++channel)
    {
        char percent[32];
        std::snprintf(percent, sizeof(percent), "%1.2f%%", double(fractions[channel] * 100));
        // The widgets count from 1, so component 0 goes to "coloc_result_1". Unlike the other
        // results this one is rounded.
        Widget<Label>("coloc_result_" + std::to_string(channel + 1))
            .SetText(std::string(k_highlight) + percent + k_highlightEnd + shares[channel]);
    }
}

// Pointing

TabletIntersection Tablet::GetIntersection(const std::shared_ptr<ZR::VR::IController>& controller) const
{
    // Its distance of 0 stands for a miss, and each early return below hands it back as it is.
    TabletIntersection hit;
    if (!controller || !m_isShown)
        return hit;

    const Hands::Ray ray = Hands::GetPointerRay(*m_core->GetVRWorldTransform(), *controller);
    const glm::mat4& rotation = m_handle->GetRotation();
    // Unit axes make the dot products below plain lengths; the handle's scale is applied
    // separately.
    const glm::vec3 x = glm::normalize(glm::vec3(rotation[0])), y = glm::normalize(glm::vec3(rotation[1])),
                    z = glm::normalize(glm::vec3(rotation[2]));
    const float scale = m_handle->GetScale();
    // The screen's lower left corner, inset from the handle's by the border.
    const glm::vec3 corner = m_handle->GetPosition() + (k_screenBorder.x * scale) * x + (k_screenBorder.y * scale) * z;

    const float towards = glm::dot(ray.direction, y);
    // y points away from the reader, so a ray from behind gives a negative value and misses. One
    // nearly parallel to the screen misses too, which keeps the division below from running
    // towards infinity.
    if (towards <= k_parallel)
        return hit;
    // The gap along y over the ray's progress along y: 0.6 m at 0.5 gives 1.2 m. A negative result
    // means that the screen lies behind the hand.
    const float distance = glm::dot(corner - ray.origin, y) / towards;
    if (distance < 0)
        return hit;

    const glm::vec3 onScreen = ray.At(distance) - corner;
    const glm::vec2 size = scale * (glm::vec2(k_handleSize.x, k_handleSize.z) - 2.0f * k_screenBorder);
    const glm::vec2 place(glm::dot(onScreen, x), glm::dot(onScreen, z));
    // The sides have a tolerance, the bottom and top have none. At scale 1 a ray 0.01 m left of
    // the screen still hits and gets an x of about -1.048, so users of the position must bear
    // values just beyond 1.
    if (place.x <= -k_sideTolerance || place.x >= size.x + k_sideTolerance || place.y <= 0 || place.y >= size.y)
        return hit;

    hit.distance = distance;
    hit.normalizedPosition = 2.0f * place / size - 1.0f;
    hit.kind = k_tabletHit;
    hit.id = controller->isRightHand ? 0 : 1;
    return hit;
}

// GUI units run from -1 to 1 in height and are stretched by the aspect in width: on a screen of
// 1600 by 800, x = 0.5 becomes 1.
glm::vec2 Tablet::ToGUI(glm::vec2 position) const
{
    const glm::vec2 size(m_screen->GetSize());
    return {position.x * size.x / size.y, position.y};
}

void Tablet::OnTriggerDown(const TabletIntersection& hit)
{
    PostToWidgets(ZR::BasicEvents::GUIPointerButton{.pressed = true, .pointer = hit.id});
    // Noted on every tab, but nothing is painted until OnPointerMove runs with the whiteboard up.
    m_drawingHand = hit.id;
}

void Tablet::OnPointerMove(const TabletIntersection& hit)
{
    // A miss changes nothing, neither the widgets' pointer nor the laser dot.
    if (hit.distance <= 0)
        return;
    const glm::vec2 point = ToGUI(hit.normalizedPosition);
    PostToWidgets(ZR::BasicEvents::GUIPointerMove{point.x, point.y, hit.id});
    m_laserPoints.at(size_t(hit.id)) = hit.normalizedPosition;
    if (m_activeTab == WhiteboardTab && m_drawingHand == hit.id)
        DrawStroke(hit.normalizedPosition);
}

void Tablet::OnTriggerUp(const TabletIntersection& hit)
{
    PostToWidgets(ZR::BasicEvents::GUIPointerButton{.pressed = false, .pointer = hit.id});
    // Otherwise the next stroke would begin with a line from where this one ended.
    m_lastStrokePoint.reset();
    m_drawingHand.reset();
}

void Tablet::OnPointerLeave(int hand)
{
    // Far outside every widget, so that nothing stays hovered.
    PostToWidgets(ZR::BasicEvents::GUIPointerMove{-1e6f, -1e6f, hand});
    // Only the drawing hand is released, so the other one can leave without breaking the stroke.
    if (m_drawingHand == hand)
        OnTriggerUp({.id = hand});
    m_laserPoints.at(size_t(hand)).reset();
}

// The whiteboard

glm::ivec2 Tablet::ToBoardPixel(glm::vec2 position) const
{
    // GUI units grow upwards and board pixels downwards, hence the subtraction from the top. On a
    // board of 1000 by 800 pixels whose widget spans -1 to 1 both ways, the GUI point (0, 0.5) is
    // pixel (500, 200).
    const GUIRect board = m_document->FindActor("Whiteboard")->GetRect();
    const glm::vec2 point = ToGUI(position);
    const glm::vec2 share((point.x - board.left) / (board.right - board.left),
                          (board.top - point.y) / (board.top - board.bottom));
    return glm::ivec2(share * glm::vec2(m_whiteboard->GetSize()));
}

/// In a session the stroke is only sent, and painted when it comes back with everyone's.
void Tablet::DrawStroke(glm::vec2 position)
{
    const glm::ivec2 end = ToBoardPixel(position);
    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    // The first stroke after the trigger goes down has no earlier point, so it starts and ends on
    // the same pixel.
    const WhiteboardStroke stroke{
        .point1 = m_lastStrokePoint.value_or(end), .point2 = end, .color = GetStrokeColor(client), .radius = 1.0f};
    // A paused session paints locally, though in the avatar's colour.
    if (client.GetState() == MultiplayerClient::Connected)
        client.UpdateWhiteboardStrokes(stroke);
    else
        m_whiteboard->Paint(stroke);
    // Kept whether the stroke was sent or painted, so that the next one joins on.
    m_lastStrokePoint = end;
}

// When connected this only raises the shared flag; KeepWhiteboardUp does the clearing once it sees
// the flag in the world state.
void Tablet::RequestClearWhiteboard()
{
    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    if (client.GetState() == MultiplayerClient::Connected)
        client.UpdateShouldClearWhiteboard(true);
    else
        ClearWhiteboard();
}

void Tablet::ClearWhiteboard() { m_whiteboard->Clear(); }

/// The session's strokes are painted again every frame, and the room's display shows the board.
void Tablet::KeepWhiteboardUp()
{
    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    StateSync::WorldState& world = *m_core->GetWorldState();
    if (client.GetState() == MultiplayerClient::Connected)
    {
        for (const WhiteboardStroke& stroke : world.m_buffer.GetSlot(StateSync::Sections::WhiteboardStrokes))
            m_whiteboard->Paint(stroke);
        // Comes after the painting, so that the strokes of this frame are wiped as well. The flag
        // is then lowered, or the board would be cleared again in later frames.
        if (world.Values().shouldClearWhiteboard)
        {
            ClearWhiteboard();
            client.UpdateShouldClearWhiteboard(false);
        }
    }

    RoomManager& room = *m_core->GetRoom();
    room.ClearFrameBuffer();
    room.DisplayRaster(m_whiteboard->ReadPicture());
}

// Each frame

void Tablet::Update(float seconds)
{
    // Before the layout, so that refilled lists are placed in the same frame.
    FollowChannelCount();
    m_document->Layout(m_screen->GetViewport(), seconds);
    m_handle->SetEnabled(m_isShown);
    // Depends on the tab and not on m_isShown, so the room's display keeps the board while the
    // tablet is hidden.
    if (m_activeTab == WhiteboardTab)
        KeepWhiteboardUp();
}

void Tablet::PlaceLaserDots()
{
    for (size_t hand = 0; hand < m_laserPoints.size(); ++hand)
    {
        GUIActor& dot = Widget("LaserDot" + std::to_string(hand));
        dot.SetVisible(m_laserPoints[hand].has_value());
        if (!m_laserPoints[hand])
            continue;
        // In percent of the screen, from its left and its top.
        const glm::vec2 place = 50.0f * glm::vec2(1 + m_laserPoints[hand]->x, 1 - m_laserPoints[hand]->y);
        // A point at (0, 0.5) lies 50 percent from the left and 25 from the top.
        dot.SetParameter(GUIAnchorKind::CentreLeft, GUIAnchorUnit::Relative, place.x);
        dot.SetParameter(GUIAnchorKind::CentreTop, GUIAnchorUnit::Relative, place.y);
    }
}

/// Each laser dot shows where its ray was at the last move, once.
void Tablet::RenderScreen()
{
    if (!m_isShown)
        return;
    PlaceLaserDots();
    // Puts the dots in their new places. The time step is 0, since Update has already passed on
    // this frame's seconds.
    m_document->Layout(m_screen->GetViewport(), 0);
    m_screen->Render(*m_document);
    // A dot stays only if OnPointerMove sets its point again before the next frame's rendering.
    for (std::optional<glm::vec2>& point : m_laserPoints)
        point.reset();
    m_screen->Place(m_handle->GetTransform());
}

// Uses the texture and the placement from RenderScreen, so it can be called for each eye without
// painting the widgets again.
void Tablet::DrawModel()
{
    if (m_isShown)
        m_screen->Draw(*m_core->GetCamera());
}
