/*
 * Drives the skeleton tracing tool as a user would, with simulated hands, and checks the states,
 * skeletons and views that result. The fixture opens a volume, enters VR and puts the tool in the
 * right hand; tests then move the probe, press buttons, choose radial items or post menu actions,
 * and advance the program by steps. Positions pass between room, volume and skeleton frames, so
 * expected values are converted before comparison. An external reference command judges exported
 * trees, helper graph pairs and shortest paths from files in a scratch folder. Background work
 * must be waited for before its result is read.
 */
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/swcmanager/skeleton/swcframes.h"
#include "foundation/swcmanager/swcmanager.h"
#include "hud/hud.h"
#include "menustates/menustatemachine.h"
#include "projects/transformation/itransformation.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tools/swc/swctoollogic.h"
#include "toolchain/tools/swc/swctoolmenuhandler.h"
#include "toolchain/tools/swc/swctoolscene.h"
#include "toolchain/tooltest.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>

#include <json/json.h>

#include <glm/geometric.hpp>

#include <random>

using testing::ElementsAre;

namespace
{
using Radial = RadialMenuComponent;
using State = SWCToolState;

/// Inside the volume, which is one unit wide at (0, 0, 1.2), and more than the reach apart.
constexpr glm::vec3 k_spots[] = {
    {-0.2f, 0, 1.1f}, {-0.1f, 0, 1.15f}, {0, 0, 1.2f}, {-0.1f, 0.05f, 1.3f}, {0.15f, -0.05f, 1.05f}};
// Directions for ChooseRadial. With an idle tool they pick hiding the skeletons, linking mode and
// finishing the segment, in this order; other states put other items there.
constexpr glm::vec3 k_towardsUp(0, 0, 1), k_towardsLeft(-1, 0, 0), k_towardsRight(1, 0, 0);

// The folder has a fixed name and is not removed, so both runtimes of a parameterised test write
// to the same place and replace each other's files. HOME must be set, as its value goes straight
// into a path.
fs::path Scratch(const std::string& name)
{
    const fs::path folder = fs::path(getenv("HOME")) / name;
    fs::create_directories(folder);
    return folder;
}

// The verdict is the command's exit status, where zero means agreement. REFERENCE_COMMAND has to
// be a string literal, because it is joined to the blank by the preprocessor's adjacent literals.
bool Reference(const std::string& command, const fs::path& folder)
{
    return std::system((REFERENCE_COMMAND " " + command + " " + folder.string()).c_str()) == 0;
}

// Common ground for all tests here. Only the TEST_P ones have a parameter and run once for each
// runtime; the TEST_F ones must not call GetParam and take the default device of Start instead.
class SWCTest : public ToolTest, public testing::WithParamInterface<VRSelector::State>
{
protected:
    void Start(VRSelector::State device = VRSelector::OpenVR, const TestVolume& volume = {})
    {
        // Settings are reached through static calls and not through the fixture, so what one test
        // leaves in them could reach the next. They are put back for both hands before the volume
        // opens and the tool is selected.
        for (const char* hand : {"R", "L"})
        {
            ConfigManager::SetIntVariable((std::string("assistedTracingCh.") + hand).c_str(), 0);
            ConfigManager::SetBoolVariable((std::string("lockRadius") + hand).c_str(), false);
            ConfigManager::SetBoolVariable((std::string("swcCut") + hand).c_str(), false);
        }
        Open(volume);
        EnterVR(device);
        GetCore().GetMenuStateMachine()->SelectTool(true, "SWCTool");
        Step();
    }

    // The tool is looked up anew on each call and the result is dereferenced at once, so Start
    // must have run first. Tests that switch tools or rebuild the tool bar rely on not holding an
    // old reference.
    Tool& Held() { return *Tools().GetToolFactory().FindTool("SWCTool", true); }
    SWCToolLogic& Logic() { return *Held().GetComponent<SWCToolLogic>(); }
    SWCToolScene& Scene() { return *Held().GetComponent<SWCToolScene>(); }
    SWCManager& Skeleton() { return *Volume().GetSWCManager(); }
    std::string RadialLabel(int item) { return Held().GetComponent<Radial>()->GetLabel(item); }

    glm::vec3 ToLocal(glm::vec3 world) { return Volume().GetTransformation()->WorldToLocal(world); }
    /// The skeleton's own frame, in which it keeps its vertices.
    glm::vec3 ToSkeleton(glm::vec3 world)
    {
        // The fourth component 1 makes this a point, so the skeleton's translation is undone as
        // well as its scale and rotation.
        return glm::inverse(Skeleton().GetTransform()) * glm::vec4(ToLocal(world), 1);
    }
    /// Room units per skeleton unit.
    float RadiusScale()
    {
        // Three components of 0.57735026 make a vector of length one, and the fourth component 0
        // leaves translation out. The length after the transform is therefore the scale, if that
        // is uniform: a skeleton scale of 2 in a volume scaled by 0.25 gives 0.5 room units per
        // skeleton unit.
        const glm::vec3 diagonal = glm::vec3(Skeleton().GetTransform() * glm::vec4(glm::vec3(0.57735026f), 0));
        return Volume().GetTransformation()->GetScale() * glm::length(diagonal);
    }

    void TapAt(glm::vec3 spot)
    {
        MoveProbe(Right, spot);
        Tap(Right, Button::Trigger);
    }

