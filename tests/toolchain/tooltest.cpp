/*
 * Carries out the gestures of a scripted user on tool menus, radial menus and points of the world,
 * and registers a tool that only logs what reaches it. A gesture sets the pose or the buttons of a
 * hand and then steps frames, for the application answers input only as frames pass. Widgets are
 * looked up in the actor tree of a view and hit by a search for a controller direction. The log is
 * shared by the tests and emptied when each fixture is built.
 */
#include "toolchain/tooltest.h"

#include "menustates/menustatemachine.h"
#include "support/graphics/picture.h"
#include "support/graphics/textfit.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/toolmenuhandler.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguiloader.h"

// Writes each callback, reset and menu action into the fixture's static log, so that a test can
// compare the order of events. The log is protected, hence the friend declaration in the fixture.
class ProbeMenuHandler : public ToolMenuHandler
{
public:
    using ToolMenuHandler::ToolMenuHandler;

    void Init(const pugi::xml_node&) override
    {
        using Radial = RadialMenuComponent;
        const auto bind = [this](int section, int kind, std::string note) {
            // The callback outlives this call, so it holds its own copy of the note.
            m_tool->GetComponent<Radial>()->SetCallback(section, kind, [=] { ToolTest::s_log.push_back(note); });
        };
        bind(Radial::Up, Radial::Exited, "left up");
        bind(Radial::Right, Radial::Entered, "entered right");
        bind(Radial::Right, Radial::Activated, "chose right");
        bind(Radial::Centre, Radial::Activated, "chose centre");
    }

    void ResetForProject() override { ToolTest::s_log.push_back("reset"); }

private:
    std::unique_ptr<GUIActor> LoadMenu() override
    {
        auto menu = GUILoader::GetInstance().ParseLayout(R"(<layout><body>
            <element name="Ping" class="Button" action="ping"><proxy shader="Button" color="$Accent"/>
                <position left.pt="40" top.pt="40" width.pt="300" height.pt="100"/></element></body></layout>)",
                                                         "probe");
        // The caller receives ownership; the handler keeps only a plain pointer to the menu.
        m_menu = menu.get();
        return menu;
    }

    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override
    {
        ToolTest::s_log.push_back(event.action + (m_tool->IsRightHand() ? " right" : " left"));
    }
};

namespace
{
// Runs during static initialisation, before any fixture adds the tool description below, which
// names this class as a component.
const bool k_registered = ToolchainRegistry::Register<ProbeMenuHandler>("ProbeMenuHandler");

constexpr const char* k_probe = R"(<tools>
    <tool name="Probe" displayName="Probe" icon="RotateData.pvr" order="5">
        <component class="DefaultToolDevices"/> <component class="LinePointerComponent"/>
        <component class="RadialMenuComponent" inputmode="queue" priority="2"/>
        <component class="DefaultToolMenuAction" inputmode="queue" priority="1"/>
        <component class="SwipeControlComponent"/> <component class="ProbeMenuHandler"/>
    </tool></tools>)";
} // namespace

ToolTest::ToolTest()
{
    s_log.clear();
    Tools().GetToolFactory().AddTools(k_probe);
    GetCore().GetMenuStateMachine()->SetToolchain(App().GetToolchain());
}

// Descends one actor per part of the path. For "item_root_2/delete_item" the first part is 0 to 11
// and the second 12 to 23; then start is 24, past the size, and the loop ends. A missing view or
// part gives null.
GUIActor* ToolTest::FindWidget(int view, const std::string& name)
{
    GUIActor* found = GetCore().GetMenuStateMachine()->GetViews().GetActor(view);
    for (size_t start = 0; found && start <= name.size();)
    {
        const size_t end = std::min(name.find('/', start), name.size());
        found = found->FindActor(name.substr(start, end - start));
        start = end + 1;
    }
    return found;
}

// Finds the direction by trial: it casts 200 by 160 rays from the tip and keeps the one that meets
// the wanted view nearest to the widget's centre. This needs no knowledge of how the display is
// placed or curved.
void ToolTest::PointAtWidget(Side hand, int view, const std::string& name)
{
    VirtualDisplay& display = *GetCore().GetVirtualDisplay();
    const GUIActor* widget = FindWidget(view, name);
    ASSERT_TRUE(widget) << name;
    // Widget centres span the aspect in x, while hits are normalised. With an aspect of 2, a
    // centre at (1, 0.5) becomes (0.5, 0.5).
    const glm::vec2 wanted = widget->GetCentre() / glm::vec2(display.GetSurface(view).aspect, 1);
    const glm::vec3 origin = ToWorld(m_headset.hands[hand].GetTip());

    // Every direction in steps of a degree.
    glm::vec3 best(0);
    // Also the limit of what counts as a hit: if no ray comes nearer than 1, the assertion after
    // the search fails.
    float bestMiss = 1;
    for (int yaw = -100; yaw < 100; ++yaw)
    {
        for (int pitch = -80; pitch < 80; ++pitch)
        {
            // Forward is +y and up is +z: pitch turns about x first, then yaw about z.
            const glm::vec3 direction = glm::quat(glm::radians(glm::vec3(pitch, 0, yaw))) * glm::vec3(0, 1, 0);
            const MenuViewIntersection hit = display.GetIntersection(origin, direction, hand == Right ? 0 : 1);
            // Scaling x back by the aspect makes a miss count the same sideways as up and down.
            const float miss =
                glm::length((hit.normalizedPosition - wanted) * glm::vec2(display.GetSurface(view).aspect, 1));
            if (hit.distance > 0 && hit.view == view && miss < bestMiss)
            {
                best = direction;
                bestMiss = miss;
            }
        }
    }
    ASSERT_LT(bestMiss, 1) << name << " is out of reach";
    PointAt(hand, origin + best);
    Step();
}

