/*
 * Drives the DVID slice tool in the right hand against a test server owned by the fixture, and
 * compares the slice that the volume's grabber ends up with to one worked out from the
 * controller's pose. Start writes the settings and the server's fields before it opens the project
 * and enters VR. Place then aims the hand and clicks the trigger, and StepUntilShown runs frames
 * until the answer has arrived, because a request spans frames. The other cases step, free or hide
 * the slice, or take the server away.
 */
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/dvid/dvidgrabber.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "menustates/menustatemachine.h"
#include "projectfileio/project.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "support/base/logcapture.h"
#include "support/data/dvidtestserver.h"
#include "toolchain/tool.h"
#include "toolchain/tools/dvidslice/dvidslicetoollogic.h"
#include "toolchain/tools/dvidslice/dvidslicetoolscene.h"
#include "toolchain/tooltest.h"
#include "virtualdisplay/displayviews.h"
#include "zrframework/zrcamera/vrworldtransform.h"

namespace
{
constexpr glm::vec3 k_centre(0, 0, 1.2f);
// The distance is in hundredths of a world unit, so 5 becomes 0.05 in HandWorkedSlice. The size is
// the slice's width and height.
constexpr int k_size = 16, k_distance = 5;

testing::AssertionResult IsNear(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-4f)
{
    return IsAt(actual, expected, tolerance);
}

// GetParam has a value only in the TEST_P cases, which run once per runtime. The TEST_F cases
// leave Start at its default, OpenVR.
class DVIDSliceTest : public ToolTest, public testing::WithParamInterface<VRSelector::State>
{
protected:
    void Start(VRSelector::State device = VRSelector::OpenVR, bool withServer = true)
    {
        ConfigManager::SetIntVariable("sliceSizeR", k_size);
        ConfigManager::SetIntVariable("sliceDistR", k_distance);
        const fs::path file = TestVolume{}.Write();
        if (withServer)
        {
            // The inner scope ends this project object before Open takes the same file, which by
            // then has to name the server.
            ProjectIO::Project project = ProjectIO::OpenProject(file);
            project.SetDVIDFields(project.GetCurrentExperiment(), m_server.GetAddress(), DVIDTestServer::k_uuid,
                                  DVIDTestServer::k_dataName);
        }
        Open(file);
        EnterVR(device);
        GetCore().GetMenuStateMachine()->SelectTool(true, "DvidSliceTool");
        Step();
        ASSERT_TRUE(Hand().GetComponent<DVIDSliceToolLogic>());
    }

    Tool& Hand() { return *Tools().GetHeldTool(true); }
    DVIDGrabber& Grabber() { return *Volume().GetDVIDGrabber(); }

    /// The slice of the hand's plane, step by step: the controller's pose (at its tip on Touch controllers), its -x
    /// and -z into the placement, its y into the volume, the corner half the size along both.
    DVIDSlice HandWorkedSlice(glm::vec4& cut)
    {
        const Controller& controller = *Hand().GetController();
        glm::vec3 point = controller.position;
        // Column 2 of the transform is the controller's z axis, so the tip lies 0.07 from the pose
        // along -z.
        if (Selector().GetCurrentState() == VRSelector::Oculus)
            point -= 0.07f * glm::vec3(controller.transform[2]);
        const ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
        const glm::mat3 axes(world.TransformMatrix(controller.transform));
        const ITransformation& placement = *Volume().GetTransformation();
        const glm::mat3 toPlacement(placement.GetInverseTransform());
        const glm::vec3 a = glm::normalize(toPlacement * -axes[0]), b = glm::normalize(toPlacement * -axes[2]);
        // The normal goes through the corrected inverse transform while the two in-plane axes go
        // through the plain one, so it is not simply their cross product.
        const glm::vec3 n = glm::normalize(glm::mat3(placement.GetInverseCorrectedTransform()) * axes[1]);
        // With a size of 16 the corner lies 8 units along a and 8 along b from the hand's point.
        // It is this corner that the slice's centre field holds.
        const glm::vec3 corner = placement.WorldToLocal(world.TransformPoint(point)) + (a + b) * (k_size / 2.0f);
        // The distance is in world units and the volume is scaled, hence the division: 0.05 at a
        // scale of 0.5 is 0.1 in the placement's own units.
        const glm::vec3 q = corner + n * (k_distance * 0.01f / placement.GetScale());
        // Read as dot(xyz, p) + w, the plane is zero at q and positive on the side where the slice
        // itself lies.
        cut = {-n, glm::dot(n, q)};
        return {.centre = corner, .normal = n, .width = k_size, .height = k_size, .stepU = a, .stepV = b};
    }

