/*
 * Cuts volumes with the cut plane tool through scripted hands and checks the planes kept by the
 * volume's octree, the pictures rendered with them and the menus. CutPlaneTest takes the tool in
 * the right hand and recomputes the expected plane from the controller's pose, so the tool is
 * compared with a second calculation. RemoteCutPlane adds another user, for the blade that is seen
 * and the values that are sent. Settings such as the slab width belong to the whole application
 * and are mostly written before the tool is taken; a cut is made by pressing and releasing the
 * trigger.
 */
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "menustates/menustatemachine.h"
#include "projectfileio/project.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "statesync/worldstate.h"
#include "support/application/sessiontest.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/pythonpeer.h"
#include "toolchain/tool.h"
#include "toolchain/tools/cutplane/cutplane.h"
#include "toolchain/tools/cutplane/cutplanetoolmenuhandler.h"
#include "toolchain/tools/cutplane/cutplanetoolscene.h"
#include "toolchain/tooltest.h"
#include "virtualdisplay/displayviews.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrstrings.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/component_wise.hpp>

namespace
{
using Radial = RadialMenuComponent;

constexpr glm::vec3 k_centre(0, 0, 1.2f);
// Hand movements that choose an item of the radial menu: +z is Up, -z is Down, -x is Left and +x
// is Right. They have to agree with the places whose labels the tests read.
constexpr glm::vec3 k_towardsNext(0, 0, 1), k_towardsReset(-1, 0, 0);
constexpr glm::vec3 k_towardsPatch(0, 0, -1), k_towardsSlabs(1, 0, 0);

// A plane of four zeros marks an unused place in the octree's list. The list's size is therefore
// not the number of cuts, and tests count or filter with this first.
bool IsUsed(const glm::vec4& plane) { return plane != glm::vec4(0); }

testing::AssertionResult IsPlane(glm::vec4 actual, glm::vec4 expected, float tolerance)
{
    // Compares the four numbers one by one, so the side that the plane faces counts: (1, 0, 0, -2)
    // and (-1, 0, 0, 2) are the same plane in space but not equal here. NaN fails, because no
    // comparison with it holds.
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec4(tolerance))))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
                                       << ") is not (" << expected.x << ", " << expected.y << ", " << expected.z << ", "
                                       << expected.w << ")";
}

class CutPlaneTest : public ToolTest
{
protected:
    void Start(VRSelector::State device = VRSelector::OpenVR, const TestVolume& volume = {})
    {
        // Tests that need a certain angle, snapping or slab width write the setting before they
        // call this, so the tool has it from its first step.
        Open(volume);
        EnterVR(device);
        GetCore().GetMenuStateMachine()->SelectTool(true, "CutplaneTool");
        Step();
        ASSERT_TRUE(Tools().GetHeldTool(true)->GetComponent<CutPlane>());
    }

    Tool& Hand() { return *Tools().GetHeldTool(true); }
    // Returned by value, so a list that was fetched earlier doesn't follow later cuts. Tests use
    // that to compare the state before and after.
    std::vector<glm::vec4> Planes() { return Volume().GetOctree()->GetCutPlaneList(); }
    int UsedPlanes()
    {
        const std::vector<glm::vec4> planes = Planes();
        return int(std::count_if(planes.begin(), planes.end(), IsUsed));
    }

    void CutAt(glm::vec3 tip)
    {
        // Changes the current plane. Two calls in a row therefore move one cut; a second cut needs
        // "Next Cutplane" between them.
        MoveProbe(Right, tip);
        Press(Right, Button::Trigger);
        Release(Right, Button::Trigger);
    }

    /// The plane that the hand holds now, in the volume, worked out from its controller step by step: the tip 7 cm
    /// ahead, the controller's -y turned about its x axis by the angle, into the world and then into the volume.
    glm::vec4 HandWorkedPlane(float degrees, bool snap, bool storedPose)
    {
        const Controller& controller = *Hand().GetController();
        // The pose comes from one of two sources: the controller's stored transform, as the test
        // expects for Oculus, or the pointer's, for OpenVR. Axes and position must come from the
        // same one.
        const glm::mat3 axes =
            storedPose ? glm::mat3(controller.transform) : glm::mat3(controller.GetPointerTransform());
        const glm::vec3 position = storedPose ? controller.position : controller.GetPointerPosition();
        const float angle = glm::radians(degrees);
        // The y axis turned about x: at 0 degrees this is the controller's y, at 90 degrees its z.
        // The plane faces the opposite way, hence the minus sign where the direction is taken into
        // the world.
        const glm::vec3 turnedY = axes * glm::vec3(0, std::cos(angle), std::sin(angle));

        const ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
        const glm::vec3 point = world.TransformPoint(position - 0.07f * axes[2]);
        // Reducing the matrix to 3 by 3 drops the translation, which must move the point above but
        // not a direction.
        const glm::vec3 direction = glm::mat3(world.TransformMatrix(glm::mat4(1))) * -turnedY;

        const ITransformation& placement = *Volume().GetTransformation();
        // The direction enters the volume with w = 0, again without translation, and is then
        // multiplied by the correction. The point below takes the corrected inverse instead. A
        // normal and a point don't transform alike when the axes are scaled differently, so the
        // two ways can't be swapped.
        glm::vec3 normal = glm::normalize(glm::vec3(placement.GetInverseTransform() * glm::vec4(direction, 0)) *
                                          placement.GetCorrection());
        if (snap)
        {
            const glm::vec3 size = glm::abs(normal);
            // Picks the axis with the largest share, and on a tie x before y before z. The sign
            // has to be read before the normal is cleared: (0.1, -0.9, 0.4) gives axis 1 and sign
            // -1, and so (0, -1, 0).
            const int axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
            const float sign = normal[axis] > 0 ? 1.0f : -1.0f;
            normal = glm::vec3(0);
            normal[axis] = sign;
        }
        const glm::vec3 local(placement.GetInverseCorrectedTransform() * glm::vec4(point, 1));
        // The fourth number makes the plane pass through the tip: dot(normal, p) + w must be 0
        // there. With normal (0, -1, 0) and the tip at (2, 3, 4) the dot product is -3, so w is 3.
        return {normal, -glm::dot(normal, local)};
    }
};