    std::vector<std::string> RadialLabels()
    {
        // Tests compare against this order: up, down, left, right, centre. An item that the state
        // does not offer has an empty label.
        return {RadialLabel(Radial::Up), RadialLabel(Radial::Down), RadialLabel(Radial::Left),
                RadialLabel(Radial::Right), RadialLabel(Radial::Centre)};
    }

    // Searches by id because ids and places in the list part ways once a node is deleted. An
    // unknown id records a failure and returns the first vertex only to have something to return,
    // so the graph must not be empty.
    const SWCP::Vertex& VertexOf(int64_t id)
    {
        for (const SWCP::Vertex& vertex : Skeleton().GetGraph().vertices)
            if (vertex.id == id)
                return vertex;
        ADD_FAILURE() << "no vertex " << id;
        return Skeleton().GetGraph().vertices.front();
    }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Runtimes, SWCTest, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

TEST_P(SWCTest, TracesAChainABranchAndAJoinAsTheExportShows)
{
    Start(GetParam());
    Json::Value expected;
    // Adds a node to the expected document and then, by a tap, to the skeleton. The index in
    // `nodes` is thus the order of placing, which is what `edge` refers to. Position and radius
    // are taken before the tap and in the skeleton's frame, as the export is compared with them
    // there.
    const auto place = [&](int spot) {
        Json::Value node;
        const glm::vec3 at = ToSkeleton(k_spots[spot]);
        for (const float coordinate : {at.x, at.y, at.z})
            node["position"].append(coordinate);
        node["radius"] = Logic().GetNodeRadius() / RadiusScale();
        expected["nodes"].append(node);
        TapAt(k_spots[spot]);
    };
    const auto edge = [&](int a, int b) {
        Json::Value pair;
        pair.append(a);
        pair.append(b);
        expected["edges"].append(pair);
    };

    place(0);
    EXPECT_EQ(Logic().GetState(), State::Tracing);
    place(1);
    place(2);
    edge(0, 1);
    edge(1, 2);
    ChooseRadial(k_towardsRight);
    EXPECT_EQ(Logic().GetCurrentNode(), -1) << "Finish Current Segment";

    // A branch from the middle node.
    MoveProbe(Right, k_spots[1]);
    EXPECT_EQ(Logic().GetState(), State::Hovering);
    // With no current node a press on a node only makes it current, and the next spot hangs from
    // it. Later, with node 4 current, the same press on node 2 adds an edge instead.
    Tap(Right, Button::Trigger);
    EXPECT_EQ(Logic().GetCurrentNode(), 1);
    place(3);
    edge(1, 3);
    ChooseRadial(k_towardsRight);

    // A new node, joined back to the chain's end.
    MoveProbe(Right, k_spots[4] + glm::vec3(0, 0, 0.1f));
    EXPECT_EQ(Logic().GetState(), State::Idle);
    place(4);
    const size_t before = Skeleton().GetGraph().vertices.size();
    TapAt(k_spots[2]);
    EXPECT_EQ(Skeleton().GetGraph().vertices.size(), before) << "a press on a node joins it, placing none";
    edge(4, 2);
    // Five nodes with the edges 0-1, 1-2, 1-3 and 4-2 form one tree, so a missing or doubled join
    // shows here before the export is judged.
    ASSERT_EQ(Skeleton().GetGraph().edges.size(), 4u);

    const fs::path folder = Scratch("tree");
    ASSERT_TRUE(ZR::ReplaceFile(folder / "expected.json", Json::StyledWriter().write(expected)));
    // The expected positions are plain skeleton coordinates, so the export gets a frame of ones
    // and zeros and no project scaling or offset comes into the comparison.
    ASSERT_TRUE(Skeleton().DumpSWC(folder / "tree.swc", ProjectIO::CoordinateFrame(glm::vec3(1), glm::vec3(0)), "t"));
    EXPECT_TRUE(Reference("tree", folder));
}

TEST_P(SWCTest, HoldingTheTriggerASecondMovesTheNodeAndTheGripDeletes)
{
    Start(GetParam());
    TapAt(k_spots[0]);
    TapAt(k_spots[1]);
    ChooseRadial(k_towardsRight);

    // Held a second on a node: the segment ends and the node follows the tip.
    MoveProbe(Right, k_spots[1]);
    Press(Right, Button::Trigger);
    // The wait has to outlast the second after which a press counts as a hold; a shorter one would
    // leave the press an ordinary tap on the node.
    Step(62);
    EXPECT_EQ(Logic().GetState(), State::Moving);
    glm::vec3 tip = k_spots[1];
    // Ten small moves with the trigger down, 0.04 in all, so the node has to follow continuously
    // and end where the tip ends, not where the hold began.
    for (int i = 0; i < 10; ++i)
        MoveProbe(Right, tip += glm::vec3(0.004f, 0, 0));
    Release(Right, Button::Trigger);
    EXPECT_EQ(Logic().GetState(), State::Idle);
    EXPECT_TRUE(IsAt(SWCFrames::PositionOf(VertexOf(1)), ToSkeleton(tip), 1e-4f));

    // The grip deletes what the trigger touches, and gives back the state before.
    Press(Right, Button::Grip);
    Step(30);
    EXPECT_EQ(Logic().GetState(), State::Deleting);
    EXPECT_THAT(RadialLabels(), ElementsAre("", "", "", "", "Cancel"));
    MoveProbe(Right, k_spots[0]);
    Tap(Right, Button::Trigger);
    Release(Right, Button::Grip);
    Step(30);
    EXPECT_EQ(Logic().GetState(), State::Idle) << "the state before, a finished segment left by the tip";
    ASSERT_EQ(Skeleton().GetGraph().vertices.size(), 1u);
    // The remaining node is first in the list but keeps its id 1: deleting node 0 renumbers
    // nothing, and its edge goes with it.
    EXPECT_EQ(Skeleton().GetGraph().vertices[0].id, 1);
    EXPECT_TRUE(Skeleton().GetGraph().edges.empty());
}

TEST_F(SWCTest, EditingTypeRetypesWhatTheTriggerSweepsAndHidingHidesTheSkeletons)
{
    Start();
    TapAt(k_spots[0]);
    TapAt(k_spots[1]);
    TapAt(k_spots[2]);
    ChooseRadial(k_towardsRight);
    // The type changes only after the three nodes are placed, so they carry the earlier one. The
    // check on node 2 means something only as long as that earlier type is not 4.
    Logic().SetNodeType(4);
    Logic().SetState(State::EditingType);
    MoveProbe(Right, k_spots[0]);
    // The trigger stays down from the first node to the second, so a single press must retype
    // both. The tip stops before node 2, which has to keep its type.
    Press(Right, Button::Trigger);
    MoveProbe(Right, k_spots[1]);
    Release(Right, Button::Trigger);
    EXPECT_EQ(VertexOf(0).type, 4);
    EXPECT_EQ(VertexOf(1).type, 4);
    EXPECT_NE(VertexOf(2).type, 4);

    Logic().SetState(State::Idle);
    EXPECT_THAT(RadialLabels(),
                ElementsAre("Hide SWCs", "", "Enable Linking Mode", "Finish Current Segment", "Cancel"));
    ChooseRadial(k_towardsUp);
    EXPECT_FALSE(Skeleton().GetShowSWC());
    EXPECT_EQ(Logic().GetState(), State::Hidden);
    EXPECT_THAT(RadialLabels(), ElementsAre("Show SWCs", "", "", "", "Cancel"));
    ChooseRadial(k_towardsUp);
    EXPECT_TRUE(Skeleton().GetShowSWC());
    EXPECT_EQ(Logic().GetState(), State::Hovering) << "shown again, with the tip on a node";
}

TEST_F(SWCTest, TheDialSetsTheRadiusUnlessItIsLocked)
{
    Start();
    // Draws circles on the touchpad: 90 positions 0.15 radians apart cover 13.35 radians, a little
    // over two turns. The stick returns to the middle before the finger lifts, so the next gesture
    // starts from rest.
    const auto circle = [&] {
        Touch(Right, Button::Touchpad);
        for (int i = 0; i < 90; ++i)
        {
            const float angle = float(i) * 0.15f;
            MoveStick(Right, {std::cos(angle), std::sin(angle)});
        }
        MoveStick(Right, {0, 0});
        Touch(Right, Button::Touchpad, false);
        Step(30);
    };
    ConfigManager::SetBoolVariable("lockRadiusR", true);
    const int locked = Scene().GetRadiusStep();
    circle();
    EXPECT_EQ(Scene().GetRadiusStep(), locked);

    ConfigManager::SetBoolVariable("lockRadiusR", false);
    // The same gesture now has to change the step. Without this half, the unchanged step above
    // could simply mean that the gesture did nothing.
    circle();
    const int turned = Scene().GetRadiusStep();
    EXPECT_NE(turned, locked);
    EXPECT_FLOAT_EQ(Logic().GetNodeRadius(), float(turned) * SWCToolLogic::k_radiusPerStep);
}

TEST_F(SWCTest, TheCutPlaneFollowsTheController)
{
    Start();
    // Set after Start, which turns the cut off for both hands.
    ConfigManager::SetBoolVariable("swcCutR", true);
    PointAt(Right, {0.1f, 0.3f, 1.4f});
    MoveProbe(Right, {0.02f, 0.01f, 1.2f});
    Step();
    // Three points of the plane through the controller across its y axis, in the volume's coordinates.
    const Controller& controller = *Held().GetController();
    const ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
    const glm::mat4 pose = world.TransformMatrix(controller.transform);
    const glm::vec3 origin = world.TransformPoint(controller.position);
    // Points are carried into the volume's coordinates and the normal is built there, rather than
    // carrying the normal itself, which a transform with uneven scaling would tilt. The points are
    // the controller's origin and one unit along its x and z axes.
    const glm::vec3 a = ToLocal(origin), b = ToLocal(origin + glm::vec3(pose[0])),
                    c = ToLocal(origin + glm::vec3(pose[2]));
    glm::vec3 normal = glm::normalize(glm::cross(b - a, c - a));
    // The cross product may point to either side of the plane. The normal is turned to the side of
    // the controller's negative y, since the opposite sign would describe the same plane with the
    // other half cut.
    if (glm::dot(normal, glm::vec3(glm::inverse(Volume().GetTransformation()->GetCorrectedTransform()) * -pose[1])) < 0)
        normal = -normal;
    // In this form a point p lies on the plane when dot(normal, p) + w is zero: a normal of (0, 0,
    // 1) through a point at z = 2 gives w = -2.
    const glm::vec4 expected(normal, -glm::dot(normal, a));
    const std::vector<glm::vec4> planes = Volume().GetPlaneList();
    ASSERT_FALSE(planes.empty());
    // Other planes may stand in the list, so one match is enough. The tolerance grows with the
    // plane's offset, as rounding does: 0.001 up to an offset of 1, but 0.02 at 20.
    const bool found = std::ranges::any_of(planes, [&](const glm::vec4& plane) {
        return glm::length(plane - expected) < 1e-3f * std::max(1.0f, std::abs(expected.w));
    });
    EXPECT_TRUE(found) << expected.x << ' ' << expected.y << ' ' << expected.z << ' ' << expected.w;
}

namespace
{
class SWCMenuTest : public SWCTest
{
protected:
    void StartWithMenu(const TestVolume& volume = {})
    {
        // The eye size has to be set before Start, which enters VR with it.
        m_headset.eyeSize = glm::ivec2(900);
        Start(VRSelector::OpenVR, volume);
        Tap(Right, Button::Menu);
        Step(60);
        // An ASSERT leaves only this helper, not the test that called it, so a test goes on after
        // a failure here.
        ASSERT_TRUE(Find("manualTab"));
    }

