/*
 * Drives the region tool's controller screen and turns thumb movement on the touchpad into brush
 * sizes. Touch and untouch events start and end the dial's input, and the per-frame update turns
 * the dial and passes a changed step to RoiToolLogic on the same tool. Drawing is driven by a
 * dirty flag: Refresh sets it, the next update draws, and drawing clears it. The mask line appears
 * only for a locked region and only if the last Refresh asked for it.
 */
#include "toolchain/tools/roi/roitoolscene.h"

#include "common/colors.h"
#include "core.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/swipecontrolcomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/roi/roitoollogic.h"
#include "toolchain/tools/roi/rules/roirules.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrtextengine/textengine.h"

#include <numbers>

namespace
{
// Initialized for its side effect: it registers the class under this name during static
// initialization.
const bool k_registered = ToolchainRegistry::Register<RoiToolScene>("RoiToolScene");

/// The dial rests in the middle of its last step: the smallest brush.
constexpr float k_restingAngle = 31 * std::numbers::pi_v<float> / 16;

std::string UnitText(const std::string& unit) { return unit.empty() || unit == "??" ? "units" : unit; }

// Returns null for a missing project, a missing region manager and an unlocked region alike, so
// that callers need a single test.
const ROIManager* LockedRegion(const VoxelProject* project)
{
    const ROIManager* roi = project ? project->GetROIManager() : nullptr;
    return roi && roi->GetLocked() ? roi : nullptr;
}
} // namespace

void RoiToolScene::Init(const pugi::xml_node& component)
{
    ScreenToolScene::Init(component);
    TouchpadDial::Wheel& wheel = m_dial.GetActiveWheel();
    wheel.stepCount = k_brushSteps;
    wheel.coasting = false;
    wheel.currentStep = 0;
    // With 16 steps to the turn, one spans 2π/16; the last runs from 30π/16 to 32π/16, and this is
    // its middle.
    wheel.angle = k_restingAngle;
    m_dial.cyclic = false;
    m_dial.stepCallback = [this] {
        // The thumb that turns the dial may also have started a swipe.
        if (auto* swipe = m_tool->GetComponent<SwipeControlComponent>())
            swipe->ResetActiveMode();
    };
}

bool RoiToolScene::OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button)
{
    ScreenToolScene::OnButtonTouch(controller, other, button);
    // The dial takes the touch only while the region is locked; otherwise the event is reported as
    // not handled.
    if (button != Controller::Touchpad || !LockedRegion(GetCore().GetCurrentProject()))
        return false;
    m_dial.Touch(Hands::GetAxis(*controller));
    return true;
}

bool RoiToolScene::OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button)
{
    ScreenToolScene::OnButtonUntouch(controller, other, button);
    if (button != Controller::Touchpad)
        return false;
    // Cleared whatever the lock says, as the region may have been unlocked while the thumb was
    // down.
    m_dial.touched = false;
    return true;
}

void RoiToolScene::OnPutAway()
{
    ScreenToolScene::OnPutAway();
    // The thumb may still be on the pad when the tool is put away, and the dial would go on
    // counting as touched.
    m_dial.touched = false;
}

void RoiToolScene::Update(float seconds)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
    {
        // Keeps the flag set for callers that run before the next draw, and drops the mask line
        // until a Refresh asks for it again.
        m_showDirty = true;
        m_showCount = false;
        DrawScreen();
        return;
    }
    const ROIManager& roi = *project->GetROIManager();
    // An unlocked region is drawn each frame, which blanks the screen without anyone having to
    // call Refresh on unlocking.
    if (m_showDirty || !roi.GetLocked())
        DrawScreen();

    const ControllerPtr& controller = m_tool->GetController();
    // A pressed pad does not turn the dial, so a click does not change the brush by accident.
    if (!controller || Hands::IsPressed(*controller, Controller::Touchpad) ||
        roi.GetMaskEditMode() != RoiToolLogic::Paint)
        return;
    m_dial.Update(Hands::GetAxis(*controller), seconds, [&](float strength) { controller->SetHapticPulse(strength); });
    // The size is passed on only after a movement, so a brush size set elsewhere is not
    // overwritten every frame. The count is reversed: step 15 gives size step 1, step 0 gives 16.
    if (m_dial.moved)
        if (auto* logic = m_tool->GetComponent<RoiToolLogic>())
            logic->SetBrushSizeStep(k_brushSteps - m_dial.GetActiveWheel().currentStep);
}

void RoiToolScene::Refresh(bool showCount, bool propagate)
{
    m_showDirty = true;
    m_showCount = showCount;
    if (!propagate || !m_tool->GetOtherHandComponent<RoiToolLogic>())
        return;
    // The other hand is called without propagation; otherwise the two would call each other
    // without end.
    if (auto* other = m_tool->GetOtherHandComponent<RoiToolScene>())
        other->Refresh(showCount, false);
}

void RoiToolScene::DrawScreen()
{
    const VoxelProject* project = GetCore().GetCurrentProject();
    const ROIManager* roi = LockedRegion(project);
    if (!roi || !m_showCount)
    {
        // An empty list of texts blanks the screen. The flag is cleared here too, or the blank
        // screen would be drawn again every frame.
        m_screen.Render({});
        m_showDirty = false;
        return;
    }
    const int id = roi->GetMaskID();
    const std::string swatch = "<c#" + GetPaletteColorHex(RoiRules::PaletteIndexOfMask(id)) + ">■</c>";
    const std::string grey = "<c#888888ff>";
    // The lone "3" is placed slightly off the unit's line to serve as its exponent, since the
    // figure is a volume.
    const ControllerScreen::Text texts[] = {
        {swatch + "  Mask #<b>" + std::to_string(id) + "</b>", ControllerScreen::k_lineStyle, {15, 35}},
        {ZR::Format("%s%1.1f</c>", grey.c_str(), project->GetOctree()->GetMaskedVolumeByID(uint16_t(id))),
         "Small",
         {15, 55},
         TEXT_ALIGN_LEFT},
        {grey + "3</c>", "Small", {135, 50}, TEXT_ALIGN_RIGHT},
        {grey + UnitText(project->GetProjectUnit()) + "</c>", "Small", {130, 55}, TEXT_ALIGN_RIGHT},
    };
    m_screen.Render(texts);
    m_showDirty = false;
}