// One pose and its settings. The angle is in degrees and is written to the setting as well as
// passed to HandWorkedPlane(), so both calculations start from the same values.
struct HeldPlane
{
    const char* name;
    VRSelector::State device;
    float angleOffset;
    bool snap;
    glm::vec3 pointing; ///< In the world, from the tip.
};

class CutPlaneHeldTest : public CutPlaneTest, public testing::WithParamInterface<HeldPlane>
{
};

// The snapped case leans about 40 degrees away from y, close to the 45 at which another axis would
// be nearer. A plane that wasn't snapped would differ clearly from the expected one there.
const HeldPlane k_heldPlanes[] = {
    {"Wand", VRSelector::OpenVR, 0, false, {0, 1, 0}},
    {"WandTurnedBy30Degrees", VRSelector::OpenVR, 30, false, {0.3f, 1, 0.2f}},
    {"WandSnappedToAnAxis", VRSelector::OpenVR, 0, true, {0, 1, 0.84f}},
    {"Touch", VRSelector::Oculus, 0, false, {0.2f, 1, -0.3f}},
    {"TouchTurnedBy30Degrees", VRSelector::Oculus, 30, false, {0, 1, 0}},
};
} // namespace

// The names become part of the test names, so they have to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Poses, CutPlaneHeldTest, testing::ValuesIn(k_heldPlanes),
                         [](const testing::TestParamInfo<HeldPlane>& info) { return info.param.name; });

TEST_P(CutPlaneHeldTest, ATriggerPressAndReleaseLeaveTheHandsPlaneInTheVolume)
{
    const HeldPlane& held = GetParam();
    ConfigManager::SetFloatVariable("cutplaneAngleOffset", held.angleOffset);
    ConfigManager::SetBoolVariable("snapToAxis", held.snap);
    Start(held.device);
    // The hand is placed away from the centre in all three directions, so a mistake in the plane's
    // distance can't hide behind a zero.
    MoveProbe(Right, k_centre + glm::vec3(0.05f, -0.1f, 0.08f));
    PointAt(Right, GetProbe(Right) + held.pointing);
    Press(Right, Button::Trigger);
    // Worked out while the trigger is down, from the pose that the cut is made with. After the
    // release the hand moves on and the same call would describe another plane.
    const glm::vec4 expected = HandWorkedPlane(held.angleOffset, held.snap, held.device == VRSelector::Oculus);
    Release(Right, Button::Trigger);

    const int index = Volume().GetOctree()->GetCutplaneIndex();
    EXPECT_TRUE(IsPlane(Planes()[index], expected, 1e-4f));
    EXPECT_EQ(UsedPlanes(), 1);
    if (held.snap)
    {
        EXPECT_EQ(glm::length(glm::vec3(expected)), 1.0f);
    }

    // Once let go, the cut stays where it was.
    MoveProbe(Right, k_centre + glm::vec3(-0.2f, 0.1f, -0.1f));
    Step(3);
    EXPECT_TRUE(IsPlane(Planes()[index], expected, 1e-4f));

    // As the volume's menu stores it, read back without the library.
    Volume().SaveCutPlanes();
    // Seven significant digits carry nearly the full precision of a float. The reference gets them
    // together with the project's folder, reads the stored cut itself and reports agreement by
    // exit status 0.
    const std::string plane = ZR::Format("%.7g,%.7g,%.7g,%.7g", expected.x, expected.y, expected.z, expected.w);
    const fs::path folder = Volume().GetPathToProjectFile().parent_path();
    EXPECT_EQ(std::system((REFERENCE_COMMAND " " + folder.string() + " " + plane).c_str()), 0);
}