    GUIActor* Find(const std::string& name) { return FindWidget(DisplayView::ToolMenu, name); }

    // Takes the action by value to fill in the pointer, and sends it to the right hand's group
    // because Start puts the tool in that hand. The step lets the action be handled before the
    // test looks at its effect.
    void Post(ZR::BasicEvents::GUIAction action)
    {
        action.pointer = 0;
        GetCore().GetEventManager()->Post(action, ZR::EVENT_GROUP_RIGHT_HAND);
        Step();
    }
};
} // namespace

TEST_F(SWCMenuTest, EveryLayoutWidgetIsThereAndBothTabsFitTheirTexts)
{
    m_headset.eyeSize = glm::ivec2(900);
    Start();
    ExpectMenuAndRadialFit("swc");
    // Widgets are found by name, so renaming one in the layout breaks this list. EXPECT keeps the
    // loop going and reports each missing name, not just the first.
    for (const char* name : {"manualTab",
                             "assistedTab",
                             "manualTabContent",
                             "assistedTabContent",
                             "swc_types_scrollwindow",
                             "swc_color_radio_button",
                             "trace_cut_checkbox",
                             "edit_node_type_checkbox",
                             "sholl_analysis_checkbox",
                             "swctool_lockRadius",
                             "show_counting_points_checkbox",
                             "swc_channel_radio_button",
                             "patch_size_slider",
                             "patch_size_value",
                             "linker_type_checkbox",
                             "knn_slider",
                             "knn_value",
                             "calculate_nodes",
                             "clear_nodes",
                             "ManualLabel",
                             "AssistedLabel"})
        EXPECT_TRUE(Find(name)) << name;
    Post({.action = "assistedTab"});
    ASSERT_TRUE(Find("assistedTabContent")->IsVisible());
    SeeWith(Right);
    ExpectViewFits(DisplayView::ToolMenu, "swc-assisted");
}

TEST_F(SWCMenuTest, NodeTypesAndChannelsAreChosenAndBadArgumentsChangeNothing)
{
    // Entries without a number are skipped, so the list holds the ids 1, 3 and 7 at the indices 0,
    // 1 and 2. The argument of the action is such an index: "1" selects type 3 and "2" type 7,
    // while "99", "x" and "-1" leave the type at 3. The setting comes before the menu, which is
    // then built from it.
    ConfigManager::SetStringVariable("swcTypes", "x:Soma;1:Soma;;3:Dendrite;7:");
    StartWithMenu();
    for (const auto& [argument, type] :
         {std::pair("1", 3), std::pair("99", 3), std::pair("x", 3), std::pair("-1", 3), std::pair("2", 7)})
    {
        Post({.action = "select_swc_color", .argument = argument});
        EXPECT_EQ(Logic().GetNodeType(), type) << argument;
    }
    Post({.action = "swctool_snapping", .argument = "1"});
    EXPECT_EQ(ConfigManager::GetIntVariable("assistedTracingCh.R"), 1);
    Post({.action = "swctool_snapping", .argument = "one"});
    EXPECT_EQ(ConfigManager::GetIntVariable("assistedTracingCh.R"), 1);
    // Not a number must not get into the setting, where it would spoil the size of every later
    // patch.
    Post({.action = "swc_patch_size", .value0 = std::numeric_limits<float>::quiet_NaN()});
    EXPECT_TRUE(std::isfinite(ConfigManager::GetFloatVariable("patchSizeR")));

    Post({.action = "sholl_analysis", .checked = true});
    EXPECT_EQ(Logic().GetState(), State::Sholl);
    Post({.action = "sholl_analysis", .checked = false});
    EXPECT_EQ(Logic().GetState(), State::Idle);
    // Puts the usual list back, for Start does not reset this setting.
    ConfigManager::SetStringVariable("swcTypes", "0:Undefined;1:Soma;2:Axon;3:Dendrite;4:Apical;5:Fork;6:End;7:Custom");
}

namespace
{
class SWCLinkingTest : public SWCTest
{
protected:
    /// Two clusters of counting points, further apart than the helper radius.
    void StartWithPoints()
    {
        Start();
        // The fixed seed repeats the same points in each run. In volume coordinates the first
        // twenty have x from -14 to -2 and the last ten from 9 to 13, so at least 11 lies between
        // the clusters. Indices 0 to 19 are therefore the first cluster and 20 to 29 the second,
        // which the searches rely on.
        std::mt19937 random(3);
        std::uniform_real_distribution<float> near(-6, 6);
        for (int i = 0; i < 30; ++i)
        {
            const glm::vec3 local = i < 20 ? glm::vec3(-8 + near(random), near(random), near(random))
                                           : glm::vec3(11 + near(random) / 3, near(random) / 3, near(random) / 3);
            Volume().GetCountingPointManager()->InsertPoint(local, 0);
            // Keeps the point in the skeleton's frame for the reference, in the order of
            // insertion, since helper nodes and reference share these indices.
            m_points.push_back(glm::inverse(Skeleton().GetTransform()) * glm::vec4(local, 1));
        }
        Skeleton().SetHelperGraphRadius(k_radius);
    }

