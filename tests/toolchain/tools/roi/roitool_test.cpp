/*
 * Drives the region tool through a scripted headset: hands move, buttons go down and up, frames
 * are stepped, and the tests then read the region, the mask's voxels, the menus or the stored
 * files. The base fixture opens a volume and puts the tool in a hand; its helpers draw a box,
 * choose from the radial menu and paint strokes, and derived fixtures add surfaces, a second user
 * and segmentation. Order matters: a region is drawn, then locked, then painted, and renders and
 * background tasks have to finish before their results are read.
 */
#include "common/colors.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/meshset/surfacemesh.h"
#include "foundation/records/maskstroke.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "handheld/confirmationprompt.h"
#include "menustates/menustatemachine.h"
#include "projectfileio/masks/maskfile.h"
#include "projectfileio/project.h"
#include "projects/transformation/itransformation.h"
#include "statesync/statebuffer.h"
#include "statesync/worldstate.h"
#include "support/application/sessiontest.h"
#include "support/graphics/textfit.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tool.h"
#include "toolchain/tools/roi/roitoollogic.h"
#include "toolchain/tools/roi/roitoolmenuhandler.h"
#include "toolchain/tools/roi/roitoolscene.h"
#include "toolchain/tools/roi/rules/roirules.h"
#include "toolchain/tooltest.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguiradiobutton.h"
#include "zrframework/zrgui/zrguisliders.h"

#include <glm/gtc/color_space.hpp>
#include <glm/gtx/norm.hpp>
#include <gmock/gmock.h>

#include <fstream>
#include <map>
#include <set>

using Radial = RadialMenuComponent;

namespace
{
/// The voxels of each label in the renderer's mask, as NumPy's bincount gives them.
std::map<uint16_t, size_t> CountLabels(DenseVoxelRenderer& renderer)
{
    // ReadMaskBack comes before each look at the mask raster in these tests, so that the counts
    // are of the renderer's present mask and not of an earlier read.
    renderer.ReadMaskBack();
    const Raster& mask = *renderer.GetMaskRaster();
    std::map<uint16_t, size_t> counts;
    for (int z = 0; z < mask.GetSize().z; ++z)
        for (int y = 0; y < mask.GetSize().y; ++y)
            for (int x = 0; x < mask.GetSize().x; ++x)
                ++counts[mask.Row<uint16_t>(y, z)[x]];
    // Label 0 is a voxel without a mask. Dropping it lets an empty map mean a blank mask, and lets
    // size() be the number of different masks painted.
    counts.erase(0);
    return counts;
}

/// The renderer's mask as its size in three 32-bit ints and then its labels, x fastest.
void WriteLabels(DenseVoxelRenderer& renderer, const fs::path& file)
{
    renderer.ReadMaskBack();
    const Raster& mask = *renderer.GetMaskRaster();
    std::ofstream out(file, std::ios::binary);
    const glm::ivec3 size = mask.GetSize();
    // The header is 12 bytes and a label takes 2, so a mask of 32 x 32 x 32 gives 12 + 65536 =
    // 65548 bytes. The stream closes on return, so a caller can hand the file to reference.py at
    // once.
    out.write(reinterpret_cast<const char*>(&size), sizeof size);
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            out.write(reinterpret_cast<const char*>(mask.Row<uint16_t>(y, z)), std::streamsize(size.x * 2));
}

/// A volume of 32 voxels of 0.5 x 1 x 2 each way, one unit wide at (0, 0, 1.2), with the region tool in the right hand.
class RoiTool : public ToolTest
{
protected:
    // The volume has to be open and the headset on before a tool is chosen. The ASSERT at the end
    // leaves just this helper, not the test that called it, so later steps that depend on a state
    // check it for themselves.
    void SetUpTool(VRSelector::State device = VRSelector::OpenVR)
    {
        Open({.voxelSize = {0.5f, 1, 2}});
        EnterVR(device);
        GetCore().GetMenuStateMachine()->SelectTool(true, "RoiTool");
        Step(2);
        ASSERT_EQ(Tools().GetRightToolName(), "RoiTool");
    }

    // Looked up on each call, so that a call after Reopen reaches the project that is current
    // then. After CloseProjects the current project is null, and neither this nor the two helpers
    // below may be called.
    ROIManager& Roi() { return *GetCore().GetCurrentProject()->GetROIManager(); }
    const ITransformation& Placement() { return *GetCore().GetCurrentProject()->GetTransformation(); }
    Radial& RadialMenu() { return *Tools().GetHeldTool(true)->GetComponent<Radial>(); }

    /// Presses the trigger at one tip position and lets go at the other.
    void DrawBox(glm::vec3 from, glm::vec3 to)
    {
        // The tip is in place before the trigger goes down, as the press fixes the first corner.
        // The halfway stop makes the drag two moves rather than one jump.
        MoveProbe(Right, from);
        Press(Right, Button::Trigger);
        MoveProbe(Right, 0.5f * (from + to));
        MoveProbe(Right, to);
        Release(Right, Button::Trigger);
        Step(2);
    }

    /// The tip moves this way from the centre of the radial menu to choose an item.
    static glm::vec3 Towards(int section)
    {
        // Indexed by the Radial constants, so the entries have to stand in their order, and the
        // section has to be 0 to 3.
        const glm::vec3 directions[] = {{0, 0, 0.1f}, {0, 0, -0.1f}, {-0.1f, 0, 0}, {0.1f, 0, 0}};
        return directions[section];
    }

    /// Chooses an item of the radial menu with the tip.
    void Choose(int section)
    {
        // The centre is read before the pad goes down, because the choice is the tip's offset from
        // there, and letting go is what chooses. The tip goes back afterwards, so that a following
        // Choose or press starts from the same place.
        const glm::vec3 centre = GetProbe(Right);
        Press(Right, Button::Touchpad);
        MoveProbe(Right, centre + Towards(section));
        Release(Right, Button::Touchpad);
        MoveProbe(Right, centre);
    }

    /// A region drawn around the volume and locked over a blank mask, ready to paint.
    void LockBlankRegion()
    {
        // Along z the box runs 0.6 to either side of the centre at 1.2, past a volume that is one
        // unit wide. Nothing here checks that the lock took place, so callers assert GetLocked()
        // before they go on.
        SetUpTool();
        ConfigManager::SetBoolVariable("maskBlank", true);
        DrawBox({-0.3f, -0.3f, 0.6f}, {0.3f, 0.3f, 1.8f});
        Choose(Radial::Right);
    }

    // GetDVR gives a weak pointer, and the shared pointer from lock() ends with this statement.
    // The reference lasts as long as something else keeps the renderer, and has to be taken anew
    // after Reopen.
    DenseVoxelRenderer& Renderer() { return *GetCore().GetCurrentProject()->GetDVR().lock(); }

    /// One trigger click at `tip`, with the render finished after the press and after the release.
    void Stroke(glm::vec3 tip)
    {
        // One click serves several edit modes: it paints a ball, and in Select, Merge or Delete it
        // acts on the mask at the tip. The second render lets the release take effect before a
        // test counts labels.
        MoveProbe(Right, tip);
        Press(Right, Button::Trigger);
        Step(2);
        RenderComplete({64, 64});
        Release(Right, Button::Trigger);
        Step(2);
        RenderComplete({64, 64});
    }

    /// Mask 4 painted at `k_first` and mask 6 at `k_second`, with a brush of step 10.
    void PaintTwoMasks()
    {
        // Step 10 is a radius of 0.04, at 4 mm a step. The two centres lie 0.06 apart in x and 0.2
        // in z, about 0.21 in all, which is more than both radii together (0.08). So the balls
        // share no voxel, and their counts can be compared and added. Mask 6 is the current one
        // afterwards.
        Tools().GetHeldTool(true)->GetComponent<RoiToolLogic>()->SetBrushSizeStep(10);
        GetCore().GetCurrentProject()->SetMaskID(4, false);
        Stroke(k_first);
        GetCore().GetCurrentProject()->SetMaskID(6, false);
        Stroke(k_second);
    }

    void OpenMenu()
    {
        // The menu button toggles, so this is for closed menus: with them open, the tap would put
        // them away. The tip first moves off the volume, and 60 frames, one second, give the menu
        // time to open.
        MoveProbe(Right, {0.2f, -1.1f, 1.2f});
        Tap(Right, Button::Menu);
        Step(60);
        RunFrames();
    }

    void PostMenuAction(const ZR::BasicEvents::GUIAction& event)
    {
        // The action goes straight to the right hand's event group, as if a widget had sent it, so
        // a test need not aim at one. The step lets the handler act before the test looks.
        GetCore().GetEventManager()->Post(event, ZR::EVENT_GROUP_RIGHT_HAND);
        Step();
    }

    /// The voxels of the label in the stored blocks of the mask octree.
    size_t LabelledInMaskFile(uint16_t label)
    {
        // No file, or no first block, counts as 0, which is the expected answer before anything is
        // saved.
        ProjectIO::MaskFile& masks = Volume().GetProjectFile().GetMaskFile();
        if (!masks.Exists() || !masks.HasBlock(0, 0))
            return 0;
        const Raster block = masks.ReadBlock(0, 0);
        const auto* first = block.Row<uint16_t>(0, 0);
        // GetDataSize is in bytes and a label takes two, so half of it is the number of voxels.
        // The block is scanned from its first row as one run.
        return size_t(std::count(first, first + block.GetDataSize() / 2, label));
    }

    /// Runs the checks of reference.py on the volume's folder.
    bool Reference(const std::string& command, const fs::path& file)
    {
        const fs::path folder = Volume().GetPathToProjectFile().parent_path();
        // An exit status of 0 is a pass. The script reads the folder from disk, so whatever it is
        // to check has to be saved before the call.
        return std::system((REFERENCE_COMMAND " " + command + " " + folder.string() + " " + file.string()).c_str()) ==
               0;
    }