    // Clicks the trigger at the tip and returns the slice to expect. That is worked out after the
    // release, so it holds for the pose the hand still has; the cut plane is dropped.
    DVIDSlice Place(glm::vec3 tip, glm::vec3 facing)
    {
        MoveProbe(Right, tip);
        PointAt(Right, tip + facing);
        Press(Right, Button::Trigger);
        Release(Right, Button::Trigger);
        glm::vec4 cut;
        return HandWorkedSlice(cut);
    }

    bool StepUntilShown(glm::vec3 corner)
    {
        // Only the corner is compared, so a new slice must differ in position from the one before
        // for the wait to mean anything.
        return StepUntil([&] { return glm::distance(Grabber().GetSlice().centre, corner) < 1e-3f; });
    }

    DVIDTestServer m_server{[](glm::ivec3 voxel) { return uint8_t(voxel.x < 0 ? 255 : 40); }};
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Runtimes, DVIDSliceTest, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

TEST_P(DVIDSliceTest, ATriggerReleaseRequestsTheSliceInTheHandsPlaneAndCutsTheVolumeBehindIt)
{
    Start(GetParam());
    MoveProbe(Right, k_centre + glm::vec3(0.05f, -0.1f, 0.02f));
    PointAt(Right, GetProbe(Right) + glm::vec3(0.3f, 1, 0.4f));
    Press(Right, Button::Trigger);
    Release(Right, Button::Trigger);
    glm::vec4 cut;
    const DVIDSlice expected = HandWorkedSlice(cut);

    ASSERT_TRUE(StepUntilShown(expected.centre));
    const DVIDSlice& shown = Grabber().GetSlice();
    EXPECT_TRUE(IsNear(shown.normal, expected.normal));
    EXPECT_TRUE(IsNear(shown.stepU, expected.stepU));
    EXPECT_TRUE(IsNear(shown.stepV, expected.stepV));
    EXPECT_EQ(shown.width, k_size);
    EXPECT_EQ(shown.height, k_size);
    EXPECT_TRUE(Grabber().GetIsPinned());
    EXPECT_TRUE(Grabber().GetIsDirty());

    // The index picks the volume's own entry from the octree's list of cut planes.
    const glm::vec4 plane = Volume().GetOctree()->GetCutPlaneList()[Volume().GetOctree()->GetCutplaneIndex()];
    EXPECT_TRUE(IsNear(glm::vec3(plane), glm::vec3(cut)));
    EXPECT_NEAR(plane.w, cut.w, 1e-4f);
}

TEST_P(DVIDSliceTest, EachDetentOfTheDialStepsAPinnedSliceOneUnit)
{
    Start(GetParam());
    const DVIDSlice placed = Place(k_centre, {0, 1, 0});
    ASSERT_TRUE(StepUntilShown(placed.centre));

    // The thumb circles slowly; each detent waits for its slice to arrive.
    const DVIDSliceToolScene& scene = *Hand().GetComponent<DVIDSliceToolScene>();
    int detents = 0;
    glm::vec3 centre = placed.centre;
    for (int step = 1; step <= 60; ++step)
    {
        const int before = scene.GetDialStep();
        const float angle = float(step) * glm::two_pi<float>() / 60.0f;
        MoveStick(Right, 0.9f * glm::vec2(std::cos(angle), std::sin(angle)));
        if (scene.GetDialStep() == before)
            continue;
        ++detents;
        // The dial wraps, so going from k_steps - 1 to 0 is forward as well. Any other change
        // counts as one step back.
        const bool forward = scene.GetDialStep() == (before + 1) % DVIDSliceToolScene::k_steps;
        centre += (forward ? 1.0f : -1.0f) * placed.normal;
        EXPECT_TRUE(StepUntilShown(centre)) << step;
    }
    MoveStick(Right, glm::vec2(0));
    // Without this the case would pass even if the thumb's full circle, 60 moves of 6 degrees,
    // never changed the dial's step.
    EXPECT_GE(detents, 2);
}

TEST_P(DVIDSliceTest, AFreeSliceFollowsTheHandInWholeUnits)
{
    Start(GetParam());
    const DVIDSlice placed = Place(k_centre, {0, 1, 0});
    ASSERT_TRUE(StepUntilShown(placed.centre));
    Tap(Right, Button::Touchpad);
    ASSERT_FALSE(Grabber().GetIsPinned()) << "a release of the pad frees it";
    Step(5);
    ASSERT_TRUE(IsNear(Grabber().GetSlice().centre, placed.centre, 1e-3f)) << "a still hand moves nothing";

    // 2.7 units of the hand along the normal in one frame move it by 2.
    const ITransformation& placement = *Volume().GetTransformation();
    const glm::vec3 tip = GetProbe(Right);
    const glm::vec3 alongNormal = placement.LocalToWorld(placement.WorldToLocal(tip) + 2.7f * placed.normal);
    // The headset's positions are in room space. Converting both points and subtracting leaves
    // only the displacement, which is added to the hand in one go before the next frame runs.
    m_headset.hands[Right].position += ToRoom(alongNormal) - ToRoom(tip);
    // The fraction is cut off, not rounded: 2.7 would round to 3.
    EXPECT_TRUE(StepUntilShown(placed.centre + 2.0f * placed.normal))
        << glm::dot(Grabber().GetSlice().centre - placed.centre, placed.normal) << " units";
}

TEST_F(DVIDSliceTest, HoldingThePadHidesTheSlice)
{
    Start();
    const DVIDSlice placed = Place(k_centre, {0, 1, 0});
    ASSERT_TRUE(StepUntilShown(placed.centre));
    // Pulses left from placing the slice would otherwise satisfy the check for a pulse below.
    m_headset.hands[Right].pulses.clear();
    m_headset.hands[Right].touched[Button::Touchpad] = m_headset.hands[Right].pressed[Button::Touchpad] = true;
    // A frame of no length takes in the press first; the 11 frames after it hold the pad for 1.1
    // seconds.
    Step(1, 0);
    Step(11, 0.1f);
    EXPECT_FALSE(Grabber().GetIsDirty());
    EXPECT_FALSE(m_headset.hands[Right].pulses.empty());
    Release(Right, Button::Touchpad);
    EXPECT_FALSE(Grabber().GetIsPinned()) << "the release frees it";
}

TEST_F(DVIDSliceTest, AServerThatFailsLeavesTheOldSliceAndNoFrameWaits)
{
    Start();
    const DVIDSlice first = Place(k_centre, {0, 1, 0});
    ASSERT_TRUE(StepUntilShown(first.centre));
    const LogCapture log;
    // Pointers, because atomics cannot be copied into the list. One fault is set at a time and
    // cleared at the end of its round.
    for (std::atomic<bool>* fault : {&m_server.isDown, &m_server.stalls, &m_server.truncates})
    {
        const size_t failures = log.Count("No DVID plane from");
        *fault = true;
        // The new place is away from the first, so an unchanged corner shows that the old slice
        // was kept.
        Place(k_centre + glm::vec3(0.1f, 0, 0.05f), {0.2f, 1, 0});
        Step(20);
        EXPECT_TRUE(IsNear(Grabber().GetSlice().centre, first.centre, 1e-3f));
        // A stalled answer is waited for off the frame thread; the others are named at once.
        if (fault != &m_server.stalls)
        {
            EXPECT_TRUE(StepUntil([&] { return log.Count("No DVID plane from") > failures; })) << log.GetText();
        }
        *fault = false;
    }
}

TEST_F(DVIDSliceTest, ASliceSizeOfZeroRequestsNothing)
{
    Start();
    // This has to follow Start, which sets the size to 16. The tool therefore has to take up the
    // new value when the trigger is released.
    ConfigManager::SetIntVariable("sliceSizeR", 0);
    const LogCapture log;
    Place(k_centre, {0, 1, 0});
    Step(10);
    EXPECT_EQ(Grabber().GetSlice().width, 0);
    EXPECT_FALSE(Grabber().GetIsDirty());
    EXPECT_GE(log.Count("\"sliceSizeR\" is 0"), 1u) << log.GetText();
}

TEST_F(DVIDSliceTest, WithoutAServerTheToolIsGreyedOutAndSaysWhy)
{
    m_headset.eyeSize = glm::ivec2(400);
    Start(VRSelector::OpenVR, false);
    EXPECT_TRUE(Hand().GetComponent<DVIDSliceToolLogic>()->IsDisabled());
    MoveProbe(Right, GetHead() + glm::vec3(0, 0.3f, -0.1f));
    LookAt(GetProbe(Right));
    const Picture here = SeeWith(Left);
    here.Save("dvidslice_hint");

    // After a teleport the hint is still at the hand.
    ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
    // Only the world's translation changes. A hint fixed in the world would stay behind, while one
    // that follows the hand keeps its place in the picture.
    world.SetTranslation(world.GetTranslation() + glm::vec3(1, 2, 0));
    Step();
    const Picture teleported = SeeWith(Left);
    teleported.Save("dvidslice_hint_teleported");
    const auto isRed = [](glm::ivec4 p) { return p.r > 150 && p.g < 60 && p.b < 60; };
    const auto isText = [](glm::ivec4 p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    EXPECT_GT(here.Count(isText), 20);
    EXPECT_GT(teleported.Count(isText), 20);
    // The two pictures need not match exactly; the count of red pixels may differ by up to 9.
    EXPECT_LT(std::abs(here.Count(isRed) - teleported.Count(isRed)), 10);
}

TEST_F(DVIDSliceTest, TheMenuFitsItsTexts)
{
    Start();
    m_headset.eyeSize = glm::ivec2(900);
    Tap(Right, Button::Menu);
    Step(60);
    RunFrames();
    ExpectViewFits(DisplayView::ToolMenu, "dvidslice-menu");
}