    Json::Value PointsDocument()
    {
        Json::Value document;
        for (const glm::vec3& point : m_points)
        {
            Json::Value row;
            for (const float coordinate : {point.x, point.y, point.z})
                row.append(coordinate);
            document["points"].append(row);
        }
        document["radius"] = k_radius;
        return document;
    }

    glm::vec3 WorldOfHelper(int index)
    {
        // The `false` asks for a helper node rather than a vertex of the skeleton, so the helper
        // graph must have been calculated. The position comes in volume coordinates.
        return Volume().GetTransformation()->LocalToWorld(Skeleton().GetVertex(index, false).position);
    }

    /// Hovers `goal` in a link trace from `start`, and waits for the search to end.
    Json::Value Search(int start, int goal)
    {
        // Returns the start, the goal and the path as a list of helper indices, with null for the
        // path when there is none. The tool must be in linking mode on entry, and is brought back
        // to it at the end by releasing the trigger and deleting the trace, so that calls can
        // follow one another.
        MoveProbe(Right, WorldOfHelper(start));
        Press(Right, Button::Trigger);
        EXPECT_EQ(Logic().GetState(), State::LinkTracing);
        MoveProbe(Right, WorldOfHelper(goal));
        // The search runs in the background. Neither the trace nor the not-found flag may be read
        // before the wait below has ended.
        EXPECT_EQ(Logic().GetLinking().GetPendingSearchCount(), 1u);
        Logic().WaitForPathSearches();
        Json::Value search;
        search.append(start);
        search.append(goal);
        if (Logic().IsPathNotFound())
            search.append(Json::Value::null);
        else
        {
            Json::Value trace;
            for (const SWCManager::TracePoint& point : Skeleton().GetOnTheFlyTrace())
                trace.append(Json::Int64(point.helperIndex));
            search.append(trace);
        }
        Release(Right, Button::Trigger);
        ChooseRadial(k_towardsLeft); // "Delete Current Trace "
        return search;
    }