void ToolTest::ClickWidget(Side hand, int view, const std::string& name)
{
    PointAtWidget(hand, view, name);
    Tap(hand, Button::Trigger);
    Step();
}

void ToolTest::OpenToolMenu()
{
    Tap(Right, Button::Menu);
    Step(60);
    RunFrames();
    SeeWith(Right);
    // In front of the head, a little to the right and below it.
    MoveProbe(Right, GetHead() + glm::vec3(0.15f, 0.3f, -0.25f));
}

void ToolTest::ClickToolMenu(const std::string& name, bool look)
{
    ClickWidget(Right, DisplayView::ToolMenu, name);
    Step();
    RunFrames();
    if (look)
        SeeWith(Right);
}

void ToolTest::AimAtPoint(glm::vec3 point)
{
    m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({0, 1, 0});
    // The hand is turned level and moved first, because the direction to the point depends on
    // where the tip ends up.
    MoveProbe(Right, point - glm::vec3(0, 0.25f, 0));
    PointAt(Right, point);
    Step(2);
}

void ToolTest::PickAtPoint(glm::vec3 point)
{
    AimAtPoint(point);
    Tap(Right, Button::Trigger);
}

void ToolTest::HoverRadial(glm::vec3 towards)
{
    ScriptedHeadset::Hand& hand = m_headset.hands[Right];
    // Kept from before the pad goes down, so that LeaveRadial can bring the tip back to exactly
    // this place.
    m_radialCentre = GetProbe(Right);
    hand.pressed[Button::Touchpad] = hand.touched[Button::Touchpad] = true;
    Step(1, 0);
    // The hand is posed in room coordinates and the offset is given in the world. Taking the
    // difference of two converted points leaves only the displacement.
    hand.position += ToRoom(m_radialCentre + 0.1f * towards) - ToRoom(m_radialCentre);
    Step(2, 0);
}

void ToolTest::LeaveRadial()
{
    ScriptedHeadset::Hand& hand = m_headset.hands[Right];
    hand.position += ToRoom(m_radialCentre) - ToRoom(GetProbe(Right));
    // The tip rests at the centre for two frames before the pad is let go; a release over an item
    // would choose it.
    Step(2, 0);
    hand.pressed[Button::Touchpad] = hand.touched[Button::Touchpad] = false;
    Step(1, 0);
}

void ToolTest::ChooseRadial(glm::vec3 towards)
{
    const glm::vec3 tip = GetProbe(Right);
    Press(Right, Button::Touchpad);
    MoveProbe(Right, tip + 0.1f * towards);
    // Letting go while the tip is still over the item is what chooses it, so the way back comes
    // after.
    Release(Right, Button::Touchpad);
    MoveProbe(Right, tip);
}

glm::vec3 ToolTest::GetHead() { return GetCore().GetVRWorldTransform()->GetHeadPosition(); }

testing::AssertionResult IsAt(glm::vec3 actual, glm::vec3 expected, float tolerance)
{
    // A distance equal to the tolerance passes, while one that is not a number fails the
    // comparison and is reported as a failure.
    if (glm::distance(actual, expected) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "it is at " << actual.x << ", " << actual.y << ", " << actual.z;
}

// Reads the view's frame buffer as it stands and draws nothing itself, so frames must have run
// since the view last changed.
void ToolTest::ExpectViewFits(int view, const std::string& picture)
{
    SCOPED_TRACE(picture);
    VirtualDisplay& display = *GetCore().GetVirtualDisplay();
    const GUIActor* tree = GetCore().GetMenuStateMachine()->GetViews().GetActor(view);
    ASSERT_TRUE(tree);
    ExpectTextsFit(*tree, display.GetDPI());

    const ZR::FrameBuffer& target = *display.GetFrameBuffer(view);
    target.BindForReading();
    Picture::Read(target.GetSize()).Save("view-" + picture);
    // Unbound again so that later reads do not come from this view.
    ZR::FrameBuffer::Unbind();
}

// Leaves the tool menu open; a caller that goes on to another tool has to tap Menu again. The pad
// stays down until both views are saved, so that the radial menu is there to be drawn.
void ToolTest::ExpectMenuAndRadialFit(const std::string& picture)
{
    Tap(Right, Button::Menu);
    Step(60);
    MoveProbe(Right, GetHead() + glm::vec3(0.1f, 0.35f, -0.3f));
    Press(Right, Button::Touchpad);
    RunFrames();
    ExpectViewFits(DisplayView::ToolMenu, picture + "-menu");
    ExpectViewFits(DisplayView::RightRadial, picture + "-radial");
    Release(Right, Button::Touchpad);
}
