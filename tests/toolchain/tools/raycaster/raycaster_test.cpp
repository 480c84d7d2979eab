#include "configsettings/configmanager.h"
#include "core.h"
#include "menustates/menustatemachine.h"
#include "projectfileio/project.h"
#include "projects/raycaster/raycaster.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "statesync/worldvalues.h"
#include "support/application/sessiontest.h"
#include "taskmanager/taskmanager.h"
#include "toolchain/pythonpeer.h"
#include "toolchain/tool.h"
#include "toolchain/tools/raycaster/raycastertoollogic.h"
#include "toolchain/tools/raycaster/raycastertoolmenuhandler.h"
#include "toolchain/tooltest.h"
#include "virtualdisplay/displayviews.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguisliders.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cstddef>
#include <optional>
#include <set>

using ZR::BasicEvents::GUIAction;

namespace
{
constexpr glm::vec3 k_up(0, 0, 1), k_down(0, 0, -1), k_left(-1, 0, 0), k_right(1, 0, 0);

/// The hand facing `forward` with its -y, along which the box reaches, as near to `hangs` as can be.
glm::mat3 HandHanging(glm::vec3 hangs)
{
    const glm::vec3 y = -glm::normalize(hangs);
    const glm::vec3 helper = std::abs(y.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::vec3 x = glm::normalize(glm::cross(y, glm::cross(helper, y)));
    return {x, y, glm::cross(x, y)};
}

class RayCasterToolTest : public ToolTest
{
protected:
    void Start(const TestVolume& volume = {}, std::optional<std::string> unit = std::nullopt)
    {
        const fs::path file = volume.Write();
        if (unit)
            ProjectIO::OpenProject(file).SetVoxelUnit(*unit);
        Open(file);
        EnterVR();
        SelectTool();
    }

    void SelectTool()
    {
        GetCore().GetMenuStateMachine()->SelectTool(true, "RayCasterTool");
        Step();
        ASSERT_TRUE(Hand().GetComponent<RayCasterToolLogic>());
    }

    void TearDown() override
    {
        if (m_menu)
            Hand().GetComponent<RayCasterToolMenuHandler>()->CloseMenu();
        ToolTest::TearDown();
    }

    Tool& Hand() { return *Tools().GetHeldTool(true); }
    RayCasterToolLogic& Logic() { return *Hand().GetComponent<RayCasterToolLogic>(); }
    RayCaster& Rays() { return *Volume().GetRayCaster(); }

    /// The hand's menu as its handler builds it, heard but not shown.
    void OpenMenu()
    {
        m_menu = Hand().GetComponent<RayCasterToolMenuHandler>()->OpenMenu();
        ASSERT_TRUE(m_menu);
    }
    std::string TextOf(const std::string& label)
    {
        const auto* found = m_menu->FindActor<Label>(label);
        return found ? found->text : "(missing)";
    }
    /// As the widget would post it, to the right hand's menu.
    void Post(GUIAction action)
    {
        GetCore().GetEventManager()->Post(action, ZR::EVENT_GROUP_RIGHT_HAND);
        Step();
    }

    /// The controller at a point of the volume, its -y along `hangs` in the world.
    void HoldAt(glm::vec3 local, glm::vec3 hangs)
    {
        m_headset.hands[Right].orientation = HandHanging(hangs);
        m_headset.hands[Right].position = ToRoom(Volume().GetTransformation()->LocalToWorld(local));
        Step(2);
    }

    /// Where the controller is in the world, and how it is turned there.
    glm::mat4 HandInWorld()
    {
        const Controller& controller = *Hand().GetController();
        const ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
        glm::mat4 pose = world.TransformMatrix(controller.transform);
        pose[3] = glm::vec4(world.TransformPoint(controller.position), 1);
        return pose;
    }

    /// A sheet 48 mm thick across z, of 64 voxels of 2 mm on each side, in which one voxel in four of its core is a
    /// pore; weighed and calibrated as `RayCasterTest` does.
    void OpenSlab()
    {
        const auto slab = [](glm::ivec3 v, int) {
            const bool isPore = v.z > 20 && v.z < 43 && v.x % 2 == 0 && v.y % 2 == 0;
            return glm::vec4(v.z >= 20 && v.z < 44 && !isPore);
        };
        Start({.voxels = slab, .size = glm::ivec3(64), .voxelSize = glm::vec3(2)}, "mm");
        ProjectIO::Project file = Volume().GetProjectFile();
        file.SetSampleWeight(100);
        const uint64_t solidVoxels = 64 * 64 * 24 - 32 * 32 * 22;
        file.GetDBAccessor().PutRecord("estimatedGrayLevelCh1", solidVoxels * 255);
    }

    /// Rays along z through the whole slab, from its top face down, over a square of 52 mm.
    void AimAcrossTheSlab()
    {
        OpenMenu();
        Post({.action = "select_ray_lock_mode", .argument = "1"});
        Post({.action = "boxScale", .value0 = 0.2f});
        HoverRadial(k_up);
        Step(200);
        LeaveRadial();
        HoldAt({0, -26, 64}, k_down);
    }

    std::unique_ptr<GUIActor> m_menu;
};

struct Placement
{
    const char* name;
    int mode;
    glm::vec3 hangs;
    glm::vec3 rays; ///< The data axis that the rays follow; zero for a box that turns with the hand.
};

/// Each lock mode's turn of the data's axes, by its columns.
const glm::mat3 k_lockTurns[] = {
    glm::mat3(1),
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
    glm::mat3(1),
};

const Placement k_placements[] = {
    {"unlocked", 0, glm::normalize(glm::vec3(0.3f, 0.2f, -1)), glm::vec3(0)},
    {"axial", 1, k_down, {0, 0, 1}},
    {"axial, flipped", 1, k_up, {0, 0, 1}},
    {"sagittal", 2, k_right, {1, 0, 0}},
    {"sagittal, flipped", 2, glm::normalize(glm::vec3(-1, 0.2f, 0.1f)), {1, 0, 0}},
    {"coronal", 3, glm::normalize(glm::vec3(0.1f, -1, 0.3f)), {0, 1, 0}},
    {"out of range", 7, k_down, glm::vec3(0)},
};
} // namespace

TEST_F(RayCasterToolTest, TheBoxReachesFromTheControllerAlongItsLockModesAxisAndTheWayTheHandPoints)
{
    Start();
    const ITransformation& placement = *Volume().GetTransformation();
    const glm::mat4 worldToData = placement.GetInverseCorrectedTransform();
    const float a = placement.GetScale() / placement.GetFitScale();
    const float w = 1 / 32.0f, m = 0.08f; // The width is snapped to one of the 32 voxels.

    for (const Placement& pose : k_placements)
    {
        SCOPED_TRACE(pose.name);
        Logic().SetLockMode(pose.mode);
        HoldAt({3, -2, 5}, pose.hangs);
        const glm::mat4 hand = HandInWorld();
        const glm::vec3 at(worldToData * hand[3]);
        const glm::mat4 box = Logic().GetBoxTransform();

        // The box's own axes, as placed: with the hand, or along the data's axes turned by the mode's table.
        const bool flipped = std::string(pose.name).ends_with("flipped");
        EXPECT_EQ(Logic().IsFlipped(), flipped);
        glm::mat3 axes(worldToData * glm::mat4(glm::mat3(hand)));
        if (pose.mode != 0)
        {
            axes = k_lockTurns[pose.mode <= 3 ? pose.mode : 0] * glm::mat3(worldToData * placement.GetRotation());
            if (flipped)
                axes[1] = -axes[1], axes[2] = -axes[2];
        }
        if (pose.rays != glm::vec3(0))
        {
            // The rays run along the box's -y: along the mode's data axis, and the way the hand points.
            const glm::vec3 rays = -glm::normalize(glm::vec3(box[1]));
            EXPECT_NEAR(std::abs(glm::dot(rays, pose.rays)), 1, 1e-5f);
            const glm::vec3 raysInWorld(placement.GetCorrectedTransform() * glm::vec4(rays, 0));
            EXPECT_GT(glm::dot(raysInWorld, glm::vec3(hand * glm::vec4(0, -1, 0, 0))), 0);
        }

        // Each corner of the cube lands at the extremes of the box, in its own axes about the controller.
        const glm::vec3 low(-a * w, -2 * a * m, -2 * a * w), high(a * w, 0, 0);
        for (int corner = 0; corner < 8; ++corner)
        {
            const glm::vec3 unit(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
            const glm::vec3 own = glm::inverse(axes) * (glm::vec3(box * glm::vec4(unit, 1)) - at);
            const glm::vec3 expected = glm::mix(low, high, (unit + 1.0f) / 2.0f);
            EXPECT_NEAR(glm::distance(own, expected), 0, 1e-5f) << "corner " << corner;
        }
    }
}

TEST_F(RayCasterToolTest, TheRadialArrowsChangeTheRaysLengthWithinItsLimitsAndResetRestoresIt)
{
    Start();
    HoverRadial(k_down);
    Step(100);
    EXPECT_FLOAT_EQ(Logic().GetMaxDistance(), 0.0025f);
    LeaveRadial();
    Step(10);
    EXPECT_FLOAT_EQ(Logic().GetMaxDistance(), 0.0025f) << "left alone, it stays";

    HoverRadial(k_up);
    Step(200);
    EXPECT_FLOAT_EQ(Logic().GetMaxDistance(), 0.5f);
    LeaveRadial();

    m_headset.hands[Right].pulses.clear();
    ChooseRadial(k_left);
    EXPECT_FLOAT_EQ(Logic().GetMaxDistance(), 0.08f) << "back to the sizes of the last site";
    EXPECT_FALSE(m_headset.hands[Right].pulses.empty());

    // Putting the tool away while an arrow is hovered ends the change.
    HoverRadial(k_up);
    Step(4);
    GetCore().GetMenuStateMachine()->SelectTool(true, "CutplaneTool");
    Step();
    Release(Right, Button::Touchpad);
    SelectTool();
    const float distance = Logic().GetMaxDistance();
    Step(10);
    EXPECT_FLOAT_EQ(Logic().GetMaxDistance(), distance);
}

TEST_F(RayCasterToolTest, TheWidthSnapsToWholeVoxelStepsOfTheCurrentVolume)
{
    Start();
    OpenMenu();
    EXPECT_FLOAT_EQ(Logic().GetBoxWidth(), 1 / 32.0f) << "32 voxels: the default is less than a step";
    const std::pair<float, float> k_snaps[] = {{2.6f, 3}, {2.4f, 2}, {0.3f, 1}};
    for (const auto& [steps, expected] : k_snaps)
    {
        Post({.action = "boxScale", .value0 = steps / 32});
        EXPECT_FLOAT_EQ(Logic().GetBoxWidth(), expected / 32) << steps;
    }

    // With a finer volume attached and current, its step counts.
    Attach({.size = glm::ivec3(64), .name = "second"}).SetIsCurrent(true);
    Step();
    Post({.action = "boxScale", .value0 = 2.6f / 64});
    EXPECT_FLOAT_EQ(Logic().GetBoxWidth(), 3 / 64.0f);
}

TEST_F(RayCasterToolTest, TheMenuShowsTheBoxAreaAndTheMeasurementsInTheVolumesUnit)
{
    // 1,000 micrometres along the largest edge.
    Start({.size = glm::ivec3(32), .voxelSize = glm::vec3(31.25f)}, "\xCE\xBCm");
    OpenMenu();
    Post({.action = "boxScale", .value0 = 0.015f});
    EXPECT_EQ(TextOf("boxScaleValue"), "900.00 \xCE\xBCm2");

    Post({.action = "ray_distance_thresholds", .value0 = 0.8f, .value1 = 0.2f});
    EXPECT_EQ(Rays().GetSlabLimits(), glm::vec2(0.2f, 0.8f));
    Post({.action = "ray_distance_thresholds", .value0 = 0.5f, .value1 = 0.5f});
    EXPECT_EQ(TextOf("ThicknessText"), "Thickness: 0.00 \xCE\xBCm");
    EXPECT_EQ(TextOf("VolumeText"), "Volume: 0.00 cubic \xCE\xBCm");

    Post({.action = "select_ray_lock_mode", .argument = "2"});
    EXPECT_EQ(Logic().GetLockMode(), 2);
    Post({.action = "select_ray_lock_mode", .argument = "x"});
    EXPECT_EQ(Logic().GetLockMode(), 2) << "not a number";
}

TEST_F(RayCasterToolTest, AVolumeWithoutAUnitSaysUnits)
{
    Start({}, "");
    OpenMenu();
    EXPECT_EQ(TextOf("ThicknessText"), "Thickness: 0.00 units");
}

TEST_F(RayCasterToolTest, AChangeInOneHandsMenuRefreshesOnlyTheOthers)
{
    Start();
    OpenMenu();
    Post({.action = "show_rays", .checked = false});
    EXPECT_FALSE(Rays().GetShowRays());
    EXPECT_EQ(Rays().GetAreMenusDirty(), std::pair(false, true));
    Step(3);
    EXPECT_EQ(Rays().GetAreMenusDirty(), std::pair(false, true)) << "the left hand holds no ray caster to clear it";

    // The ray caster's own change marks both, and the right hand's menu takes its own.
    Rays().SetSkipPreview(false);
    Rays().SetAreMenusDirty({true, true});
    Step();
    EXPECT_EQ(Rays().GetAreMenusDirty(), std::pair(false, true));
    EXPECT_FALSE(m_menu->FindActor("skip_preview_checkbox")->GetChecked());

    Post({.action = "cast_ray_on_launching", .checked = true});
    EXPECT_TRUE(ConfigManager::GetBoolVariable("rayCastOnLaunch"));
    EXPECT_TRUE(m_menu->FindActor("auto_ray_cast_checkbox")->GetChecked());
}

TEST_F(RayCasterToolTest, ACastAcrossASlabMeasuresItsThicknessAndPorosityAndTheSiteExports)
{
    m_headset.eyeSize = glm::ivec2(600);
    OpenSlab();
    AimAcrossTheSlab();
    const glm::mat4 box = Logic().GetBoxTransform();
    Tap(Right, Button::Trigger);
    ASSERT_TRUE(RunUntil([&] { return !Rays().GetSites().empty(); }));
    EXPECT_EQ(Rays().GetSites().back().transform, box) << "the site is where the box was cast";
    RunFrames(2);
    SeeWith(Left).Save("raycaster-site");

    Post({.action = "export"});
    ASSERT_TRUE(RunUntil([&] { return !Rays().IsExportPending(); }));
    TaskManager::GetInstance().WaitUntilIdle();
    const fs::path folder = ZR::FileSystem::GetAbsolutePath("RayCaster", ZR::Location::Documents);
    const std::set<fs::path> files(fs::directory_iterator(folder), {});
    ASSERT_EQ(files.size(), 2u) << "the table and its picture";
    EXPECT_EQ(std::system((REFERENCE_COMMAND " " + files.begin()->string() + " 48 0.25").c_str()), 0);
}

TEST_F(RayCasterToolTest, WithAPreviewTheSiteWaitsForSaveAndTheBoxStaysWhereItWasCast)
{
    OpenSlab();
    AimAcrossTheSlab();
    Post({.action = "skip_preview", .checked = false});
    const glm::mat4 box = Logic().GetBoxTransform();
    Tap(Right, Button::Trigger);
    ASSERT_TRUE(RunUntil([&] { return Rays().HasResults(); }));
    EXPECT_TRUE(Rays().GetSites().empty());
    EXPECT_TRUE(Rays().IsSitePending());

    // While the results show, the box holds still and the arrows do nothing.
    HoldAt({10, 0, 30}, k_right);
    HoverRadial(k_down);
    Step(5);
    LeaveRadial();
    EXPECT_EQ(Logic().GetBoxTransform(), box);
    EXPECT_FLOAT_EQ(Logic().GetMaxDistance(), 0.5f);

    // The menu shows the profile and the measurement.
    m_menu->FindActor<Label>("ThicknessText")->text.clear();
    Step();
    EXPECT_EQ(m_menu->FindActor<Label>("ThicknessText")->text, "") << "refreshed only when marked dirty";
    Rays().SetAreMenusDirty({true, false});
    Step();
    EXPECT_THAT(m_menu->FindActor<Label>("ThicknessText")->text, testing::StartsWith("Thickness: "));
    GetCore().GetMenuStateMachine()->SetToolbarDirty(true);
    Tap(Right, Button::Menu);
    Step(60);
    RunFrames();
    ExpectViewFits(DisplayView::ToolMenu, "raycaster-results");
    // The measured share of the rays, 0 to 1, of the box's 128 mm height, and that through its 52 mm square.
    const auto textOf = [&](const char* name) {
        return dynamic_cast<Label&>(*FindWidget(DisplayView::ToolMenu, name)).text;
    };
    EXPECT_EQ(textOf("ThicknessText"), "Thickness: 128.00 mm");
    EXPECT_EQ(textOf("VolumeText"), "Volume: 346112.00 cubic mm");
    Tap(Right, Button::Menu);

    ChooseRadial(k_right);
    ASSERT_EQ(Rays().GetSites().size(), 1u);
    EXPECT_FALSE(Rays().HasResults());
    EXPECT_NEAR(Rays().GetSites().back().thickness, 48, 1);
    Step(2);
    EXPECT_NE(Logic().GetBoxTransform(), box) << "free again, it follows the hand";
}

TEST_F(RayCasterToolTest, TheMenuAndTheRadialMenuFit)
{
    m_headset.eyeSize = glm::ivec2(900);
    OpenSlab();
    Tap(Right, Button::Trigger);
    ASSERT_TRUE(RunUntil([&] { return !Rays().GetSites().empty(); }));
    ExpectMenuAndRadialFit("raycaster");
}

namespace
{
class RemoteRayCaster : public WithPeer<RayCasterToolTest>
{
protected:
    void SetUp() override
    {
        EnterVR();
        WithPeer::SetUp();
    }

    /// Another implementation, which sees only what goes over the network.
    std::optional<PythonPeer> m_python;
};
} // namespace

TEST_F(RemoteRayCaster, ACastInASessionGoesToTheOthersAndChangesNothingHereUntilTheSharedStateReturns)
{
    OpenSlab();
    AimAcrossTheSlab();
    const glm::mat4 box = Logic().GetBoxTransform();
    using Values = StateSync::WorldValues;
    m_python.emplace(ConfigManager::GetIntVariable("serverUDP"),
                     std::vector{PythonPeer::FieldOf(offsetof(Values, rayCasterTransform), box),
                                 PythonPeer::FieldOf(offsetof(Values, isRayCasterSaved), true)});
    Tap(Right, Button::Trigger);
    EXPECT_EQ(Rays().GetTransform(), glm::mat4(0)) << "not yet";
    EXPECT_FALSE(Rays().IsSitePending());

    EXPECT_TRUE(m_python->Finish([&] {
        Step();
        m_peer.Update(k_frameSeconds);
    })) << m_python->GetOutput();
    ASSERT_TRUE(Until([&] { return glm::mat4(m_peerWorld.Values().rayCasterTransform) == box; }));
    EXPECT_TRUE(m_peerWorld.Values().isRayCasterSaved) << "stored at once, as the preview is skipped";
    ASSERT_TRUE(Until([&] { return !Rays().GetSites().empty(); })) << "the shared state brings the cast back";
    EXPECT_EQ(Rays().GetSites().back().transform, box);

    ChooseRadial(k_left);
    ASSERT_TRUE(Until([&] { return glm::mat4(m_peerWorld.Values().rayCasterTransform) == glm::mat4(1); }));
}