    static constexpr float k_radius = 5;
    std::vector<glm::vec3> m_points;
};
} // namespace

TEST_F(SWCLinkingTest, TheHelperGraphIsAnnouncedOnceAndTracesFollowShortestPaths)
{
    StartWithPoints();
    ChooseRadial(k_towardsLeft);
    // Enabling linking mode starts the calculation in the background. The further step gives the
    // tool a chance to notice the end and announce it.
    ASSERT_TRUE(StepUntil([&] { return !Logic().IsCalculatingNodes(); }));
    Step();
    EXPECT_EQ(Logic().GetState(), State::Linking);
    EXPECT_THAT(RadialLabels(), ElementsAre("Hide Graph", "", "Disable Linking Mode", "", "Cancel"));

    const fs::path folder = Scratch("linking");
    ASSERT_TRUE(ZR::ReplaceFile(folder / "points.json", Json::StyledWriter().write(PointsDocument())));
    ASSERT_TRUE(Reference("pairs", folder));
    Json::Value pairs;
    // The number of connections in the announcement comes from the reference, not from the tool,
    // so a wrong graph fails here too.
    std::istringstream(ZR::ReadWholeFile(folder / "pairs.json").value_or("")) >> pairs;
    const std::string message =
        "Calculation complete. Found " + std::to_string(pairs["pairs"].asInt()) + " connections between 30 nodes.";
    EXPECT_EQ(GetCore().GetHUD()->GetShownText(), message);

    // The radial menu of a link trace, and searches within a cluster and across the gap.
    MoveProbe(Right, WorldOfHelper(0));
    Press(Right, Button::Trigger);
    EXPECT_THAT(RadialLabels(), ElementsAre("Enable Direct Linking", "Undo Trace Step", "Delete Current Trace ",
                                            "Accept Current Trace", "Cancel"));
    Release(Right, Button::Trigger);
    ChooseRadial(k_towardsLeft);
    Json::Value document = PointsDocument();
    // These goals share the first cluster with node 0, whereas 25 below is in the second. The
    // search that fails goes into the document as well, so the reference also judges that no path
    // exists.
    for (const int goal : {7, 13, 19})
        document["searches"].append(Search(0, goal));
    EXPECT_TRUE(document["searches"][0][2].isArray()) << "within the cluster a path is found";
    const Json::Value across = Search(0, 25);
    EXPECT_TRUE(across[2].isNull()) << "the clusters are further apart than the radius";
    document["searches"].append(across);
    ASSERT_TRUE(ZR::ReplaceFile(folder / "paths.json", Json::StyledWriter().write(document)));
    EXPECT_TRUE(Reference("paths", folder));

    // With direct linking the gap is crossed without a word.
    MoveProbe(Right, WorldOfHelper(0));
    Press(Right, Button::Trigger);
    // During a link trace the upper item is "Enable Direct Linking". It is chosen with the trigger
    // still down, so the running trace changes its way of linking.
    ChooseRadial(k_towardsUp);
    EXPECT_TRUE(Skeleton().GetIsDirectLinkingEnabled());
    MoveProbe(Right, WorldOfHelper(25));
    Step(30);
    EXPECT_FALSE(Logic().IsPathNotFound());
    Release(Right, Button::Trigger);
    Step(400);
    EXPECT_NE(GetCore().GetHUD()->GetShownText(), message) << "the announcement is shown once";
}

TEST_F(SWCLinkingTest, DuringALongCalculationTheControlsWaitAndAClosedProjectWaitsForIt)
{
    m_headset.eyeSize = glm::ivec2(900);
    Start();
    std::mt19937 random(9);
    std::uniform_real_distribution<float> anywhere(-15, 15);
    std::vector<glm::vec3> points;
    for (int i = 0; i < 100000; ++i)
        points.emplace_back(anywhere(random), anywhere(random), anywhere(random));
    CountingPointManager& counting = *Volume().GetCountingPointManager();
    // Inserts the points in bulk, with a box that leaves a margin of one around them. Clearing
    // with `true` moves them to the permanent list, as the following count confirms.
    counting.InsertTempPoints(points, {glm::vec3(-16), glm::vec3(16)});
    counting.ClearTempPoints(true);
    ASSERT_EQ(counting.GetCountPointList().size(), points.size());
    Skeleton().SetHelperGraphRadius(0.5f);
    // The menu is opened before the calculation starts, so that its widgets exist while they have
    // to be disabled.
    Tap(Right, Button::Menu);
    Step(60);
    Logic().SetState(State::Linking);
    // The test depends on the calculation outlasting the next checks, hence the hundred thousand
    // points. With few points it could end before the controls are looked at.
    ASSERT_TRUE(Logic().IsCalculatingNodes());
    Step();
    EXPECT_FALSE(FindWidget(DisplayView::ToolMenu, "calculate_nodes")->IsEnabled());
    EXPECT_FALSE(FindWidget(DisplayView::ToolMenu, "linker_type_checkbox")->IsEnabled());
    Logic().SetState(State::Deleting);
    EXPECT_EQ(Logic().GetState(), State::Linking) << "no change of state while the graph is calculated";
    ASSERT_TRUE(StepUntil([&] { return !Logic().IsCalculatingNodes(); }));
    Step();
    EXPECT_TRUE(FindWidget(DisplayView::ToolMenu, "calculate_nodes")->IsEnabled());
    EXPECT_EQ(Skeleton().GetNumberOfNodesCalculated(), 100000u);

    // Again, and the volume closes while the calculation runs.
    Logic().ClearNodes();
    Logic().CalculateNodes();
    ASSERT_TRUE(Logic().IsCalculatingNodes());
    // Closing has to wait for the running calculation, which works on the volume's data. The tool
    // itself outlives the project and must no longer report a calculation.
    GetCore().CloseProjects();
    Step(3);
    EXPECT_FALSE(Logic().IsCalculatingNodes());
}

TEST_P(SWCTest, AssistedTracingPlacesTheNodeOnABrightTubeAsWideAsItIs)
{
    constexpr float k_tubeRadius = 2.5f;
    TestVolume tube;
    tube.voxels = [](glm::ivec3 voxel, int) {
        // Voxel centres lie half a unit past their index, so the tube's axis runs along x through
        // 16, 16. A voxel at y = 17, z = 16 is about 1.58 away and bright; one at y = 18 is about
        // 2.55 away and dark.
        const glm::vec2 across = glm::vec2(voxel.y, voxel.z) + 0.5f - 16.0f;
        return glm::vec4(glm::length(across) < k_tubeRadius ? 0.8f : 0.0f);
    };
    m_headset.eyeSize = glm::ivec2(600);
    Start(GetParam(), tube);
    ConfigManager::SetFloatVariable("patchSizeR", 0.6f);
    ConfigManager::SetIntVariable("assistedTracingCh.R", 1);

    // The patch reaches up from below the tube, across it.
    m_headset.hands[Right].orientation = glm::mat3(glm::vec3(0, 1, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, -1));
    const glm::vec3 axis = Volume().GetTransformation()->LocalToWorld({3, 0, 0});
    MoveProbe(Right, axis - glm::vec3(0, 0, 0.15f));
    const glm::mat4 controller = Logic().GetControllerProjectMatrix(Held().GetController());
    ASSERT_NEAR(glm::normalize(glm::vec3(controller[0])).x, 0, 1e-3) << "the patch lies across the tube";
    // The radius is not finite until an analysis has found one, so this waits for the first usable
    // patch. A press before that would have no proposal to place.
    ASSERT_TRUE(StepUntil([&] { return std::isfinite(Logic().GetNodeRadius()); }));
    RenderComplete();
    Step(3);
    MoveHead(axis + glm::vec3(0.35f, -0.25f, 0.05f));
    LookAt(axis);
    SeeWith(Left).Save(GetParam() == VRSelector::Oculus ? "swc_assisted_stick" : "swc_assisted_wand");

    Tap(Right, Button::Trigger);
    ASSERT_EQ(Skeleton().GetGraph().vertices.size(), 1u);
    const SWCManager::PointInfo node = Skeleton().GetVertex(Skeleton().GetGraph().vertices[0].id);
    EXPECT_NEAR(node.position.y, 0, 1) << "within a voxel of the axis";
    EXPECT_NEAR(node.position.z, 0, 1);
    // Multiplying by RadiusScale gives room units and dividing by the volume's scale gives voxels,
    // the unit of the tube's radius. The allowance of a fifth is half a voxel.
    const float radius = node.radius * RadiusScale() / Volume().GetTransformation()->GetScale();
    EXPECT_NEAR(radius, k_tubeRadius, 0.2f * k_tubeRadius);
}

TEST_F(SWCTest, TheShollRadiusSnapsToTheIntervalWhileTheTriggerDragsFromTheOrigin)
{
    m_headset.eyeSize = glm::ivec2(600);
    TestVolume empty;
    empty.voxels = [](glm::ivec3, int) { return glm::vec4(0); };
    Start(VRSelector::OpenVR, empty);
    ConfigManager::SetIntVariable("shollRadiusInterval", 4);
    for (const int spot : {0, 1, 2})
        TapAt(k_spots[spot]);
    ChooseRadial(k_towardsRight);
    Logic().SetState(State::Sholl);
    // In the Sholl state a tap on a node makes it the origin. Dragging from that node then sets
    // the radius, so the origin has to be chosen first.
    TapAt(k_spots[1]);
    EXPECT_EQ(Skeleton().GetShollOrigin().id, 1);

    MoveProbe(Right, k_spots[1]);
    Press(Right, Button::Trigger);
    const glm::vec3 away = k_spots[1] + glm::vec3(0, 0, 0.3f);
    MoveProbe(Right, away);
    // The distance is measured in the skeleton's frame, not in the room, because the interval of 4
    // applies there.
    const float distance = glm::distance(ToSkeleton(away), ToSkeleton(k_spots[1]));
    const float snapped = 4 * std::round(distance / 4);
    EXPECT_FLOAT_EQ(Skeleton().GetShollRadius(), snapped) << distance;
    MoveHead(away + glm::vec3(0.05f, -0.25f, 0.1f));
    LookAt(away + glm::vec3(0, 0, 0.05f));
    SeeWith(Left).Save("swc_sholl");
    // Letting go ends the drag and triggers the analysis: only then are spheres counted and the
    // table written.
    Release(Right, Button::Trigger);
    EXPECT_GT(Skeleton().GetShollSphereCount(), 0);
    const fs::path documents = ZR::FileSystem::GetAbsolutePath("", ZR::Location::Documents);
    bool written = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(documents))
        written |= entry.path().extension() == ".csv" && entry.path().filename().string().starts_with("sholl_");
    EXPECT_TRUE(written) << documents;