    inline static const glm::vec3 k_first{-0.03f, 0, 1.1f};
    inline static const glm::vec3 k_second{0.03f, 0, 1.3f};
};

TEST_F(RoiTool, DrawsTheBoxBetweenTheTwoTipPositions)
{
    SetUpTool();
    const glm::vec3 from{-0.08f, -0.1f, 1.05f}, to{0.06f, 0.15f, 1.35f};
    DrawBox(from, to);
    // The region keeps its corners in the volume's coordinates, so both tip positions are mapped
    // first. The componentwise minimum and maximum then hold whichever tip is the lower one on an
    // axis.
    const glm::vec3 a = Placement().WorldToLocal(from), b = Placement().WorldToLocal(to);
    EXPECT_TRUE(Roi().GetIsRoiDrawn());
    EXPECT_TRUE(IsAt(Roi().GetMin(), glm::min(a, b), 1e-4f));
    EXPECT_TRUE(IsAt(Roi().GetMax(), glm::max(a, b), 1e-4f));

    // A drawn region is not drawn again: a press away from its handles changes nothing.
    DrawBox({0.3f, 0.3f, 1.5f}, {0.35f, 0.35f, 1.55f});
    EXPECT_TRUE(IsAt(Roi().GetMin(), glm::min(a, b), 1e-4f));
    EXPECT_TRUE(IsAt(Roi().GetMax(), glm::max(a, b), 1e-4f));
}

TEST_F(RoiTool, DragsTheCornerThatTheTipIsAt)
{
    SetUpTool();
    DrawBox({-0.08f, -0.1f, 1.05f}, {0.06f, 0.15f, 1.35f});
    const std::vector<glm::vec3> corners = Roi().GetRoiCorners();
    ASSERT_FALSE(corners.empty());
    const glm::vec3 corner = Placement().LocalToWorld(corners[0]);
    MoveProbe(Right, corner + glm::vec3(0.01f, 0, 0));
    Step();
    EXPECT_EQ(Roi().GetHighlightedCornerIndex(), 0);

    const glm::vec3 moved = corner - glm::vec3(0.02f);
    Press(Right, Button::Trigger);
    MoveProbe(Right, moved);
    Release(Right, Button::Trigger);
    Step();
    // The grab began 0.01 beside the corner, yet the corner ends at the tip itself. It does not
    // keep the offset, which would have left it 0.01 further along -x.
    EXPECT_TRUE(IsAt(Roi().GetMin(), Placement().WorldToLocal(moved), 1e-3f));

    // Out of reach nothing is marked.
    MoveProbe(Right, {0, -0.9f, 1.9f});
    Step();
    EXPECT_EQ(Roi().GetHighlightedCornerIndex(), -1);
    EXPECT_EQ(Roi().GetHighlightedEdgeIndex(), -1);
}

/// How many pixels are of about that colour, and bright enough to be no shadow.
int CountOfColour(const Picture& picture, glm::vec3 colour)
{
    // The brightness test comes first and guards the next one, since a black pixel has no
    // direction to normalise. A cosine above 0.97 admits colours within about 14 degrees of the
    // wanted one, whatever their brightness. The wanted colour must not be black either.
    return picture.Count([&](glm::ivec4 pixel) {
        const glm::vec3 seen(pixel);
        return std::max({seen.r, seen.g, seen.b}) > 60 &&
               glm::dot(glm::normalize(seen), glm::normalize(colour)) > 0.97f;
    });
}

TEST_F(RoiTool, TheMarkerOfTheNearestCornerTurnsFromBlueToGreenAsTheTipComesNear)
{
    m_headset.eyeSize = glm::ivec2(600);
    // The voxels are all zero, so that the data adds no colours of its own to the picture;
    // SetUpTool would open the usual volume.
    Open({.voxels = [](glm::ivec3, int) { return glm::vec4(0); }, .voxelSize = {0.5f, 1, 2}});
    EnterVR();
    GetCore().GetMenuStateMachine()->SelectTool(true, "RoiTool");
    Step(2);
    DrawBox({-0.08f, -0.1f, 1.05f}, {0.06f, 0.15f, 1.35f});
    // The corner nearest the viewer, lowest and leftmost, seen from close by; the hand points at the viewer, so that
    // it stays behind the tip.
    const glm::vec3 corner = Placement().LocalToWorld(Roi().GetMin());
    MoveHead(corner + glm::vec3(0.03f, -0.3f, 0.05f));
    LookAt(corner);
    m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({0, -1, 0});
    Step();
    // The two colours cannot be taken for each other: their cosine is about 0.17, far below the
    // 0.97 that CountOfColour asks for.
    const glm::vec3 far(85, 15, 184), grabbed(25, 235, 15);
    const struct
    {
        float distance;
        glm::vec3 shown, notShown;
    } cases[] = {{0.15f, far, grabbed}, {0.02f, grabbed, far}, {0.25f, {}, far}};
    // At 0.15 the marker is blue, at 0.02 green, and at 0.25 no blue one is left. The last row has
    // a zero colour for shown, which means that there is nothing to look for and skips the first
    // check, as CountOfColour could not normalise it.
    for (const auto& [distance, shown, notShown] : cases)
    {
        SCOPED_TRACE(distance);
        MoveProbe(Right, corner + glm::vec3(-distance, 0, 0));
        const Picture picture = SeeWith(Left);
        picture.Save("roi-marker-" + std::to_string(int(distance * 100)));
        if (shown != glm::vec3(0))
        {
            EXPECT_GT(CountOfColour(picture, shown), 20);
        }
        EXPECT_LT(CountOfColour(picture, notShown), 3);
    }
}

TEST_F(RoiTool, OneHandEditsTheBoxAtATime)
{
    SetUpTool();
    GetCore().GetMenuStateMachine()->SelectTool(false, "RoiTool");
    Step(2);
    DrawBox({-0.08f, -0.1f, 1.05f}, {0.06f, 0.15f, 1.35f});
    const std::vector<glm::vec3> corners = Roi().GetRoiCorners();
    // corners[7] is used below, so a shorter list has to stop the test. Corners 0 and 7 are
    // opposite, so that a drag of corner 7 would show in the minimum or the maximum.
    ASSERT_EQ(corners.size(), 8u);
    const glm::vec3 min = Roi().GetMin(), max = Roi().GetMax();

    // The right hand marks a corner, so the left one cannot take the opposite one.
    MoveProbe(Right, Placement().LocalToWorld(corners[0]) + glm::vec3(0.05f, 0, 0));
    // The right hand has pressed nothing: marking a corner from 0.05 away is enough to hold the
    // region. The left tip is exactly on its corner, so distance cannot be what stops the drag.
    MoveProbe(Left, Placement().LocalToWorld(corners[7]));
    Press(Left, Button::Trigger);
    MoveProbe(Left, Placement().LocalToWorld(corners[7]) + glm::vec3(0.02f));
    Release(Left, Button::Trigger);
    Step();
    EXPECT_TRUE(IsAt(Roi().GetMin(), min, 1e-4f));
    EXPECT_TRUE(IsAt(Roi().GetMax(), max, 1e-4f));
}

TEST_F(RoiTool, OffersWhatTheRegionAllowsOnTheRadialMenu)
{
    SetUpTool();
    // The labels are read while the pad is held, which is when the menu is up, and letting go at
    // the centre chooses nothing. The same section means different things before a box, with a box
    // and in a locked region, so what a Choose does depends on the state it is made in.
    Press(Right, Button::Touchpad);
    Step(2);
    EXPECT_EQ(RadialMenu().GetLabel(Radial::Up), "Force Rendering at Maximum Depth");
    EXPECT_EQ(RadialMenu().GetLabel(Radial::Left), "2D Segmentation");
    Release(Right, Button::Touchpad);
    Step(2);

    DrawBox({-0.08f, -0.1f, 1.05f}, {0.06f, 0.15f, 1.35f});
    Press(Right, Button::Touchpad);
    Step(2);
    EXPECT_EQ(RadialMenu().GetLabel(Radial::Right), "Save ROI");
    EXPECT_EQ(RadialMenu().GetLabel(Radial::Left), "Discard ROI");
    EXPECT_EQ(RadialMenu().GetLabel(Radial::Down), "Save ROI for Overlapping Masks");
    EXPECT_EQ(RadialMenu().GetLabel(Radial::Up), "");
    Release(Right, Button::Touchpad);
    Step(2);

    Choose(Radial::Right);
    EXPECT_TRUE(Roi().GetLocked());
    EXPECT_EQ(Roi().GetROICount(), 1);

    Press(Right, Button::Touchpad);
    Step(2);
    EXPECT_EQ(RadialMenu().GetLabel(Radial::Up), "Hide Unmasked");
    EXPECT_EQ(RadialMenu().GetLabel(Radial::Left), "Previous Mask");
    EXPECT_EQ(RadialMenu().GetLabel(Radial::Right), "Next Mask");
    Release(Right, Button::Touchpad);
}

TEST_F(RoiTool, DiscardingTheBoxResetsIt)
{
    SetUpTool();
    DrawBox({-0.08f, -0.1f, 1.05f}, {0.06f, 0.15f, 1.35f});
    Choose(Radial::Left);
    EXPECT_FALSE(Roi().GetIsRoiDrawn());
    EXPECT_FALSE(Roi().GetLocked());
    // Another box can be drawn now.
    DrawBox({-0.05f, -0.05f, 1.1f}, {0.05f, 0.05f, 1.3f});
    EXPECT_TRUE(Roi().GetIsRoiDrawn());
    EXPECT_TRUE(IsAt(Roi().GetMin(), Placement().WorldToLocal({-0.05f, -0.05f, 1.1f}), 1e-3f));
}

TEST_F(RoiTool, ARegionIsDeletedAfterTwoAndAHalfSecondsOfHoldingAndDeselected)
{
    SetUpTool();
    DrawBox({-0.08f, -0.1f, 1.05f}, {0.06f, 0.15f, 1.35f});
    Choose(Radial::Right);
    // Region numbers carry the kind in their sign: the first plain region is 1, the first one for
    // overlapping masks is -1, and 0 means that none is selected.
    ASSERT_EQ(Roi().GetSelectedRoiID(), 1);
    OpenMenu();

    // Let go early, and nothing is deleted.
    PointAtWidget(Right, DisplayView::ToolMenu, "delete_item");
    Press(Right, Button::Trigger);
    // This is 144 frames at 60 a second, short of the 150 that 2.5 seconds take. The release has
    // to clear the held time, else the next hold would reach the limit after 6 more frames.
    Step(int(2.4f * 60));
    Release(Right, Button::Trigger);
    Step(2);
    EXPECT_EQ(Roi().GetROICount(), 1);

    Press(Right, Button::Trigger);
    Step(int(2.45f * 60));
    EXPECT_EQ(Roi().GetROICount(), 1);
    // 147 and 6 make 153 frames, just over 150, so the region goes while the trigger is still
    // down.
    Step(6);
    EXPECT_EQ(Roi().GetROICount(), 0);
    EXPECT_EQ(Roi().GetSelectedRoiID(), 0);
    Release(Right, Button::Trigger);
}

TEST_F(RoiTool, AMaskIsDeletedAfterOneAndAHalfSecondsOfHolding)
{
    SetUpTool();
    ConfigManager::SetBoolVariable("maskBlank", true);
    DrawBox({-0.3f, -0.3f, 0.6f}, {0.3f, 0.3f, 1.8f});
    // Masks are listed for a region of overlapping masks, whose first mask is 1.
    Choose(Radial::Down);
    ASSERT_EQ(Roi().GetSelectedRoiID(), -1);
    Tools().GetHeldTool(true)->GetComponent<RoiToolLogic>()->SetBrushSizeStep(10);
    Stroke(k_first);
    ASSERT_FALSE(CountLabels(Renderer()).empty());
    OpenMenu();

    // Let go early, and nothing is deleted. The held time counts twice a frame against three seconds.
    PointAtWidget(Right, DisplayView::ToolMenu, "mask_root_1/delete_mask");
    // The stepped frames are 86 and 92. Counted twice at 1/60 second they come to 2.87 and 3.07
    // seconds, on either side of three. The short hold runs first because the long one removes the
    // mask.
    for (const auto& [seconds, deleted] : {std::pair(1.45f, false), std::pair(1.55f, true)})
    {
        SCOPED_TRACE(seconds);
        Press(Right, Button::Trigger);
        Step(int(seconds * 60) - 1);
        Release(Right, Button::Trigger);
        RenderComplete({64, 64});
        EXPECT_EQ(CountLabels(Renderer()).empty(), deleted);
    }
}

TEST_F(RoiTool, TheMenuListsStoredRegionsByNumberAndOverlappingOnesAsOV)
{
    SetUpTool();
    DrawBox({-0.08f, -0.1f, 1.05f}, {0.06f, 0.15f, 1.35f});
    Choose(Radial::Down);
    ASSERT_EQ(Roi().GetSelectedRoiID(), -1) << "Save ROI for Overlapping Masks";
    OpenMenu();
    PostMenuAction({.action = "deselect_roi"});
    ASSERT_FALSE(Roi().GetIsRoiDrawn());
    DrawBox({-0.05f, -0.05f, 1.1f}, {0.05f, 0.05f, 1.3f});
    Choose(Radial::Right);
    ASSERT_EQ(Roi().GetSelectedRoiID(), 1);
    Step(2);

    // Widget names use the signed region number, while the text shows it without the sign: region
    // -1 is OV#1 and region 1 is #1, so either kind is numbered from 1 on its own.
    for (const auto& [item, name] : {std::pair("item_root_-1", "<b>OV#1</b>"), std::pair("item_root_1", "<b>#1</b>")})
    {
        const auto* label = dynamic_cast<Label*>(FindWidget(DisplayView::ToolMenu, std::string(item) + "/item_name"));
        ASSERT_TRUE(label) << item;
        EXPECT_EQ(label->text, name);
    }
}

TEST_F(RoiTool, TheBrushButtonsTheModeListAndTheResizeBoxFollowTheRegion)
{
    SetUpTool();
    DrawBox({-0.08f, -0.1f, 1.05f}, {0.06f, 0.15f, 1.35f});
    Choose(Radial::Right);
    ASSERT_EQ(Roi().GetSelectedRoiID(), 1);
    OpenMenu();
    // The wanted colour is found by painting a copy of the actor with the variable and comparing
    // the colours of the two render proxies. The copy keeps the menu's own widget unchanged.
    const auto isShownIn = [this](const char* widget, const char* variable) {
        GUIActor* actor = FindWidget(DisplayView::ToolMenu, widget);
        const std::unique_ptr<GUIActor> painted = actor->CloneTree();
        painted->SetColor(GUILoader::GetInstance().GetColorVariable(variable));
        return actor->GetRenderProxy().GetColor() == painted->GetRenderProxy().GetColor();
    };

    // The chosen brush is grey with an accented icon, the others the other way round.
    const struct
    {
        const char* argument;
        bool checked;
        int type;
        bool flat;
    } brushes[] = {{"Cube", false, 1, false}, {"Flat", true, 1, true}, {"Sphere", false, 0, true}};
    // The rows build on each other: Cube sets type 1, Flat then turns the flat flag on and leaves
    // the type at 1, and Sphere sets type 0 and leaves flat on, although it comes with checked
    // false. Another order would need other expected values.
    for (const auto& [argument, checked, type, flat] : brushes)
    {
        SCOPED_TRACE(argument);
        PostMenuAction({.action = "Brush", .argument = argument, .checked = checked});
        Step();
        EXPECT_EQ(ConfigManager::GetIntVariable("ROIBrushType"), type);
        EXPECT_EQ(Renderer().GetFlatStroke(), flat);
        for (const auto& [button, icon, chosen] :
             {std::tuple("sphere_button", "sphere_icon", type == 0), std::tuple("cube_button", "cube_icon", type == 1),
              std::tuple("flat_checkbox", "flat_icon", flat)})
        {
            EXPECT_TRUE(isShownIn(button, chosen ? "InactiveLightGray" : "AccentDarker")) << button;
            EXPECT_TRUE(isShownIn(icon, chosen ? "AccentDark" : "InactiveLightGray")) << icon;
        }
    }

    // A stored region offers all five modes, and no resizing.
    // Found again each time, since a rebuild of the tool bars makes the menu anew.
    const auto modes = [this] { return FindWidget(DisplayView::ToolMenu, "roi_mask_mode_radio_button"); };
    ASSERT_TRUE(modes());
    const auto countShown = [&] {
        int shown = 0;
        for (int entry = 0; entry < modes()->GetChildCount(); ++entry)
            shown += modes()->GetChild(entry)->IsVisible();
        return shown;
    };
    EXPECT_TRUE(modes()->IsVisible());
    EXPECT_EQ(countShown(), 5);
    EXPECT_FALSE(FindWidget(DisplayView::ToolMenu, "resize_roi_checkbox")->IsVisible());

    // A region masked at the highest resolution, in the blocks, can be resized but not dilated.
    PostMenuAction({.action = "deselect_roi"});
    MoveProbe(Right, {0, 0, 1.2f});
    Choose(Radial::Down);
    ASSERT_TRUE(Renderer().GetMaskDisabled()) << "Force Rendering and Masking at Highest Resolution";
    Step(2);
    // No box is drawn in between: this mode has a region that can be locked at once.
    Choose(Radial::Right);
    ASSERT_TRUE(Roi().GetLocked()) << "Lock ROI";
    Step(2);
    EXPECT_TRUE(modes()->IsVisible());
    EXPECT_EQ(countShown(), 4) << "no Dilate";
    EXPECT_TRUE(FindWidget(DisplayView::ToolMenu, "resize_roi_checkbox")->IsVisible());
}

TEST_F(RoiTool, ChoosesNothingForAProjectThatClosedWhileTheMenuWasUp)
{
    SetUpTool();
    DrawBox({-0.08f, -0.1f, 1.05f}, {0.06f, 0.15f, 1.35f});
    Press(Right, Button::Touchpad);
    Step(2);
    ASSERT_EQ(RadialMenu().GetLabel(Radial::Right), "Save ROI");

    // The steps of Choose are written out here, because the project has to close between the press
    // and the release.
    const glm::vec3 centre = GetProbe(Right);
    GetCore().CloseProjects();
    Step(2);
    MoveProbe(Right, centre + Towards(Radial::Right));
    // The menu has to be still open, else the release would have nothing to choose and the test
    // would prove nothing. The section under the tip was Save ROI, an action that needs the
    // project.
    ASSERT_TRUE(Hands::IsRadialMenuOpen(GetCore(), true));
    Release(Right, Button::Touchpad);
    Step(2);
    EXPECT_EQ(GetCore().GetCurrentProject(), nullptr);
}

TEST_F(RoiTool, PaintsTheCurrentMaskInALockedRegion)
{
    SetUpTool();
    DrawBox({-0.3f, -0.3f, 0.9f}, {0.3f, 0.3f, 1.5f});
    Choose(Radial::Right);
    ASSERT_TRUE(Roi().GetLocked());
    GetCore().GetCurrentProject()->SetMaskID(3, false);

    Stroke({0.02f, 0.01f, 1.21f});

    DenseVoxelRenderer& renderer = Renderer();
    renderer.ReadMaskBack();
    const Raster& mask = *renderer.GetMaskRaster();
    ASSERT_TRUE(mask.Valid());
    size_t painted = 0, other = 0;
    for (int z = 0; z < mask.GetSize().z; ++z)
        for (int y = 0; y < mask.GetSize().y; ++y)
            for (int x = 0; x < mask.GetSize().x; ++x)
            {
                const uint16_t label = mask.Row<uint16_t>(y, z)[x];
                // A comparison adds 1 or 0. The second sum catches labels that are neither blank
                // nor the current mask.
                painted += label == 3;
                other += label != 0 && label != 3;
            }
    EXPECT_GT(painted, 0u);
    EXPECT_EQ(other, 0u);
}

/// Voxels of 0.5 x 1 x 2: a voxel whose centre lies farther than half its diagonal from the brush's surface is
/// painted exactly when it is inside. The flat brush is one voxel of the mask thick across the data's z axis, and the
/// cube turns with the hand.
TEST_F(RoiTool, AStrokeMarksTheVoxelsWithinTheBrushOfTheMappedTip)
{
    enum Shape
    {
        Ball,
        Disc,
        Cube
    };
    // The disc is the sphere brush with the flat flag, so two settings make the three shapes. The
    // cube is given a slanted hand, as its result depends on how the hand is turned.
    const struct
    {
        Shape shape;
        int brushType;
        bool flat;
        glm::vec3 pointing;
    } brushes[] = {{Ball, DenseVoxelRenderer::SphereBrush, false, {0, 1, 0}},
                   {Disc, DenseVoxelRenderer::SphereBrush, true, {0, 1, 0}},
                   {Cube, DenseVoxelRenderer::CubeBrush, false, {0.6f, 0.7f, 0.4f}}};
    SetUpTool();
    ConfigManager::SetBoolVariable("maskBlank", true);
    DrawBox({-0.3f, -0.3f, 0.6f}, {0.3f, 0.3f, 1.8f});
    Choose(Radial::Right);
    ASSERT_TRUE(Roi().GetLocked());
    // The largest brush, as the dial's first step gives it.
    RoiToolLogic& logic = *Tools().GetHeldTool(true)->GetComponent<RoiToolLogic>();
    logic.SetBrushSizeStep(16);

    uint16_t id = 3;
    for (const auto& [shape, brushType, flat, pointing] : brushes)
    {
        SCOPED_TRACE(shape);
        ConfigManager::SetIntVariable("ROIBrushType", brushType);
        Renderer().SetFlatStroke(flat);
        m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing(ToRoom(pointing) - ToRoom(glm::vec3(0)));
        Step();
        // The strokes share one tip position, so each has its own label, from 4 up. Paint left by
        // the brush before cannot pass for this one's, and the new label has to replace the old
        // one inside the brush.
        GetCore().GetCurrentProject()->SetMaskID(++id, false);
        Stroke({0.01f, 0.02f, 1.22f});

        // The brush in the volume's own coordinates.
        const glm::vec3 tip = GetProbe(Right);
        const glm::vec3 centre = Placement().WorldToLocal(tip);
        // The brush size is a length in the world, so a point that far from the tip is mapped and
        // its distance measured. One direction is enough because the placement has a single scale.
        const float radius =
            glm::distance(Placement().WorldToLocal(tip + glm::vec3(logic.GetBrushSize(), 0, 0)), centre);
        const Controller& hand = *Tools().GetRightController();
        glm::mat3 axes;
        for (int axis = 0; axis < 3; ++axis)
        {
            // The hand's axes are carried over as differences of mapped points, which drops the
            // offsets. Normalised, they form an orthogonal matrix, so its transpose is its
            // inverse; that is how offsets are turned into the hand's frame below.
            const glm::vec3 along = ToWorld(hand.position + glm::vec3(hand.transform[axis])) - ToWorld(hand.position);
            axes[axis] = glm::normalize(Placement().WorldToLocal(tip + along) - centre);
        }

        Renderer().ReadMaskBack();
        const Raster& mask = *Renderer().GetMaskRaster();
        ASSERT_TRUE(mask.Valid());
        const glm::vec3 low = Roi().GetMin();
        const glm::vec3 voxel = (Roi().GetMax() - low) / glm::vec3(mask.GetSize());
        // Half the diagonal, about 1.15 for voxels of 0.5 x 1 x 2 (the root of 5.25 is 2.29). A
        // voxel cut by the brush's surface has its centre within this distance, and such voxels
        // are not judged.
        const float tolerance = 0.5f * glm::length(voxel);
        size_t inside = 0, wrong = 0;
        for (int z = 0; z < mask.GetSize().z; ++z)
            for (int y = 0; y < mask.GetSize().y; ++y)
                for (int x = 0; x < mask.GetSize().x; ++x)
                {
                    const glm::vec3 offset = low + (glm::vec3(x, y, z) + 0.5f) * voxel - centre;
                    // How deep inside the brush's surface the voxel's centre lies.
                    float depth = radius - glm::length(offset);
                    if (shape == Disc)
                    {
                        // A centre half a voxel from the slab's middle may fall to either side by
                        // rounding, so a band of a thousandth of a voxel is left out. Beyond the
                        // slab the depth becomes -radius, which counts as clearly outside; within
                        // it the distance in x and y decides.
                        if (std::abs(std::abs(offset.z) - 0.5f * voxel.z) < 1e-3f * voxel.z)
                            continue;
                        depth = std::abs(offset.z) > 0.5f * voxel.z ? -radius : radius - glm::length(glm::vec2(offset));
                    }
                    else if (shape == Cube)
                    {
                        const glm::vec3 inHand = glm::transpose(axes) * offset;
                        // The largest coordinate gives the distance to the cube's nearest face
                        // from inside. Outside, near an edge or corner, it understates the true
                        // distance, so a voxel judged to be outside really is at least that far
                        // away.
                        depth = radius - std::max({std::abs(inHand.x), std::abs(inHand.y), std::abs(inHand.z)});
                    }
                    const uint16_t label = mask.Row<uint16_t>(y, z)[x];
                    if (depth > tolerance)
                    {
                        ++inside;
                        wrong += label != id;
                    }
                    else if (depth < -tolerance)
                        wrong += label == id;
                }
        // Guards the check below, which a brush that holds no voxel would pass for nothing.
        EXPECT_GT(inside, 10u);
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(RoiTool, TheGripHeldDuringAStrokeErasesUnderTheBrush)
{
    LockBlankRegion();
    ASSERT_TRUE(Roi().GetLocked());
    DenseVoxelRenderer& renderer = Renderer();
    PaintTwoMasks();
    const std::map<uint16_t, size_t> painted = CountLabels(renderer);
    ASSERT_EQ(painted.size(), 2u);

    // The current mask is still 6 here, yet the ball of 4 has to go and 6 must keep its exact
    // count. That also demands that the frames between the grip's release and the trigger's add no
    // voxels of 6 at this spot.
    MoveProbe(Right, k_first);
    Press(Right, Button::Trigger);
    Press(Right, Button::Grip);
    // Longer than a grip click, which would give the hand its former tool.
    Step(30);
    RenderComplete({64, 64});
    Release(Right, Button::Grip);
    Step(2);
    RenderComplete({64, 64});
    Release(Right, Button::Trigger);
    ASSERT_EQ(Tools().GetRightToolName(), "RoiTool");
    EXPECT_EQ(CountLabels(renderer), (std::map<uint16_t, size_t>{{6, painted.at(6)}}));
}

TEST_F(RoiTool, DeleteErasesTheMaskAtTheTipAndUndoBringsItBack)
{
    LockBlankRegion();
    ASSERT_TRUE(Roi().GetLocked());
    DenseVoxelRenderer& renderer = Renderer();
    PaintTwoMasks();
    const std::map<uint16_t, size_t> painted = CountLabels(renderer);
    ASSERT_EQ(painted.size(), 2u);
    ASSERT_GT(painted.at(4), 0u);

    Roi().SetMaskEditMode(RoiToolLogic::Delete);
    // The current mask is 6, so the mask that goes is decided by the tip's place and not by the
    // current number.
    Stroke(k_first);
    const std::map<uint16_t, size_t> deleted = CountLabels(renderer);
    EXPECT_EQ(deleted.count(4), 0u);
    EXPECT_EQ(deleted.at(6), painted.at(6));

    Press(Right, Button::Touchpad);
    Step(2);
    // Right is Next Mask just after locking and Undo after this deletion, so the label is checked
    // before the Choose relies on it.
    ASSERT_EQ(RadialMenu().GetLabel(Radial::Right), "Undo");
    Release(Right, Button::Touchpad);
    Step(2);
    Choose(Radial::Right);
    RenderComplete({64, 64});
    EXPECT_EQ(CountLabels(renderer), painted);
}

TEST_F(RoiTool, SelectPicksTheMaskAtTheTipAndMergeJoinsTheTouchedMaskIntoThePickedOne)
{
    LockBlankRegion();
    ASSERT_TRUE(Roi().GetLocked());
    DenseVoxelRenderer& renderer = Renderer();
    PaintTwoMasks();
    const std::map<uint16_t, size_t> painted = CountLabels(renderer);
    ASSERT_EQ(painted.size(), 2u);

    Roi().SetMaskEditMode(RoiToolLogic::Select);
    // A number that neither ball has, so that a 4 afterwards can come from the pick alone.
    GetCore().GetCurrentProject()->SetMaskID(1, false);
    Stroke(k_first);
    EXPECT_EQ(Roi().GetMaskID(), 4);
    EXPECT_EQ(CountLabels(renderer), painted) << "a pick changes no voxel";

    Roi().SetMaskEditMode(RoiToolLogic::Merge);
    // The first click touches the mask that stays and the second the one to be joined to it. The
    // result has the single key 4 with the sum of both counts, which is exact because the balls do
    // not overlap.
    Stroke(k_first);
    Stroke(k_second);
    const std::map<uint16_t, size_t> merged = CountLabels(renderer);
    EXPECT_EQ(merged, (std::map<uint16_t, size_t>{{4, painted.at(4) + painted.at(6)}}));
}

TEST_F(RoiTool, DilateGrowsTheMasksIntoTheDataWhileTheTriggerIsHeld)
{
    LockBlankRegion();
    ASSERT_TRUE(Roi().GetLocked());
    DenseVoxelRenderer& renderer = Renderer();
    GetCore().GetCurrentProject()->SetMaskID(4, false);
    Stroke({0, 0, 1.2f});
    const size_t painted = CountLabels(renderer)[4];
    ASSERT_GT(painted, 0u);

    Roi().SetMaskEditMode(RoiToolLogic::Dilate);
    Press(Right, Button::Trigger);
    // The masks grow with the rendered frames while the trigger is down. How far they get is not
    // fixed here: the test asks for more voxels than before, still under one label, and for no
    // further growth after the release.
    for (int frame = 0; frame < 20; ++frame)
        RenderComplete({64, 64});
    Release(Right, Button::Trigger);
    Step(2);
    RenderComplete({64, 64});
    const std::map<uint16_t, size_t> grown = CountLabels(renderer);
    EXPECT_GT(grown.at(4), painted);
    EXPECT_EQ(grown.size(), 1u);
    for (int frame = 0; frame < 5; ++frame)
        RenderComplete({64, 64});
    EXPECT_EQ(CountLabels(renderer), grown) << "letting go stops the growth";
}

TEST_F(RoiTool, ThePaintedMaskIsSavedWithItsRegionWhenTheTriggerComesUp)
{
    SetUpTool();
    ConfigManager::SetBoolVariable("maskBlank", true);
    DrawBox({-0.3f, -0.3f, 0.6f}, {0.3f, 0.3f, 1.8f});
    Choose(Radial::Right);
    ASSERT_TRUE(Roi().GetLocked());
    Tools().GetHeldTool(true)->GetComponent<RoiToolLogic>()->SetBrushSizeStep(10);
    GetCore().GetCurrentProject()->SetMaskID(9, false);
    Stroke({0.01f, 0, 1.2f});
    const std::map<uint16_t, size_t> painted = CountLabels(Renderer());
    ASSERT_EQ(painted.size(), 1u);
    // Saving goes on in the background after the trigger comes up. Without the wait, the script
    // could read a record that is not yet complete.
    ASSERT_TRUE(StepUntil([&] { return !Roi().GetHasRunningTasks(); }));

    const fs::path file = fs::path(getenv("HOME")) / "mask.raw";
    WriteLabels(Renderer(), file);
    EXPECT_TRUE(Reference("mask", file)) << "the stored record";

    Reopen();
    // The region is selected by number after reopening and then rendered, so that its stored mask
    // is the one read back. The map of counts is the test's own and outlives the old project.
    Roi().SelectRoiByID(1);
    RenderComplete({64, 64});
    EXPECT_EQ(CountLabels(*GetCore().GetCurrentProject()->GetDVR().lock()), painted);
}

TEST_F(RoiTool, MaskBlockModePaintsTheOctreesBlocksAndSavesThemWhenTheTriggerComesUp)
{
    SetUpTool();
    // With no box drawn, Right switches to masking in the octree's blocks, and the region becomes
    // the bounds of the whole volume. From then on the same section means Lock ROI.
    Choose(Radial::Right);
    ASSERT_TRUE(Renderer().GetMaskDisabled()) << "Mask Block Rendering Only Mode";
    Step(2);
    const auto [low, high] = Placement().GetBounds();
    EXPECT_TRUE(IsAt(Roi().GetMin(), low, 1e-4f));
    EXPECT_TRUE(IsAt(Roi().GetMax(), high, 1e-4f));
    EXPECT_EQ(Roi().GetMaskEditMode(), RoiToolLogic::Select);

    // The region is locked over the blocks, and is no stored region.
    Press(Right, Button::Touchpad);
    Step(2);
    EXPECT_EQ(RadialMenu().GetLabel(Radial::Right), "Lock ROI");
    EXPECT_EQ(RadialMenu().GetLabel(Radial::Down), "");
    Release(Right, Button::Touchpad);
    Step(2);
    Choose(Radial::Right);
    ASSERT_TRUE(Roi().GetLocked());
    EXPECT_EQ(Roi().GetROICount(), 0);

    OpenMenu();
    PostMenuAction({.action = "select_mask_mode", .argument = "0"});
    ASSERT_EQ(Roi().GetMaskEditMode(), RoiToolLogic::Paint);
    Tools().GetHeldTool(true)->GetComponent<RoiToolLogic>()->SetBrushSizeStep(10);
    GetCore().GetCurrentProject()->SetMaskID(5, false);
    MoveProbe(Right, {0.01f, 0, 1.2f});
    // The steps of Stroke are written out, because the checks fall between the press and the
    // release: the octree already reports changed masks while the file still has none.
    Press(Right, Button::Trigger);
    Step(2);
    RenderComplete({64, 64});
    EXPECT_FALSE(Volume().GetOctree()->GetUpdatedMaskIDs().empty()) << "painted";
    EXPECT_EQ(LabelledInMaskFile(5), 0) << "while the trigger is held";
    Release(Right, Button::Trigger);
    Step(2);
    RenderComplete({64, 64});

    // Deleting takes back nothing in the blocks.
    PostMenuAction({.action = "select_mask_mode", .argument = "3"});
    Press(Right, Button::Touchpad);
    Step(2);
    EXPECT_EQ(RadialMenu().GetLabel(Radial::Right), "");
    Release(Right, Button::Touchpad);
    Step(2);

    // Leaving the region writes the painted blocks.
    MoveProbe(Right, {0.2f, -1.1f, 1.2f});
    ClickWidget(Right, DisplayView::ToolMenu, "roi_reset_button");
    EXPECT_FALSE(Roi().GetLocked());
    // In a volume whose longest side is one unit, a voxel is 1/128 x 1/64 x 1/32, or 0.0000038,
    // and a ball of radius 0.04 is 0.000268, which gives about 70. The limit is under half of
    // that, so the voxels on the rim do not decide the test.
    EXPECT_GT(LabelledInMaskFile(5), 30) << "about 70 voxels lie within the brush";
}

TEST_F(RoiTool, TheSliceSliderRunsOverTheSlicesAndEachValueSegmentsThatSlice)
{
    SetUpTool();
    Choose(Radial::Left);
    ASSERT_TRUE(Roi().GetIs2DSegmentationMode()) << "2D Segmentation";
    Step(2);
    Choose(Radial::Right);
    ASSERT_TRUE(Roi().GetLocked());
    OpenMenu();
    ClickWidget(Right, DisplayView::ToolMenu, "2DSegTab");

    // Slices across z, the axis of the XY plane, two units thick.
    const Slider* slider = dynamic_cast<Slider*>(FindWidget(DisplayView::ToolMenu, "slice_slider"));
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->GetMin(), 1);
    EXPECT_EQ(slider->GetMax(), 32);
    const float bottom = Placement().GetBounds().first.z;
    const float thickness = Volume().GetProjectFile().GetVoxelSize().z;
    for (const int slice : {1, 7, 32})
    {
        SCOPED_TRACE(slice);
        // The extra 0.6 shows that the value is cut down and not rounded: 7.6 must give slice 7.
        // At 32.6 it also lies past the slider's end and still gives 32. Slices count from 1, so
        // slice 7 covers 12 to 14 units above the bottom.
        PostMenuAction({.action = "set_slice", .value0 = float(slice) + 0.6f});
        EXPECT_EQ(dynamic_cast<Label*>(FindWidget(DisplayView::ToolMenu, "slice_value"))->text, std::to_string(slice));
        EXPECT_NEAR(Roi().GetMin().z, bottom + float(slice - 1) * thickness, 1e-4f);
        EXPECT_NEAR(Roi().GetMax().z, bottom + float(slice) * thickness, 1e-4f);
    }

    // The radial menu steps the slice too.
    MoveProbe(Right, {0, 0, 1.2f});
    Choose(Radial::Down);
    EXPECT_EQ(Roi().Get2DSegmentationSliceNumber(), 31) << "Previous Slice";
    EXPECT_NEAR(Roi().GetMin().z, bottom + 30 * thickness, 1e-4f);
}

TEST_F(RoiTool, TheStoredRegionDecodesToTheToolsBox)
{
    SetUpTool();
    DrawBox({-0.08f, -0.1f, 1.05f}, {0.06f, 0.15f, 1.35f});
    Choose(Radial::Right);
    ASSERT_EQ(Roi().GetSelectedRoiID(), 1);
    const fs::path file = fs::path(getenv("HOME")) / "region.txt";
    std::ofstream out(file);
    const glm::vec3 voxel = Volume().GetProjectFile().GetVoxelSize(), min = Roi().GetMin(), max = Roi().GetMax();
    // The first line holds the voxel size, the second the region's number and then its low and its
    // high corner in the volume's coordinates.
    out << voxel.x << ' ' << voxel.y << ' ' << voxel.z << '\n' << Roi().GetSelectedRoiID();
    for (const glm::vec3 corner : {min, max})
        out << ' ' << corner.x << ' ' << corner.y << ' ' << corner.z;
    out << '\n';
    // Closed by hand, because the script reads the file while this stream is still alive, and
    // buffered text would be missing.
    out.close();
    EXPECT_TRUE(Reference("region", file));
}

/// Paints mask 4 in a locked region, holds the mesh button for a second, and waits for the surfaces' prompt.
class RoiSurfaces : public RoiTool
{
protected:
    void MakeSurfaces()
    {
        if (!GetCore().GetMenuStateMachine()->AreMenusOpen())
            OpenMenu();
        ClickWidget(Right, DisplayView::ToolMenu, "meshesTab");
        PointAtWidget(Right, DisplayView::ToolMenu, "launch_countdown_button");
        Press(Right, Button::Trigger);
        // This is 66 frames, a tenth of a second more than the second that the button asks for.
        // The work may go on after the release, so the wait for the prompt follows.
        Step(int(1.1f * 60));
        Release(Right, Button::Trigger);
        Step(2);
        ASSERT_TRUE(StepUntil([&] { return Prompt().GetIsShown(); }));
    }

    /// The prompt stands before the head, its first answer on the right. The menus are put away first.
    void Answer(bool first)
    {
        if (GetCore().GetMenuStateMachine()->AreMenusOpen())
        {
            Tap(Right, Button::Menu);
            Step(60);
        }
        const glm::vec3 centre(0, -1.1f, 1.375f), right(1, 0, 0);
        m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({0, 1, 0});
        Step();
        // The two answers are reached 0.1 to the right and to the left of the prompt's centre, so
        // this position has to move if the prompt is placed elsewhere.
        MoveProbe(Right, centre + (first ? 0.1f : -0.1f) * right);
        Tap(Right, Button::Trigger);
        Step(2);
    }

    ConfirmationPrompt& Prompt() { return *GetCore().GetConfirmationPrompt(); }
    MeshSet& Meshes() { return *GetCore().GetCurrentProject()->GetMeshSetPtr(); }

    std::set<std::string> MeshNames()
    {
        std::set<std::string> names;
        for (const auto& mesh : Meshes().GetMeshListCopy())
            names.insert(mesh->GetName());
        return names;
    }
};

TEST_F(RoiSurfaces, AMeshHoldMakesSurfacesThatThePromptKeepsOrDrops)
{
    m_headset.eyeSize = glm::ivec2(600);
    LockBlankRegion();
    ASSERT_TRUE(Roi().GetLocked());
    PaintTwoMasks();
    ASSERT_TRUE(StepUntil([&] { return !Roi().GetHasRunningTasks(); }));

    MakeSurfaces();
    // Modified meshes are the ones not yet saved, which is why the save further down is complete
    // when this count has fallen to 0.
    EXPECT_GT(Meshes().GetModifiedCount(), 0u);
    SeeWith(Left).Save("roi-surfaces-prompt");
    Answer(false);
    EXPECT_FALSE(Prompt().GetIsShown());
    EXPECT_TRUE(MeshNames().empty()) << "Discard Surfaces";

    // The second round shows that discarding does not stop new surfaces from being made. Answer
    // has closed the menus, so MakeSurfaces opens them again.
    MakeSurfaces();
    const std::set<std::string> made = MeshNames();
    ASSERT_FALSE(made.empty());
    Answer(true);
    EXPECT_FALSE(Prompt().GetIsShown());
    ASSERT_TRUE(StepUntil([&] { return Meshes().GetModifiedCount() == 0; })) << "Save Surfaces";

    // The radial menu is the locked region's again.
    Press(Right, Button::Touchpad);
    Step(2);
    EXPECT_EQ(RadialMenu().GetLabel(Radial::Up), "Hide Unmasked");
    Release(Right, Button::Touchpad);
    Step(2);

    Reopen();
    ASSERT_TRUE(StepUntil([&] { return MeshNames().size() == made.size(); }));
    EXPECT_EQ(MeshNames(), made);
}

TEST_F(RoiSurfaces, APromptAboutAProjectThatClosesGoesWithIt)
{
    LockBlankRegion();
    ASSERT_TRUE(Roi().GetLocked());
    PaintTwoMasks();
    MakeSurfaces();
    // The pad is held across the closing, so its release also has to cope with a project and a
    // prompt that are gone.
    Press(Right, Button::Touchpad);
    Step(2);
    GetCore().CloseProjects();
    Step(2);
    EXPECT_FALSE(Prompt().GetIsShown());
    Release(Right, Button::Touchpad);
    Step(2);
    EXPECT_EQ(GetCore().GetCurrentProject(), nullptr);
}

TEST_F(RoiTool, TheDepthSliderShowsTheLevelItMeshesAtAndWarnsOfFineOnes)
{
    Open({.pyramidHeight = 2, .voxelSize = {0.5f, 1, 2}});
    EnterVR();
    GetCore().GetMenuStateMachine()->SelectTool(true, "RoiTool");
    OpenMenu();
    ClickWidget(Right, DisplayView::ToolMenu, "meshesTab");
    ASSERT_TRUE(FindWidget(DisplayView::ToolMenu, "meshesTabContent")->IsVisible());
    const struct
    {
        float value;
        std::string level;
        bool warned;
    } cases[] = {{2, "3", true}, {0.4f, "1", false}, {5, "3", true}, {-1, "1", false}};
    // The value is clamped to 0 to 2, the pyramid's height here, and the label counts levels from
    // 1: 5 becomes 2 and reads 3, -1 becomes 0 and reads 1. The setting keeps fractions, so 0.4 is
    // stored as it is while the label reads 1.
    for (const auto& c : cases)
    {
        GetCore().GetEventManager()->Post(
            ZR::BasicEvents::GUIAction{.action = "mc_sliders", .argument = "mc_depth", .value0 = c.value},
            ZR::EVENT_GROUP_RIGHT_HAND);
        Step();
        auto* label = dynamic_cast<Label*>(FindWidget(DisplayView::ToolMenu, "depth_selection_label"));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text, c.level) << c.value;
        EXPECT_EQ(FindWidget(DisplayView::ToolMenu, "precision_warning_text")->IsVisible(), c.warned) << c.value;
        EXPECT_EQ(ConfigManager::GetFloatVariable("mcDepth"), std::clamp(c.value, 0.0f, 2.0f));
    }
}

TEST_F(RoiTool, HoldsNoButtonOnceThePutAwayHandTakesAnotherTool)
{
    SetUpTool();
    MoveProbe(Right, {-0.2f, -0.1f, 1.1f});
    // This press begins a box that is not finished when the tool is swapped. The region tool comes
    // back while the trigger is still down, and the release follows after that.
    Press(Right, Button::Trigger);
    MoveProbe(Right, {0.1f, 0.1f, 1.3f});
    GetCore().GetMenuStateMachine()->SelectTool(true, "transformTool");
    Step(2);
    GetCore().GetMenuStateMachine()->SelectTool(true, "RoiTool");
    Release(Right, Button::Trigger);
    Step(2);
    MoveProbe(Right, {0.2f, 0.2f, 1.4f});
    // Taken after one move and compared after another. If the tool still held the old press, the
    // far corner would follow the tip between the two.
    const glm::vec3 max = Roi().GetMax();
    MoveProbe(Right, {0.25f, 0.25f, 1.45f});
    EXPECT_TRUE(IsAt(Roi().GetMax(), max, 1e-6f));
}
TEST_F(RoiTool, TheLayoutsOfTheCountingRegionAndLabelMenusHaveEveryWidgetAndActionThatTheirHandlersUse)
{
    // Widgets are found by name and events told apart by action, both plain strings, so a name
    // changed in a layout would not stop the build. Some actions are shared: the smoothness and
    // the depth slider both have mc_sliders, and the event's argument tells them apart.
    const struct
    {
        const char* layout;
        std::vector<std::string> widgets;
        std::vector<std::pair<std::string, std::string>> actions; ///< Widget and action.
    } layouts[] = {
        {"RoiToolMenu.xml",
         {"generalTab",
          "meshesTab",
          "segmentationTab",
          "2DSegTab",
          "generalTabContent",
          "meshesTabContent",
          "segmentationTabContent",
          "2DSegTabContent",
          "GeneralLabel",
          "MeshesLabel",
          "SegmentationLabel",
          "2DSegLabel",
          "roi_list_container",
          "mask_list_container",
          "mask_list_label",
          "mask_list_background",
          "mask_count_text",
          "trim_mask_button",
          "trim_mask_progress",
          "roi_reset_button",
          "roi_mask_mode_radio_button",
          "resize_roi_checkbox",
          "sphere_button",
          "sphere_icon",
          "cube_button",
          "cube_icon",
          "flat_checkbox",
          "flat_icon",
          "dimensions_checkbox",
          "mask_blank_checkbox",
          "erase_current_checkbox",
          "dilate_current_checkbox",
          "show_thresholded_masks_checkbox",
          "dilate_mask_options",
          "mask_dilate_channel_radio_button",
          "mask_dilate_direction_radio_button",
          "positive_mask_checkbox",
          "components_checkbox",
          "simpl_checkbox",
          "seg_checkbox",
          "mc_smoothness_slider",
          "smoothness_selection_label",
          "mc_depth_slider",
          "depth_selection_label",
          "precision_warning_text",
          "MC_Segmentation",
          "MC_CheckboxList",
          "launch_countdown_button",
          "launch_countdown_progress",
          "mc_seg_count_label",
          "segmentCountSlider",
          "segmentCountValue",
          "segmentCompactnessSlider",
          "segmentCompactnessValue",
          "launch_supervoxel_progress",
          "supervoxelLoadingIcon",
          "imaging_plane_radio_button",
          "slice_slider",
          "slice_value"},
         {{"generalTab", "generalTab"},
          {"2DSegTab", "2DSegTab"},
          {"trim_mask_button", "trim_current_mask"},
          {"roi_reset_button", "deselect_roi"},
          {"roi_mask_mode_radio_button", "select_mask_mode"},
          {"resize_roi_checkbox", "enable_resize_roi"},
          {"sphere_button", "Brush"},
          {"flat_checkbox", "Brush"},
          {"dimensions_checkbox", "show_dimensions"},
          {"data_size_checkbox", "show_data_size"},
          {"mask_blank_checkbox", "mask_blank"},
          {"erase_current_checkbox", "erase_current"},
          {"dilate_current_checkbox", "dilate_current"},
          {"show_thresholded_masks_checkbox", "show_thresholded_masks"},
          {"mask_dilate_channel_radio_button", "select_dilate_channel"},
          {"mask_dilate_direction_radio_button", "select_dilate_direction"},
          {"positive_mask_checkbox", "positive_mask"},
          {"components_checkbox", "separate_components"},
          {"simpl_checkbox", "simplify_mesh"},
          {"seg_checkbox", "mc_segmentations"},
          {"mc_smoothness_slider", "mc_sliders"},
          {"mc_depth_slider", "mc_sliders"},
          {"launch_countdown_button", "create_mesh"},
          {"segmentCountSlider", "segmentCount"},
          {"segmentCompactnessSlider", "compactness"},
          {"create_supervoxels_button", "create_supervoxels"},
          {"imaging_plane_radio_button", "imaging_plane"},
          {"slice_slider", "set_slice"}}},
        {"RoiItemTemplate.xml",
         {"item_root", "item_name", "delete_item", "delete_progress"},
         {{"item_root", "roi"}, {"delete_item", "delete_item"}}},
        {"MaskItemTemplate.xml",
         {"mask_root", "mask_name", "mask_color", "delete_mask", "delete_mask_progress"},
         {{"mask_root", "mask"}, {"delete_mask", "delete_mask"}}},
        {"CountingToolMenu.xml",
         {"manualTab", "automatedTab", "proofreadTab", "manualTabContent", "automatedTabContent", "proofreadTabContent",
          "ManualLabel", "AutomatedLabel", "ProofreadLabel", "kernel_value", "auto_count_countdown",
          "delete_all_points_countdown", "proofread_stride_value", "region_count_Label",
          "calculate_subregions_countdown", "proofread_countdown", "resume_session_countdown",
          "save_session_countdown"},
         {{"manualTab", "manualTab"},
          {"automatedTab", "automatedTab"},
          {"proofreadTab", "proofreadTab"},
          {"count_color_radio_button", "select_count_color"},
          {"show_counting_points_checkbox", "show_counting_points"},
          {"show_outsideROI_checkbox", "show_outsideROI"},
          {"create_roi_with_points", "create_roi_with_points"},
          {"auto_channel_radio_button", "select_count_chn"},
          {"auto_res_radio_button", "select_count_res"},
          {"auto_count_kernel_slider", "set_kernel_size"},
          {"auto_count_vr_option", "auto_count_VRoff"},
          {"show_last_result_option", "show_last_result"},
          {"run_tiled", "run_tiled"},
          {"delete_all_points", "delete_all_points"},
          {"region_overlap_option", "show_region_overlap"},
          {"all_proof_points_option", "show_all_proof_points"},
          {"show_proof_results_option", "show_proof_output"},
          {"proofread_stride_slider", "set_proofread_stride"},
          {"calculate_subregions", "setup_proofread"},
          {"start_proofread", "start_proofread"},
          {"resume_session", "resume_session"},
          {"save_session", "save_session"}}},
        {"LabelToolMenu.xml", {"clear_labels_countdown"}, {{"clear_labels", "clear_labels"}}},
    };
    for (const auto& [layout, widgets, actions] : layouts)
    {
        SCOPED_TRACE(layout);
        const std::unique_ptr<GUIActor> root = GUILoader::GetInstance().LoadDOC(layout);
        ASSERT_TRUE(root);
        for (const std::string& name : widgets)
            EXPECT_TRUE(root->GetName() == name || root->FindActor(name)) << name;
        for (const auto& [name, action] : actions)
        {
            const GUIActor* widget = root->GetName() == name ? root.get() : root->FindActor(name);
            EXPECT_TRUE(widget && widget->GetAction() == action) << name << " for " << action;
        }
    }
    const std::unique_ptr<GUIActor> menu = GUILoader::GetInstance().LoadDOC("RoiToolMenu.xml");
    GUIActor* channels = menu->FindActor("MC_CheckboxList");
    ASSERT_TRUE(channels);
    // The channel boxes are at the even places 0, 2, 4 and 6 of the list, hence the factor 2.
    for (int c = 0; c < 4; ++c)
        channels->CallOnChild(2 * c, [&](GUIActor* box) { EXPECT_EQ(box->GetAction(), "MC_Chn") << c; });
}

TEST_F(RoiTool, EveryTabInBothSizesAndTheRadialMenuOfEachStateFitTheirTexts)
{
    SetUpTool();
    const auto expectRadialFits = [this](const std::string& state) {
        Press(Right, Button::Touchpad);
        RunFrames();
        ExpectViewFits(DisplayView::RightRadial, "roi-radial-" + state);
        // Let go at the centre, which chooses nothing.
        Release(Right, Button::Touchpad);
        Step(2);
    };
    expectRadialFits("before-a-region");
    DrawBox({-0.08f, -0.1f, 1.05f}, {0.06f, 0.15f, 1.35f});
    expectRadialFits("drawn");
    Choose(Radial::Right);
    ASSERT_TRUE(Roi().GetLocked());
    for (const int mode :
         {RoiToolLogic::Paint, RoiToolLogic::Select, RoiToolLogic::Merge, RoiToolLogic::Delete, RoiToolLogic::Dilate})
    {
        Roi().SetMaskEditMode(mode);
        expectRadialFits("mode-" + std::to_string(mode));
    }

    OpenMenu();
    ASSERT_TRUE(GetCore().GetMenuStateMachine()->AreMenusOpen());
    SeeWith(Left).Save("roi-menu-open");
    // The first pass sees the menu as it opened. The minmax action at its end changes the size for
    // the second pass, so the suffixes have to stay in step with that event.
    for (const char* size : {"", "-minimised"})
    {
        for (const std::string tab : {"generalTab", "meshesTab", "segmentationTab", "2DSegTab"})
        {
            PostMenuAction({.action = tab});
            ASSERT_TRUE(FindWidget(DisplayView::ToolMenu, tab + "Content")->IsVisible());
            // The widgets of a panel just shown find their places in a draw.
            SeeWith(Right);
            ExpectViewFits(DisplayView::ToolMenu, "roi-" + tab + size);
        }
        GetCore().GetEventManager()->Post(ZR::BasicEvents::GUIAction{.action = "minmax"}, 4);
        Step(90);
    }
}

// The parameter reaches the session through SetUpTool(GetParam()), so that one test body runs with
// either runtime.
class RoiToolInEitherRuntime : public RoiTool, public testing::WithParamInterface<VRSelector::State>
{
};

TEST_P(RoiToolInEitherRuntime, TheThumbCirclingOnThePadSizesTheBrushInALockedRegion)
{
    SetUpTool(GetParam());
    DrawBox({-0.08f, -0.1f, 1.05f}, {0.06f, 0.15f, 1.35f});
    Choose(Radial::Right);
    ASSERT_TRUE(Roi().GetLocked());
    const RoiToolLogic& logic = *Tools().GetHeldTool(true)->GetComponent<RoiToolLogic>();
    const float before = logic.GetBrushSize();

    // A touch and not a press, since a press would open the radial menu.
    Touch(Right, Button::Touchpad);
    for (int step = 0; step < 90; ++step)
    {
        // The angle runs from 0 to -8.9 radians, about 1.4 turns, clockwise when y points up.
        const float angle = -0.1f * float(step);
        MoveStick(Right, 0.8f * glm::vec2(std::cos(angle), std::sin(angle)));
    }
    Touch(Right, Button::Touchpad, false);
    MoveStick(Right, {0, 0});
    Step(10);
    const float after = logic.GetBrushSize();
    EXPECT_NE(after, before);
    // Whether the brush grows or shrinks is left open; what is fixed is the range of 4 to 64 mm,
    // with a small allowance for float rounding.
    EXPECT_GE(after, 0.004f - 1e-6f);
    EXPECT_LE(after, 0.064f + 1e-6f);
    // In steps of 4 mm.
    EXPECT_NEAR(after / 0.004f, std::round(after / 0.004f), 1e-3f);
}

TEST_P(RoiToolInEitherRuntime, TheControllerScreenShowsTheCurrentMask)
{
    m_headset.eyeSize = glm::ivec2(600);
    SetUpTool(GetParam());
    DrawBox({-0.08f, -0.1f, 1.05f}, {0.06f, 0.15f, 1.35f});
    Choose(Radial::Right);
    GetCore().GetCurrentProject()->SetMaskID(5, true);
    MoveProbe(Right, {0.05f, -1.2f, 1.35f});
    PointAt(Right, {0.05f, 0, 1.35f});
    LookAt(GetProbe(Right) - glm::vec3(0, 0.06f, 0));
    Step(4);
    const std::string runtime = GetParam() == VRSelector::Oculus ? "stick" : "wand";
    SeeWith(Right).Save("roi-controller-screen-" + runtime);

    // The swatch in the mask's palette colour, its number, and its volume in "units", as the volume names none.
    ASSERT_TRUE(GetCore().GetCurrentProject()->GetProjectUnit().empty() ||
                GetCore().GetCurrentProject()->GetProjectUnit() == "??");
    const ControllerScreen& screen = Tools().GetHeldTool(true)->GetComponent<RoiToolScene>()->GetScreen();
    screen.GetFrameBuffer().BindForReading();
    const Picture shown = Picture::Read(ControllerScreen::k_size);
    ZR::FrameBuffer::Unbind();
    shown.Save("roi-screen-mask-5-" + runtime);
    // The screen keeps linear colours.
    const glm::ivec3 swatch(glm::round(
        255.0f * glm::convertSRGBToLinear(glm::vec3(GetPaletteColorInt(RoiRules::PaletteIndexOfMask(5))) / 255.0f)));
    // The pixel's own alpha is put into the expected value, so that just the three colours are
    // compared, within 3.
    EXPECT_GT(shown.Count([&](glm::ivec4 pixel) { return IsNear(pixel, {swatch, pixel.a}, 3); }), 20);
    EXPECT_GT(shown.CountLit(), 150) << "the texts";
}
INSTANTIATE_TEST_SUITE_P(Runtimes, RoiToolInEitherRuntime, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

/// The region tool in a session, as the other user sees it.
class RoiToolInSession : public WithPeer<RoiTool>
{
protected:
    void SetUp() override
    {
        // The peer is set up before the volume is opened, so the tool is chosen and used with the
        // other user already there. Tests of this class do not call SetUpTool, as this does its
        // work.
        EnterVR();
        WithPeer::SetUp();
        Open({.voxelSize = {0.5f, 1, 2}});
        GetCore().GetMenuStateMachine()->SelectTool(true, "RoiTool");
        Step(2);
    }

    /// The strokes that reach the other user while the button is held at the tip for half a second, longer than a
    /// grip click that would give the hand its former tool.
    std::vector<MaskStroke> StrokesOfAClick(glm::vec3 tip, Button with = Button::Trigger)
    {
        MoveProbe(Right, tip);
        std::vector<MaskStroke> strokes;
        // Each stroke travels in one snapshot.
        const auto collectFor = [&](int frames) {
            // The predicate does the collecting: on each call it takes the strokes out of the
            // peer's slot and empties it, so that a stroke is not counted twice. The count is
            // lowered before the test, so for 30 frames it ends on the 31st call.
            Until([&] {
                for (const MaskStroke& stroke : m_peerWorld.m_buffer.GetSlot(StateSync::Sections::MaskStrokes))
                    strokes.push_back(stroke);
                m_peerWorld.m_buffer.SetSlot(StateSync::Sections::MaskStrokes, {});
                return --frames < 0;
            });
        };
        Press(Right, with);
        collectFor(30);
        Release(Right, with);
        // Strokes still on their way when the button comes up are gathered too, so that they do
        // not turn up in the next call's result.
        collectFor(20);
        EXPECT_EQ(Tools().GetRightToolName(), "RoiTool");
        return strokes;
    }
};

TEST_F(RoiToolInSession, TheOtherUserReceivesTheBoxTheStrokesAndTheShowMode)
{
    ConfigManager::SetBoolVariable("maskBlank", true);
    ConfigManager::SetBoolVariable("eraseCurrentMask", false);
    DrawBox({-0.3f, -0.3f, 0.6f}, {0.3f, 0.3f, 1.8f});
    Choose(Radial::Right);
    const StateSync::WorldValues& seen = m_peerWorld.Values();
    ASSERT_TRUE(Until([&] { return seen.roiLocked && Roi().GetLocked(); }));
    EXPECT_TRUE(IsAt(seen.roi[0], Roi().GetMin(), 1e-4f));
    EXPECT_TRUE(IsAt(seen.roi[1], Roi().GetMax(), 1e-4f));

    GetCore().GetCurrentProject()->SetMaskID(3, false);
    const glm::vec3 tip(0.01f, 0, 1.2f);
    const std::vector<MaskStroke> painted = StrokesOfAClick(tip);
    ASSERT_FALSE(painted.empty());
    const float radius =
        Tools().GetHeldTool(true)->GetComponent<RoiToolLogic>()->GetBrushSize() / Placement().GetScale();
    for (const MaskStroke& stroke : painted)
    {
        // The flags hold the mask's number with the option bits added to it, so an exact match
        // also shows that no other option, such as erase, was sent.
        EXPECT_EQ(stroke.flags, 3u + MaskStroke::MaskBlank);
        EXPECT_TRUE(IsAt(stroke.position, Placement().WorldToLocal(tip), 1e-3f));
        EXPECT_NEAR(stroke.radius, radius, 1e-4f);
    }

    // The grip held over the stroke erases.
    Press(Right, Button::Trigger);
    const std::vector<MaskStroke> erased = StrokesOfAClick(tip, Button::Grip);
    Release(Right, Button::Trigger);
    ASSERT_FALSE(erased.empty());
    // Some strokes without the erase bit are accepted, as the first ones may have been sent before
    // the grip took effect.
    EXPECT_TRUE(std::ranges::any_of(erased, [](const MaskStroke& stroke) {
        return stroke.flags == 3u + MaskStroke::MaskBlank + MaskStroke::Erase;
    }));

    // Peers name masks in a byte: a larger mask is painted here alone.
    GetCore().GetCurrentProject()->SetMaskID(300, false);
    EXPECT_TRUE(StrokesOfAClick(tip).empty());

    Choose(Radial::Up);
    EXPECT_TRUE(Until([&] { return seen.isShowingMasks == 2; })) << "Hide Unmasked";
}

/// Bright balls in 16 bits, in a region of the whole volume locked from the radial menu, with the Auto-Seg tab open.
class RoiSupervoxels : public RoiTool
{
protected:
    static constexpr int k_segments = 40;

    static float Brightness(glm::ivec3 voxel)
    {
        // A ball peaks at 0.8 and falls with the squared distance in voxels over 40, so it drops
        // to 0.2 at about 7.4 voxels, where the exponential is a quarter. The centres lie far
        // enough apart that the sum at each stays near 0.81.
        const glm::vec3 centres[] = {{8, 9, 10}, {22, 20, 12}, {15, 24, 24}, {24, 8, 22}};
        float value = 0;
        for (const glm::vec3& centre : centres)
            value += 0.8f * std::exp(-glm::distance2(glm::vec3(voxel), centre) / 40.0f);
        return std::min(value, 1.0f);
    }

    void SetUpRegion(Raster::DataType type = Raster::R16)
    {
        Open({.voxels = [](glm::ivec3 voxel, int) { return glm::vec4(Brightness(voxel)); },
              .type = type,
              .voxelSize = {0.5f, 1, 2}});
        EnterVR();
        GetCore().GetMenuStateMachine()->SelectTool(true, "RoiTool");
        Step(2);
        DrawBox({-0.3f, -0.3f, 0.6f}, {0.3f, 0.3f, 1.8f});
        Choose(Radial::Right);
        ASSERT_TRUE(Roi().GetLocked());
        OpenMenu();
        ClickWidget(Right, DisplayView::ToolMenu, "segmentationTab");
    }

    void SetThreshold(glm::vec2 window)
    {
        GetCore().GetCurrentProject()->GetRenderSchemes()->GetCurrentRender()->FindVect2("Threshold")->SetValue(window);
    }

    /// Holds the button for a little longer than the two seconds it takes, and lets go.
    void HoldLaunch()
    {
        PointAtWidget(Right, DisplayView::ToolMenu, "create_supervoxels_button");
        Press(Right, Button::Trigger);
        // 110 frames are 1.83 seconds, and the 12 that follow bring them to 2.03, on either side
        // of the 120 that two seconds take. The flag is checked in between with the trigger still
        // down, so a launch that comes too early is caught.
        Step(110);
        EXPECT_FALSE(RoiToolMenuHandler::IsSegmenting()) << "before two seconds";
        Step(12);
        Release(Right, Button::Trigger);
    }

    Raster ShownMask()
    {
        DenseVoxelRenderer& renderer = *GetCore().GetCurrentProject()->GetDVR().lock();
        renderer.ReadMaskBack();
        return *renderer.GetMaskRaster();
    }
};

class RoiSupervoxelsOfEachType : public RoiSupervoxels, public testing::WithParamInterface<Raster::DataType>
{
};

TEST_P(RoiSupervoxelsOfEachType, LabelOnlyWhatTheThresholdShowsAboutAsManyAsAskedAndAreSavedWithTheRegion)
{
    SetUpRegion(GetParam());
    SetThreshold({0.2f, 1.0f});
    auto* count = dynamic_cast<Slider*>(FindWidget(DisplayView::ToolMenu, "segmentCountSlider"));
    ASSERT_TRUE(count);
    count->SetValue(float(k_segments));
    HoldLaunch();
    ASSERT_TRUE(StepUntil([] { return !RoiToolMenuHandler::IsSegmenting(); }));
    Step(2);

    const Raster labels = ShownMask();
    ASSERT_EQ(labels.GetSize(), glm::ivec3(32));
    // Within a step of the data's components of the threshold, the data's rounding decides.
    const float step = GetParam() == Raster::R8 ? 1 / 255.0f : 1e-4f;
    std::set<uint16_t> ids;
    size_t outside = 0;
    for (int z = 0; z < 32; ++z)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                const uint16_t label = labels.Row<uint16_t>(y, z)[x];
                if (label == 0)
                    continue;
                ids.insert(label);
                outside += Brightness({x, y, z}) <= 0.2f - step;
            }
    EXPECT_EQ(outside, 0u);
    // The number asked for is a target and not a promise: for 40, from 30 to 50 segments are
    // accepted.
    EXPECT_NEAR(double(ids.size()), k_segments, 0.25 * k_segments);

    ASSERT_TRUE(StepUntil([&] { return !Roi().GetHasRunningTasks(); }));
    const fs::path file = fs::path(getenv("HOME")) / "mask.raw";
    WriteLabels(Renderer(), file);
    EXPECT_TRUE(Reference("mask", file)) << "the saved region mask is the one installed";
}

INSTANTIATE_TEST_SUITE_P(Types, RoiSupervoxelsOfEachType,
                         testing::Values(Raster::R8, Raster::R16, Raster::RG16, Raster::RF, Raster::RHF));

TEST_F(RoiSupervoxels, AWindowThatSelectsNothingEndsTheLaunchAndChangesNoMask)
{
    SetUpRegion();
    // The brightest voxel is about 0.81, so nothing reaches a window that starts at 0.95.
    SetThreshold({0.95f, 1.0f});
    HoldLaunch();
    ASSERT_TRUE(StepUntil([] { return !RoiToolMenuHandler::IsSegmenting(); }));
    const Raster labels = ShownMask();
    // As many zeros as there are labels means a wholly blank mask; the data size is in bytes, two
    // to a label.
    EXPECT_EQ(std::count(labels.Row<uint16_t>(0), labels.Row<uint16_t>(0) + labels.GetDataSize() / 2, 0),
              ptrdiff_t(labels.GetDataSize() / 2));
}

TEST_F(RoiSupervoxels, AProjectClosedDuringARunLeavesTheFlagClear)
{
    SetUpRegion();
    SetThreshold({0.2f, 1.0f});
    HoldLaunch();
    GetCore().CloseProjects();
    // IsSegmenting is asked without an object or a project, so the flag outlasts the project that
    // started the run and has to clear even though that project is gone.
    EXPECT_TRUE(StepUntil([] { return !RoiToolMenuHandler::IsSegmenting(); }));
}
TEST_F(RoiTool, BadMenuEventsChangeNothing)
{
    SetUpTool();
    DrawBox({-0.08f, -0.1f, 1.05f}, {0.06f, 0.15f, 1.35f});
    Choose(Radial::Right);
    Roi().SetMaskEditMode(RoiToolLogic::Select);
    ConfigManager::SetFloatVariable("mcSmoothness", 3);
    ConfigManager::SetIntVariable("dilateDirLock", 0);
    OpenMenu();
    // The events are heard: a good one takes effect.
    GetCore().GetEventManager()->Post(ZR::BasicEvents::GUIAction{.action = "select_dilate_direction", .argument = "1"},
                                      ZR::EVENT_GROUP_RIGHT_HAND);
    Step();
    ASSERT_EQ(ConfigManager::GetIntVariable("dilateDirLock"), 1);
    // Set to neither the starting 0 nor the 1 of the good event, so that a bad event that is read
    // as either would show at the end.
    ConfigManager::SetIntVariable("dilateDirLock", 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The kinds differ: an action that is not known, text that is no number or just begins like
    // one (a lenient parser would take 2.5 for 2), an empty text, NaN, for which ordered
    // comparisons are false, and numbers or names outside the choices offered.
    const ZR::BasicEvents::GUIAction events[] = {
        {.action = "no_such_action", .argument = "1"},
        {.action = "roi", .argument = "one"},
        {.action = "mask", .argument = "0x10"},
        {.action = "select_mask_mode", .argument = "2.5"},
        {.action = "select_dilate_direction", .argument = ""},
        {.action = "mc_sliders", .argument = "mc_smoothness", .value0 = nan},
        {.action = "mc_sliders", .argument = "mc_depth", .value0 = nan},
        {.action = "compactness", .value0 = nan},
        {.action = "segmentCount", .value0 = nan},
        {.action = "set_slice", .value0 = nan},
        {.action = "MC_Chn", .argument = "9"},
        {.action = "imaging_plane", .argument = "7"},
        {.action = "Brush", .argument = "Pyramid"},
    };
    for (const std::string tab : {"generalTab", "meshesTab", "segmentationTab", "2DSegTab"})
    {
        GetCore().GetEventManager()->Post(ZR::BasicEvents::GUIAction{.action = tab}, ZR::EVENT_GROUP_RIGHT_HAND);
        for (const ZR::BasicEvents::GUIAction& event : events)
            GetCore().GetEventManager()->Post(event, ZR::EVENT_GROUP_RIGHT_HAND);
        // A press and not an action, since deleting works by holding. The text 1x begins with the
        // number of the stored region, so a parser that ignores the rest would aim at it.
        GetCore().GetEventManager()->Post(ZR::BasicEvents::GUIPress{.action = "delete_item", .argument = "1x"},
                                          ZR::EVENT_GROUP_RIGHT_HAND);
        Step(4);
    }
    EXPECT_EQ(Roi().GetMaskEditMode(), RoiToolLogic::Select);
    EXPECT_EQ(Roi().GetSelectedRoiID(), 1);
    EXPECT_EQ(Roi().GetROICount(), 1);
    EXPECT_EQ(ConfigManager::GetFloatVariable("mcSmoothness"), 3);
    EXPECT_EQ(ConfigManager::GetIntVariable("dilateDirLock"), 2);
}

TEST_F(RoiTool, AnUnknownBrushPaintsWithNoCursorAndFailsNothing)
{
    SetUpTool();
    DrawBox({-0.08f, -0.1f, 1.05f}, {0.06f, 0.15f, 1.35f});
    Choose(Radial::Right);
    // The menu's buttons set type 0 or 1, so 5 is a value that can come from the setting alone.
    // The stroke below has to go through with it and leave the region locked.
    ConfigManager::SetIntVariable("ROIBrushType", 5);
    MoveProbe(Right, {0.01f, 0.01f, 1.2f});
    Press(Right, Button::Trigger);
    Step(4);
    Release(Right, Button::Trigger);
    Step(2);
    EXPECT_TRUE(Roi().GetLocked());
}

} // namespace