TEST_F(CutPlaneTest, NextCutplaneKeepsTheFirstCutAndBothSurviveAReopen)
{
    Start();
    CutAt(k_centre + glm::vec3(0, 0, 0.1f));
    const int firstIndex = Volume().GetOctree()->GetCutplaneIndex();
    const glm::vec4 first = Planes()[firstIndex];
    ChooseRadial(k_towardsNext);
    EXPECT_EQ(Hand().GetComponent<Radial>()->GetLabel(Radial::Up), "Next Cutplane");
    CutAt(k_centre + glm::vec3(0, 0, -0.15f));
    ASSERT_EQ(UsedPlanes(), 2);
    EXPECT_NE(Volume().GetOctree()->GetCutplaneIndex(), firstIndex);
    // Compared exactly, not within a tolerance: the first cut must not have been touched at all.
    EXPECT_EQ(Planes()[firstIndex], first);

    // The next press moves the second cut, not the first.
    CutAt(k_centre + glm::vec3(0, 0, -0.2f));
    EXPECT_EQ(UsedPlanes(), 2);
    std::vector<glm::vec4> moved = Planes();

    // As the volume's menu saves them: the cuts in use, in order.
    Volume().SaveCutPlanes();
    Reopen();
    std::vector<glm::vec4> reopened = Planes();
    // Unused places are dropped from both lists, because saving keeps only the cuts in use and
    // their places after reopening may differ. The order remains, so the cuts can be compared one
    // by one.
    for (std::vector<glm::vec4>* planes : {&moved, &reopened})
        std::erase_if(*planes, [](const glm::vec4& plane) { return !IsUsed(plane); });
    ASSERT_EQ(reopened.size(), 2u);
    for (size_t i = 0; i < moved.size(); ++i)
        EXPECT_TRUE(IsPlane(reopened[i], moved[i], 1e-5f)) << i;
}

TEST_F(CutPlaneTest, TheRadialSwitchesFlipTheHandsPatchAndSlabsAndOfferTheOppositeNext)
{
    Start();
    const Radial& radial = *Hand().GetComponent<Radial>();
    // The starting values are read instead of assumed, and each check is made against their
    // opposite, so the test holds whatever the defaults are.
    const bool patch = ConfigManager::GetBoolVariable("showPatchR");
    const bool slabs = ConfigManager::GetBoolVariable("useSlabClippingR");
    const bool otherHandsPatch = ConfigManager::GetBoolVariable("showPatchL");
    // A label names what choosing the item will do, not the present state: with the patch shown it
    // reads "Hide Raw Data Patch".
    const auto patchLabel = [](bool shown) { return shown ? "Hide Raw Data Patch" : "Show Raw Data Patch"; };
    const auto slabsLabel = [](bool on) { return on ? "Use Plane Cuts" : "Use Slab Clipping"; };
    EXPECT_EQ(radial.GetLabel(Radial::Down), patchLabel(patch));
    EXPECT_EQ(radial.GetLabel(Radial::Right), slabsLabel(slabs));

    ChooseRadial(k_towardsPatch);
    EXPECT_EQ(ConfigManager::GetBoolVariable("showPatchR"), !patch);
    EXPECT_EQ(radial.GetLabel(Radial::Down), patchLabel(!patch));
    ChooseRadial(k_towardsSlabs);
    EXPECT_EQ(ConfigManager::GetBoolVariable("useSlabClippingR"), !slabs);
    EXPECT_EQ(radial.GetLabel(Radial::Right), slabsLabel(!slabs));
    // Choosing the patch a second time proves that it is a switch and not a one-way setting. The
    // left hand's setting is compared at the end because the two hands keep theirs separately.
    ChooseRadial(k_towardsPatch);
    EXPECT_EQ(ConfigManager::GetBoolVariable("showPatchR"), patch);
    EXPECT_EQ(radial.GetLabel(Radial::Down), patchLabel(patch));
    EXPECT_EQ(ConfigManager::GetBoolVariable("showPatchL"), otherHandsPatch);
}

TEST_F(CutPlaneTest, ResetCutsRemovesEveryCut)
{
    Start();
    CutAt(k_centre);
    ChooseRadial(k_towardsNext);
    CutAt(k_centre + glm::vec3(0, 0, 0.1f));
    ASSERT_EQ(UsedPlanes(), 2);
    ChooseRadial(k_towardsReset);
    EXPECT_EQ(UsedPlanes(), 0);
    // Nothing was cleared from the list of pulses before, so this shows only that the hand has
    // felt something by now, not which action caused it.
    EXPECT_FALSE(m_headset.hands[Right].pulses.empty());
}