    // Below half an interval from the origin the radius is left as it was.
    ConfigManager::SetIntVariable("shollRadiusInterval", 0);
    MoveProbe(Right, k_spots[1]);
    Press(Right, Button::Trigger);
    Step(3);
    EXPECT_FLOAT_EQ(Skeleton().GetShollRadius(), snapped);
    Release(Right, Button::Trigger);
    ConfigManager::SetIntVariable("shollRadiusInterval", 10);
}

TEST_P(SWCTest, TheRadialMenuOfEveryStateFitsItsTexts)
{
    m_headset.eyeSize = glm::ivec2(900);
    Start(GetParam());
    const std::string model = GetParam() == VRSelector::Oculus ? "stick" : "wand";
    for (const State state : {State::Idle, State::Hidden, State::Deleting, State::Linking})
    {
        Logic().SetState(state);
        // Entering the linking state starts a calculation, and the state cannot change while it
        // runs. Waiting here lets the menu show its settled labels.
        StepUntil([&] { return !Logic().IsCalculatingNodes(); });
        MoveProbe(Right, GetHead() + glm::vec3(0.1f, 0.35f, -0.3f));
        // The button is held while the view is checked, as the radial menu belongs to the press,
        // and released before the next state is set.
        Press(Right, Button::Touchpad);
        RunFrames();
        ExpectViewFits(DisplayView::RightRadial, "swc-radial-" + model + "-" + std::to_string(int(state)));
        Release(Right, Button::Touchpad);
        Step();
    }
}

TEST_F(SWCLinkingTest, ARebuiltToolBarTurnsAssistedTracingOffAndDropsTheHelperGraph)
{
    StartWithPoints();
    ConfigManager::SetIntVariable("assistedTracingCh.R", 2);
    ConfigManager::SetIntVariable("assistedTracingCh.L", 1);
    Logic().SetState(State::Linking);
    ASSERT_TRUE(StepUntil([&] { return !Logic().IsCalculatingNodes(); }));
    ASSERT_EQ(Skeleton().GetHelperNodeCount(), 30u);
    GetCore().GetMenuStateMachine()->SetToolbarDirty(true);
    // The settings of both hands are cleared though the tool is in the right one only. Logic and
    // Skeleton are looked up again afterwards, so the checks see the tool as it is after the
    // rebuild.
    Step(3);
    EXPECT_EQ(ConfigManager::GetIntVariable("assistedTracingCh.R"), 0);
    EXPECT_EQ(ConfigManager::GetIntVariable("assistedTracingCh.L"), 0);
    EXPECT_EQ(Skeleton().GetHelperNodeCount(), 0u);
    EXPECT_EQ(Logic().GetState(), State::Idle);
}

TEST_F(SWCTest, AHandThatSwitchesToolsWhileHoldingLeavesNoHeldState)
{
    Start();
    TapAt(k_spots[0]);
    ChooseRadial(k_towardsRight);
    // The buttons are released while the other tool is in the hand, so this tool gets no release
    // to end its hold. It has to leave the held state because of the switch itself.
    const auto switchAway = [&] {
        GetCore().GetMenuStateMachine()->SelectTool(true, "transformTool");
        Step(3);
        for (const Button button : {Button::Trigger, Button::Grip})
            Release(Right, button);
        GetCore().GetMenuStateMachine()->SelectTool(true, "SWCTool");
        Step(3);
    };
    // Moving a node.
    MoveProbe(Right, k_spots[0]);
    Press(Right, Button::Trigger);
    Step(62);
    ASSERT_EQ(Logic().GetState(), State::Moving);
    switchAway();
    EXPECT_NE(Logic().GetState(), State::Moving);
    // A copy taken before the tip moves; the node must still be at this place afterwards.
    const glm::vec3 kept = SWCFrames::PositionOf(VertexOf(0));
    MoveProbe(Right, k_spots[2]);
    EXPECT_TRUE(IsAt(SWCFrames::PositionOf(VertexOf(0)), kept, 1e-6f)) << "the node no longer follows";

    // Deleting, with the grip held.
    Press(Right, Button::Grip);
    Step(30);
    ASSERT_EQ(Logic().GetState(), State::Deleting);
    switchAway();
    EXPECT_NE(Logic().GetState(), State::Deleting);
    MoveProbe(Right, k_spots[0]);
    EXPECT_EQ(Skeleton().GetGraph().vertices.size(), 1u);
}

TEST_F(SWCLinkingTest, AVolumeClosedWhileSearchesRunWaitsForThem)
{
    StartWithPoints();
    Logic().SetState(State::Linking);
    ASSERT_TRUE(StepUntil([&] { return !Logic().IsCalculatingNodes(); }));
    MoveProbe(Right, WorldOfHelper(0));
    Press(Right, Button::Trigger);
    ASSERT_EQ(Logic().GetState(), State::LinkTracing);
    for (const int goal : {3, 7, 11, 25, 13, 27})
    {
        // Shifts the hand by the difference between goal and probe, both in the room, which puts
        // the probe on the goal as long as the hand does not turn. One step per goal and no wait
        // lets searches pile up.
        m_headset.hands[Right].position += ToRoom(WorldOfHelper(goal)) - ToRoom(GetProbe(Right));
        Step(1, 0);
    }
    // At least one search must still be running, or closing the volume would have nothing to wait
    // for.
    EXPECT_GT(Logic().GetLinking().GetPendingSearchCount(), 0u);
    // The manager goes with the volume, once the searches that hold it have ended.
    GetCore().CloseProjects();
    Release(Right, Button::Trigger);
    Step(3);
    EXPECT_EQ(GetCore().GetProject(), nullptr);
    // With the volume gone and no search left, the wait has to return at once instead of hanging.
    Logic().WaitForPathSearches();
}

TEST_P(SWCTest, TheCursorAndTheSegmentInProgressAreDrawnAtTheTip)
{
    const std::string name = GetParam() == VRSelector::Oculus ? "swc_cursor_stick" : "swc_cursor_wand";
    m_headset.eyeSize = glm::ivec2(600);
    TestVolume empty;
    empty.voxels = [](glm::ivec3, int) { return glm::vec4(0); };
    Start(GetParam(), empty);
    TapAt(k_spots[0]);
    // The tip is moved off the node it has just placed, so that the line from node to tip has some
    // length to be seen. The volume is empty and hides neither.
    const glm::vec3 tip = k_spots[0] + glm::vec3(0.06f, 0, 0.03f);
    MoveProbe(Right, tip);
    MoveHead(tip + glm::vec3(0.02f, -0.25f, 0.12f));
    LookAt(tip);
    const Picture tracing = SeeWith(Left);
    tracing.Save(name);
    GetCore().GetMenuStateMachine()->SelectTool(true, "transformTool");
    // The first picture was taken with the tool in hand and the second after switching to another.
    // What differs between them is what the tool drew.
    EXPECT_GT(tracing.CountDifferent(SeeWith(Left), 30), 100) << "the cursor and the line from the node";
}

TEST_F(SWCMenuTest, BothTabsFitTheirTextsInBothSizesWithFourChannels)
{
    StartWithMenu({.type = Raster::RGBA8});
    for (const char* size : {"", "-minimised"})
    {
        for (const char* tab : {"manualTab", "assistedTab"})
        {
            Post({.action = tab});
            ASSERT_TRUE(Find(std::string(tab) + "Content")->IsVisible());
            SeeWith(Right);
            ExpectViewFits(DisplayView::ToolMenu, std::string("swc-") + tab + size);
        }
        // Sent directly because the Post helper would address the right hand's group. It changes
        // the menu's size for the second pass, and the steps let the change finish before the
        // texts are measured.
        GetCore().GetEventManager()->Post(ZR::BasicEvents::GUIAction{.action = "minmax"}, 4);
        Step(90);
    }
}