TEST_F(CutPlaneTest, TheCutHidesEveryVoxelBeyondThePlane)
{
    // Each voxel has the full value, so a dark pixel inside the volume's outline can only come
    // from the cut.
    Start(VRSelector::OpenVR, {.voxels = [](glm::ivec3, int) { return glm::vec4(1); }});
    HideSurroundings();
    const Picture whole = RenderComplete();

    // A plane through the middle of the volume, facing the world's -x: the half towards -x stays.
    MoveProbe(Right, k_centre);
    const Controller& controller = *Hand().GetController();
    // The columns are the pointer's x, y and z axes in the world. Its y is the world's +x, so the
    // plane, which faces the pointer's -y, faces the world's -x; its z is -y, so it points along
    // +y.
    const glm::mat3 wanted(glm::vec3(0, 0, -1), glm::vec3(1, 0, 0), glm::vec3(0, -1, 0));
    // The headset script sets the hand's orientation, but the pointer is what must be aligned. The
    // fixed turn between them is measured here and undone below, so that hand times turn gives the
    // wanted axes.
    const glm::mat3 handToPointer =
        glm::inverse(m_headset.hands[Right].orientation) * glm::mat3(controller.GetPointerTransform());
    m_headset.hands[Right].orientation = wanted * glm::inverse(handToPointer);
    Step(2);
    // Turning the hand has swung the tip away from the centre, so it is put back there before the
    // cut.
    MoveProbe(Right, k_centre);
    Press(Right, Button::Trigger);
    const glm::vec4 plane = HandWorkedPlane(0, false, false);
    Release(Right, Button::Trigger);
    ASSERT_TRUE(IsPlane(Planes()[Volume().GetOctree()->GetCutplaneIndex()], plane, 1e-4f));
    // Guards the rest of the test: counting pixels left and right of an upright line makes sense
    // only if the plane's normal lies along x.
    ASSERT_NEAR(std::abs(glm::normalize(glm::vec3(plane)).x), 1.0f, 1e-3f);
    // The hand and its blade out of the picture.
    MoveProbe(Right, GetHead() + glm::vec3(0, -1, 0));

    const Picture cut = RenderComplete();
    cut.Save("cutplane_cut");
    // The plane is seen edge on, from the camera above the volume's middle: the line where it shows.
    const float half = 16;
    int line = 0;
    for (const glm::vec3 corner : {glm::vec3(0, -half, -half), glm::vec3(0, half, half), glm::vec3(0, -half, half)})
    {
        // Drops a corner onto the plane along its normal, which works because the normal has
        // length 1. For the plane (1, 0, 0, -2) and the corner (0, 16, 16) the distance is -2, and
        // the result is (2, 16, 16).
        const glm::vec3 onPlane = corner - (glm::dot(glm::vec3(plane), corner) + plane.w) * glm::vec3(plane);
        // Perspective moves the edge a little at different depths. The largest x is taken, so that
        // what is counted as beyond the line is beyond the plane at each of these corners.
        line = std::max(line, PixelOf(onPlane, cut).x);
    }
    int litBeyond = 0, litBefore = 0, litWhole = 0;
    for (int y = 0; y < cut.size.y; ++y)
        for (int x = 0; x < cut.size.x; ++x)
        {
            const bool lit = glm::compMax(glm::ivec3(cut.At(x, y))) > 20;
            // Two pixels on either side of the line are left out, since the edge may cover a pixel
            // only partly. The uncut picture is counted over the same area, because zero lit
            // pixels would mean nothing if that half had been dark from the start.
            litBeyond += lit && x > line + 2;
            litBefore += lit && x < line - 2;
            litWhole += glm::compMax(glm::ivec3(whole.At(x, y))) > 20 && x > line + 2;
        }
    EXPECT_EQ(litBeyond, 0);
    EXPECT_GT(litBefore, 500);
    EXPECT_GT(litWhole, 500) << "the half that the cut hides was there before";
}

TEST_F(CutPlaneTest, ASlabShowsAsABandAsWideAsItsProjection)
{
    // 64 voxels of 0.02 along each edge: a slab 0.1 wide is five voxels.
    ConfigManager::SetBoolVariable("useSlabClippingR", true);
    ConfigManager::SetFloatVariable("slabWidthR", 0.1f);
    Start(VRSelector::OpenVR, {.voxels = [](glm::ivec3, int) { return glm::vec4(1); },
                               .size = glm::ivec3(64),
                               .voxelSize = glm::vec3(0.02f)});
    HideSurroundings();

    // The slab's faces look along the world's x, through the middle of the volume.
    MoveProbe(Right, k_centre);
    const Controller& controller = *Hand().GetController();
    const glm::mat3 wanted(glm::vec3(0, 0, -1), glm::vec3(1, 0, 0), glm::vec3(0, -1, 0));
    const glm::mat3 handToPointer =
        glm::inverse(m_headset.hands[Right].orientation) * glm::mat3(controller.GetPointerTransform());
    m_headset.hands[Right].orientation = wanted * glm::inverse(handToPointer);
    Step(2);
    // In front of the volume, so that the trigger cuts rather than takes hold of it.
    MoveProbe(Right, k_centre - glm::vec3(0, 0.7f, 0));
    Press(Right, Button::Trigger);
    Release(Right, Button::Trigger);
    std::vector<glm::vec4> faces = Planes();
    // A slab takes two planes of the list, one for each face. The other places are unused and are
    // removed so that the faces can be addressed as 0 and 1.
    std::erase_if(faces, [](const glm::vec4& plane) { return !IsUsed(plane); });
    ASSERT_EQ(faces.size(), 2u);
    // The two faces look opposite ways, so their fourth numbers add up to the width: (1, 0, 0,
    // 0.05) and (-1, 0, 0, 0.05) are 0.1 apart. Dividing by the normal's length allows for normals
    // that aren't of length 1.
    EXPECT_NEAR(std::abs(faces[0].w + faces[1].w) / glm::length(glm::vec3(faces[0])), 0.1f, 1e-4f) << "apart";
    MoveProbe(Right, GetHead() + glm::vec3(0, -1, 0));

    const Picture band = RenderComplete();
    band.Save("cutplane_slab");
    // Where the two faces show at the middle height, from the front of the volume to its back.
    const float half = 0.64f;
    const int row = PixelOf(glm::vec3(0), band).y;
    // Starts as an empty range with the ends swapped, so the first face sets both of them.
    int low = band.size.x, high = 0;
    for (const glm::vec4& face : faces)
        for (const float depth : {-half, half})
        {
            const glm::vec3 normal = glm::normalize(glm::vec3(face));
            const glm::vec3 through(0, depth, 0);
            // Steps from the volume's middle line onto the face. For the face (1, 0, 0, -0.05) at
            // depth 0.64 the signed distance is -0.05, which leads to (0.05, 0.64, 0). The nearer
            // end of a face shows further from the middle, so both depths are needed to find the
            // band's full width.
            const float distance = (glm::dot(glm::vec3(face), through) + face.w) / glm::length(glm::vec3(face));
            const int x = PixelOf(through - distance * normal, band).x;
            low = std::min(low, x), high = std::max(high, x);
        }
    int lit = 0;
    for (int x = 0; x < band.size.x; ++x)
        lit += glm::compMax(glm::ivec3(band.At(x, row))) > 20;
    EXPECT_GT(high - low, 4) << "a band, not a line";
    // Compares the lit pixels of one row with the projected width, two pixels more or less. The
    // check before it makes sure that the band is wider than that tolerance.
    EXPECT_NEAR(lit, high - low, 2);
}

// A fixture of its own, so that the plain tests of CutPlaneTest run once and only the dial, whose
// input differs by device, runs for each runtime.
class CutPlaneRuntimeTest : public CutPlaneTest, public testing::WithParamInterface<VRSelector::State>
{
};

INSTANTIATE_TEST_SUITE_P(Runtimes, CutPlaneRuntimeTest, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

TEST_P(CutPlaneRuntimeTest, EachDialDetentNarrowsOrWidensTheSlabByAHundredth)
{
    ConfigManager::SetBoolVariable("useSlabClippingR", true);
    // A width of 0.25 leaves 0.23 below it and 0.19 above it within the limits given below, so the
    // dial has room to turn both ways.
    ConfigManager::SetFloatVariable("slabWidthR", 0.25f);
    // Slabs from 0.02 to 0.44 wide.
    Start(GetParam(), {.size = glm::ivec3(64), .voxelSize = glm::vec3(0.02f)});
    MoveProbe(Right, k_centre + glm::vec3(0, -0.6f, 0));

    // The thumb circles half a turn one way, then back; each frame whose detent changed changes the width by a
    // hundredth.
    const CutPlaneToolScene& scene = *Hand().GetComponent<CutPlaneToolScene>();
    const auto circle = [&](float direction) {
        int steps = 0;
        float sign = 0;
        for (int step = 0; step <= 25; ++step)
        {
            // 25 steps of a fiftieth of a circle make half a turn, 7.2 degrees at a time. The
            // stick is held at 0.9 of its reach throughout, so only its angle changes.
            const float angle = direction * float(step) * glm::two_pi<float>() / 50.0f;
            const float before = ConfigManager::GetFloatVariable("slabWidthR");
            MoveStick(Right, 0.9f * glm::vec2(std::cos(angle), std::sin(angle)));
            const float change = ConfigManager::GetFloatVariable("slabWidthR") - before;
            // Several steps may fall into the same detent, and those are passed over. The first
            // change sets the sign, and the later ones must have the same sign and a size of 0.01:
            // from 0.25 to 0.24, then 0.23, or the other way.
            if (scene.GetDialDetent() == scene.GetPreviousDialDetent())
                continue;
            ++steps;
            sign = sign != 0 ? sign : change > 0 ? 1.0f : -1.0f;
            EXPECT_NEAR(change, sign * 0.01f, 1e-5f) << step;
        }
        MoveStick(Right, glm::vec2(0));
        EXPECT_GE(steps, 4);
        return sign;
    };
    // C++ doesn't fix which of the two calls runs first. That does no harm, because circle() lets
    // the stick go at its end and only the opposite signs are compared.
    EXPECT_EQ(circle(1), -circle(-1));

    Press(Right, Button::Trigger);
    Release(Right, Button::Trigger);
    EXPECT_EQ(UsedPlanes(), 2) << "a slab is two planes";
}

TEST_F(CutPlaneTest, TheMenuListsTheCutsAndAHeldDeleteRemovesOne)
{
    // Larger eye pictures than in the other tests, set before Start() enters VR, because the
    // menu's widgets are aimed at and their texts measured.
    m_headset.eyeSize = glm::ivec2(900);
    Start();
    CutAt(k_centre + glm::vec3(0, 0, 0.1f));
    ChooseRadial(k_towardsNext);
    CutAt(k_centre);
    ChooseRadial(k_towardsNext);
    CutAt(k_centre - glm::vec3(0, 0, 0.1f));
    ASSERT_EQ(UsedPlanes(), 3);
    const int current = Volume().GetOctree()->GetCutplaneIndex();

    Tap(Right, Button::Menu);
    // The menu gets time to open and is drawn once before the tab is clicked. After the click it
    // is drawn again, so that the rows of the new tab have their places before they are looked up.
    Step(60);
    RunFrames();
    SeeWith(Right);
    MoveProbe(Right, GetHead() + glm::vec3(0.15f, 0.3f, -0.25f));
    ClickWidget(Right, DisplayView::ToolMenu, "cutsTab");
    RunFrames();
    SeeWith(Right);
    for (int index = 0; index < 3; ++index)
    {
        const GUIActor* item = FindWidget(DisplayView::ToolMenu, "item_root_" + std::to_string(index));
        ASSERT_TRUE(item) << index;
        // Rows are stacked by their index, 90 apart: the third one starts at 180.
        EXPECT_EQ(item->FindParameter(GUIAnchorKind::Top)->value, 90.0f * float(index));
    }
    ExpectViewFits(DisplayView::ToolMenu, "cutplane-cuts");

    // Held for just under a second nothing happens; past it the cut goes, and the current one falls back to 0.
    const auto hold = [&](const std::string& name, int hundredths) {
        // The hand stays where it is and only turns to the widget. The press and the release take
        // a step of zero seconds each, so the time held is just the hundredths: 95 is 0.95 s and
        // 110 is 1.1 s.
        PointAtWidget(Right, DisplayView::ToolMenu, name);
        m_headset.hands[Right].pressed[Button::Trigger] = true;
        m_headset.hands[Right].trigger = 1;
        Step(1, 0);
        Step(hundredths, 0.01f);
        m_headset.hands[Right].pressed[Button::Trigger] = false;
        m_headset.hands[Right].trigger = 0;
        Step(1, 0);
    };
    const std::string deleteCurrent = "item_root_" + std::to_string(current);
    hold(deleteCurrent + "/delete_item", 95);
    EXPECT_EQ(UsedPlanes(), 3);
    hold(deleteCurrent + "/delete_item", 110);
    EXPECT_EQ(UsedPlanes(), 2);
    // The deleted cut leaves its place empty and the others don't move up, so an index keeps
    // meaning the same cut. The current index can't stay on an empty place and goes to 0.
    EXPECT_FALSE(IsUsed(Planes()[current]));
    EXPECT_EQ(Volume().GetOctree()->GetCutplaneIndex(), 0);
    RunFrames();
    EXPECT_FALSE(FindWidget(DisplayView::ToolMenu, deleteCurrent));

    // An item whose argument is not a number, as a damaged layout would name it, deletes nothing however long held.
    std::string kept;
    // Finds a row that is still there, since which one was deleted depends on the current index
    // above.
    for (int index = 0; index < 3 && kept.empty(); ++index)
        if (FindWidget(DisplayView::ToolMenu, "item_root_" + std::to_string(index)))
            kept = "item_root_" + std::to_string(index) + "/delete_item";
    ASSERT_FALSE(kept.empty());
    for (const char* argument : {"x", "1x", "-1"})
    {
        RunFrames(); // A click on the item rebuilds the list.
        // The argument is written anew in each round, because the rebuilt row has its proper one
        // again. Each hold lasts 1.5 s, well past the time that deleted a cut before, so only the
        // argument can be what prevents it.
        FindWidget(DisplayView::ToolMenu, kept)->SetArgument(argument);
        hold(kept, 150);
        EXPECT_EQ(UsedPlanes(), 2) << argument;
    }
}

TEST_F(CutPlaneTest, TheMenuAndTheRadialMenuFitTheirTexts)
{
    m_headset.eyeSize = glm::ivec2(900);
    Start();
    ExpectMenuAndRadialFit("cutplane");
}

TEST_F(CutPlaneTest, AVolumeInMicrometresShowsTheSlabWidthsUnitAsItIsStored)
{
    m_headset.eyeSize = glm::ivec2(900);
    const fs::path file = TestVolume{}.Write();
    // The unit is written to the project's file before the application opens it, so it arrives by
    // the normal way of loading. The two escapes are the UTF-8 bytes of the Greek letter mu; the m
    // after them is no hexadecimal digit and so ends the escape.
    ProjectIO::OpenProject(file).SetVoxelUnit("\xCE\xBCm");
    Open(file);
    EnterVR();
    GetCore().GetMenuStateMachine()->SelectTool(true, "CutplaneTool");
    Step();
    ExpectMenuAndRadialFit("cutplane-micrometres");
    // The cast to a reference throws if the widget is not a label, which fails the test instead of
    // reading a wrong type.
    const auto& value = dynamic_cast<const Label&>(*FindWidget(DisplayView::ToolMenu, "slab_width_value"));
    EXPECT_THAT(value.text, testing::EndsWith(" \xCE\xBCm"));
}

TEST_F(CutPlaneTest, AQuickGripClickSwitchesBetweenTheTransformAndTheCutPlaneTools)
{
    Open();
    EnterVR();
    Step();
    ASSERT_EQ(Tools().GetHeldTool(true)->GetName(), "transformTool");
    // Pulses from entering VR are cleared, so the check after the first click sees only what came
    // since.
    m_headset.hands[Right].pulses.clear();
    Tap(Right, Button::Secondary);
    Step();
    EXPECT_EQ(Tools().GetHeldTool(true)->GetName(), "CutplaneTool");
    EXPECT_FALSE(m_headset.hands[Right].pulses.empty());
    Tap(Right, Button::Secondary);
    Step();
    EXPECT_EQ(Tools().GetHeldTool(true)->GetName(), "transformTool");
}

namespace
{
class RemoteCutPlane : public WithPeer<ToolTest>
{
protected:
    void SetUp() override
    {
        m_headset.eyeSize = glm::ivec2(400);
        EnterVR();
        WithPeer::SetUp();
    }

    /// The peer holds the cut plane tool in its right hand, before the viewer, with its blade turned by `degrees`.
    Picture SeePeersBlade(float degrees)
    {
        // Waits until the viewer's own world state holds the angle, then runs two frames so that
        // the picture is drawn with it. EXPECT_TRUE is used because ASSERT_TRUE can't leave a
        // function that returns a value.
        m_peer.UpdateCutplaneAngleOffset(degrees);
        const int slot = m_peer.GetUserId();
        EXPECT_TRUE(Until([&] { return GetCore().GetWorldState()->Values().cutplaneAngleOffsets[slot] == degrees; }));
        RunFrames(2);
        return SeeWith(Left);
    }
};
} // namespace

TEST_F(RemoteCutPlane, APeersBladeShowsAtItsHandTurnedByItsAngle)
{
    // The peer's right hand is put where the viewer looks. The pictures that follow are taken from
    // the same place, so their differences come from the blade alone.
    const glm::vec3 hand = GetHead() + glm::vec3(0.05f, 0.45f, -0.15f);
    LookAt(hand);
    m_peer.UpdateHandleTransforms(glm::mat4(1), glm::translate(glm::mat4(1), hand));
    m_peer.UpdateToolNames("transformTool", "CutplaneTool");
    const auto& buffer = GetCore().GetWorldState()->m_buffer;
    ASSERT_TRUE(Until(
        [&] { return buffer.GetSlot(StateSync::Sections::SecondToolNames).at(m_peer.GetUserId()) == "CutplaneTool"; }));
    const Picture level = SeePeersBlade(0);
    level.Save("cutplane_remote_blade");
    const Picture turned = SeePeersBlade(60);
    turned.Save("cutplane_remote_blade_turned");
    // The picture without the blade is taken last, by giving the peer another tool. The wait is
    // needed as before: until the name arrives, the blade is still drawn.
    m_peer.UpdateToolNames("transformTool", "transformTool");
    ASSERT_TRUE(Until([&] {
        return buffer.GetSlot(StateSync::Sections::SecondToolNames).at(m_peer.GetUserId()) == "transformTool";
    }));
    RunFrames(2);
    const Picture without = SeeWith(Left);
    EXPECT_GT(level.CountDifferent(without, 20), 300) << "the blade";
    EXPECT_GT(turned.CountDifferent(level, 20), 300) << "turned by the peer's angle";
}

TEST_F(CutPlaneTest, TheRawDataPatchShowsTheSliceOfItsViewAndLeavesTheFramebuffersAsTheyWere)
{
    // Each voxel's value is its place, so that a slice from another view would show other values.
    Start(VRSelector::OpenVR,
          {.voxels = [](glm::ivec3 voxel, int) { return glm::vec4(float(voxel.x * 8 + voxel.y) / 255.0f, 0, 0, 1); }});
    RenderComplete();
    auto& scene = *Hand().GetComponent<CutPlaneToolScene>();
    const glm::vec3 centre(1.5f, -2, 3);
    // A turn about a slanting axis, so that no side of the patch runs along an axis of the volume
    // and a swapped or mirrored axis changes the values seen.
    const glm::mat4 orientation = glm::rotate(glm::mat4(1), 0.4f, glm::normalize(glm::vec3(1, 2, 0.5f)));
    const float size = 12;

    // Drawing and reading get two different frame buffers. Had both been bound to one, a restore
    // that mixed them up would go unnoticed.
    ZR::FrameBuffer callers, reading;
    callers.Create(8, 8, false, false, true, false);
    reading.Create(8, 8, false, false, true, false);
    callers.BindForDrawing();
    reading.BindForReading();
    scene.DrawRawDataPatch(Volume(), centre, orientation, size);
    GLint draw = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    EXPECT_EQ(GLuint(draw), callers.GetName());
    EXPECT_EQ(GLuint(read), reading.GetName());
    ZR::FrameBuffer::Unbind();

    // The same view worked out here: the square onto x and y, a slab of a hundredth of its side onto z.
    const glm::mat4 toWorld = Volume().GetTransformation()->GetCorrectedTransform();
    // Takes an offset in units of the patch's side into the world. Only the offset is turned, with
    // w = 0, and then scaled and added to the centre in the volume; the last matrix brings the sum
    // into the world.
    const auto world = [&](glm::vec3 offset) {
        return glm::vec3(toWorld * glm::vec4(centre + size * glm::vec3(orientation * glm::vec4(offset, 0)), 1));
    };
    const glm::vec3 middle = world(glm::vec3(0));
    // The columns are half the side along the patch's x, half along its -z, a hundredth along its
    // y, and the centre. With a side of 12 the half is 6 in the volume. The inverse therefore maps
    // the square's edges to -1 and 1.
    const glm::mat4 frame(glm::vec4(world({0.5f, 0, 0}) - middle, 0), glm::vec4(world({0, 0, -0.5f}) - middle, 0),
                          glm::vec4(world({0, 0.01f, 0}) - middle, 0), glm::vec4(middle, 1));
    ASSERT_TRUE(scene.GetPatchFrameBuffer());
    scene.GetPatchFrameBuffer()->BindForReading();
    // Copied into a Picture before RenderSlice() is called, so the second slice can't change the
    // first result even if it were drawn into the same buffer.
    const Picture patch = Picture::Read({512, 512});
    ZR::FrameBuffer* slice = Volume().GetOctree()->RenderSlice(glm::inverse(frame), glm::mat4(1), false);
    ASSERT_TRUE(slice);
    slice->BindForReading();
    const Picture expected = Picture::Read({512, 512});
    ZR::FrameBuffer::Unbind();
    patch.Save("cutplane_patch");
    // Two empty pictures would agree as well, so the expected one must first show part of the
    // volume.
    EXPECT_GT(expected.CountLit(), 1000) << "the slice crosses the volume";
    EXPECT_EQ(patch.CountDifferent(expected, 1), 0);
}

TEST_F(RemoteCutPlane, AnotherImplementationSeesTheAngleRoundedAndTenZeroPlanesAfterAReset)
{
    Open();
    GetCore().GetMenuStateMachine()->SelectTool(true, "CutplaneTool");
    Step();
    Tool& hand = *Tools().GetHeldTool(true);
    auto& handler = *hand.GetComponent<CutPlaneToolMenuHandler>();
    // The menu is opened directly through the handler and kept alive by this pointer until
    // CloseMenu() at the end. The action posted next needs it to be open.
    const std::unique_ptr<GUIActor> menu = handler.OpenMenu();
    ASSERT_TRUE(menu);
    // 30.4 is sent on as the whole number 30, which is the value that the other implementation has
    // to find below.
    GetCore().GetEventManager()->Post(ZR::BasicEvents::GUIAction{.action = "cutplane_angle_offset", .value0 = 30.4f},
                                      ZR::EVENT_GROUP_RIGHT_HAND);
    MoveProbe(Right, {0, 0, 1.2f});
    Press(Right, Button::Trigger);
    Release(Right, Button::Trigger);
    // The cut must have reached the peer before it is reset. Otherwise the zero planes could be
    // the state from before the cut.
    ASSERT_TRUE(Until([&] { return m_peerWorld.Values().cutplanes[0] != glm::vec4(0); }));

    using Values = StateSync::WorldValues;
    const int port = ConfigManager::GetIntVariable("serverUDP");
    // The angles are stored one after another by user id, so user 2 would find its own 8 bytes
    // after the start of the array.
    const size_t ownAngle = offsetof(Values, cutplaneAngleOffsets) + sizeof(float) * Own().GetUserId();
    // Keeps both sides of the session running while the external process waits. Without the peer's
    // update its connection would stand still.
    const auto step = [&] {
        Step();
        m_peer.Update(k_frameSeconds);
    };
    PythonPeer angle(port, {PythonPeer::FieldOf(ownAngle, 30.0f)});
    EXPECT_TRUE(angle.Finish(step)) << angle.GetOutput();

    const std::array<glm::vec4, 10> none{};
    // The expected value is the whole array of ten planes, 160 bytes of zeros, so one plane left
    // over fails. The process is created before the cuts are reset and is then given time to
    // finish.
    PythonPeer reset(port, {PythonPeer::FieldOf(offsetof(Values, cutplanes), none)});
    hand.GetComponent<CutPlane>()->ResetCuts();
    EXPECT_TRUE(reset.Finish(step)) << reset.GetOutput();
    handler.CloseMenu();
}
