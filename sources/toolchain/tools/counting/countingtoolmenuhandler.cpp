/*
 * Turns presses and events from the counting tool's menu into changes of the current project and
 * the stored settings, and writes the resulting state back into the widgets. LoadMenu fills the
 * choices and ApplyTab redraws the selected tab from the project and the settings. OnMenuPress
 * starts a hold, Update advances it, and a finished hold runs its action through Complete; other
 * events reach a handler through the table in OnMenuEvent. Most handlers end by marking the other
 * hand's menu, which redraws itself in FollowOtherHand on its next Update.
 */
#include "toolchain/tools/counting/countingtoolmenuhandler.h"

#include "common/colors.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/countingpointmanager/countproofreader.h"
#include "foundation/roimanager/roimanager.h"
#include "hud/hud.h"
#include "projectfileio/project.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/counting/countingtoolscene.h"
#include "toolchain/tools/counting/rules/countingrules.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguiradiobutton.h"
#include "zrframework/zrgui/zrguisliders.h"
#include "zrframework/zrstrings.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <unordered_map>

using ZR::BasicEvents::GUIAction;

namespace
{
constexpr const char* k_layout = "CountingToolMenu.xml";
constexpr const char* k_channelNames[] = {"Ch. 1", "Ch. 2", "Ch. 3", "Ch. 4"};
constexpr glm::vec4 k_choiceColor(0.298f, 0.616f, 0.741f, 1.0f);
constexpr float k_oneSecond = 1, k_deleteAllSeconds = 2;
constexpr const char* k_regionCount = "%d of %d regions";
constexpr const char* k_coverage = "%0.2f";

// The initialiser registers the class as a side effect of static initialisation; the constant only
// gives the call a place at namespace scope.
const bool k_registered = ToolchainRegistry::Register<CountingToolMenuHandler>("CountingToolMenuHandler");

// Dereferences the manager unchecked, so the project must have one; OnMenuEvent tests for it
// before it dispatches.
CountingPointManager& Points(VoxelProject& project) { return *project.GetCountingPointManager(); }

/// Each change of a setting is kept at once.
template <class T>
void Store(const char* name, T value)
{
    // The setter is chosen by the exact type of the value: bool and int have their own, and
    // anything else is stored as a float. A caller that wants an integer setting must therefore
    // pass an int.
    if constexpr (std::is_same_v<T, bool>)
        ConfigManager::SetBoolVariable(name, value);
    else if constexpr (std::is_same_v<T, int>)
        ConfigManager::SetIntVariable(name, value);
    else
        ConfigManager::SetFloatVariable(name, value);
    ConfigManager::SaveConfig();
}

/// The length of a voxel's (x, y) diagonal, in which the kernel is measured.
float GetVoxelDiagonal(const VoxelProject* project)
{
    // Only x and y count: a voxel of 0.3 by 0.4 gives 0.5 whatever its depth. Without a project
    // the factor is 1, so a kernel length and its number of voxels are the same figure.
    return project ? glm::length(glm::vec2(project->GetProjectFile().GetVoxelSize())) : 1.0f;
}

float GetCoverage(const CountProofreader& proofreader, int stride)
{
    // The proofreader is asked only about strides from 1 to its maximum; any other stride reads as
    // full coverage. With a maximum of 0 that is every stride.
    return stride >= 1 && stride <= proofreader.GetMaxStride() ? proofreader.GetCoverageForStride(stride) : 100.0f;
}

RadioButton* FindChoice(GUIActor* menu, const std::string& name)
{
    // Null both when no menu is built and when the lookup finds nothing, so callers test the
    // result before use.
    return menu ? menu->FindActor<RadioButton>(name) : nullptr;
}
} // namespace

// Each hold pairs a button's action with a duration and the work to do on completion; run_tiled
// alone has a further callback, for a hold that is broken off. The callbacks capture this, so they
// stay valid only while the handler remains at the same address.
CountingToolMenuHandler::CountingToolMenuHandler(Tool* tool)
    : ToolMenuHandler(tool),
      m_tabs({{"manual", "Manual"}, {"automated", "Automated"}, {"proofread", "Proofread"}}),
      m_holds({
          {"run_tiled", "auto_count_countdown", [] { return k_oneSecond; },
           [this](int) {
               return Complete([this](VoxelProject& project) {
                   // The colour is handed over before the convolution starts, so it is already in
                   // place while the count runs.
                   Points(project).SetAutoCountColor(GetPlacingColor());
                   project.TiledConvolution(true);
               });
           },
           [this] { KeepVrOn(); }},
          {"delete_all_points", "delete_all_points_countdown", [] { return k_deleteAllSeconds; },
           [this](int) { return Complete([](VoxelProject& project) { Points(project).EraseAllPoints(); }); }},
          {"start_proofread", "proofread_countdown", [] { return k_oneSecond; },
           [this](int) {
               return Complete([this](VoxelProject& project) {
                   Points(project).SetAutoCountColor(GetPlacingColor());
                   Points(project).StartProofreading();
               });
           }},
          {"setup_proofread", "calculate_subregions_countdown", [] { return k_oneSecond; },
           [this](int) {
               return Complete([this](VoxelProject& project) {
                   // Set-up runs before the stride is touched. The stride then goes back to 1
                   // whatever it was, and ShowStride redraws the slider and labels from the
                   // proofreader as set-up left it.
                   Points(project).SetupProofreading();
                   project.GetCountProofreader()->SetStride(1);
                   ShowStride(project, 1);
               });
           }},
          {"resume_session", "resume_session_countdown", [] { return k_oneSecond; },
           [this](int) {
               return Complete([this](VoxelProject& project) {
                   Points(project).ResumeProofreading();
                   // The stride is read after the session has resumed and is not reset to 1 as in
                   // set-up, so the menu shows the one now in force.
                   ShowStride(project, project.GetCountProofreader()->GetStride());
               });
           }},
          {"save_session", "save_session_countdown", [] { return k_oneSecond; },
           [this](int) { return Complete([](VoxelProject& project) { Points(project).StopProofreading(); }); }},
      })
{
}

CountingToolScene* CountingToolMenuHandler::GetScene() const { return m_tool->GetComponent<CountingToolScene>(); }

/// The colour that new points take: the eraser's is the first.
int CountingToolMenuHandler::GetPlacingColor() const
{
    // A missing scene also gives colour 0, so callers always receive a colour that is not the
    // eraser.
    const int color = GetScene() ? GetScene()->GetColorIndex() : 0;
    return color == CountingRules::k_eraser ? 0 : color;
}

/// A count may turn the headset off while it runs, which a cancelled hold must not leave pending.
void CountingToolMenuHandler::KeepVrOn()
{
    // Undoes the two calls that OnMenuPress makes for run_tiled: the timer goes back to 0, and an
    // empty text of no duration replaces the warning.
    GetCore().GetVRSelector()->SetVrOffTimer(0);
    GetCore().GetHUD()->ShowWarning("", 0);
}

bool CountingToolMenuHandler::IsShowingAutomatedTab() const { return m_menu && m_tabs.GetSelected() == Automated; }

std::unique_ptr<GUIActor> CountingToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout(k_layout);
    // The lines below dereference m_menu, so a layout that did not load has to leave here.
    if (!root)
        return root;

    VoxelProject* project = GetCore().GetCurrentProject();
    // The lists must be filled before ApplyTab, because the automated tab selects an entry in
    // them.
    FillChoices(project);
    SetChecked(*m_menu, "auto_count_vr_option", ConfigManager::GetBoolVariable("autoCountVROff"));
    SetChecked(*m_menu, "show_last_result_option", ConfigManager::GetBoolVariable("showLastCountResult"));
    SetChecked(*m_menu, "region_overlap_option", ConfigManager::GetBoolVariable("showProofRegionOvelap"));
    m_tabs.Show(*m_menu);
    ApplyTab();
    return root;
}

void CountingToolMenuHandler::FillChoices(const VoxelProject* project)
{
    FillColorList(*m_menu, "count_color_radio_button", GetScene() ? GetScene()->GetColorIndex() : 0);
    if (RadioButton* channels = FindChoice(m_menu, "auto_channel_radio_button"))
    {
        // Between one and four channels are offered: a project with six shows the four names, and
        // no project shows only the first.
        const int count = std::clamp(project ? project->GetChannelCount() : 1, 1, int(std::size(k_channelNames)));
        const std::vector<std::string> names(k_channelNames, k_channelNames + count);
        // The stored channel may come from a project with more channels. A stored 3 with two
        // channels selects entry 1, while the setting itself keeps its value.
        const int chosen = std::clamp(ConfigManager::GetIntVariable("autoCountChn"), 0, count - 1);
        channels->FillCheckBoxList({1, count}, chosen, names, k_choiceColor);
    }
    // Low is entry 0 and High is entry 1, so the flag maps in reverse: true selects 0.
    // ShowAutomatedTab and SelectResolution depend on the same order.
    if (RadioButton* resolutions = FindChoice(m_menu, "auto_res_radio_button"))
        resolutions->FillCheckBoxList({1, 2}, ConfigManager::GetBoolVariable("autoCountUseLowRes") ? 0 : 1,
                                      {"Low", "High"}, k_choiceColor);
}

// Reads its state afresh from the project and the settings, so it serves equally after loading,
// after a change of tab and after a change made by the other hand.
void CountingToolMenuHandler::ApplyTab()
{
    if (!m_menu)
        return;
    VoxelProject* project = GetCore().GetCurrentProject();
    m_tabs.Show(*m_menu);
    switch (m_tabs.GetSelected())
    {
    case Manual:
        // Both boxes mirror flags held by the project's points, so without a project they are left
        // as they are.
        if (project)
        {
            SetChecked(*m_menu, "show_outsideROI_checkbox", Points(*project).GetShowOutsideROI());
            SetChecked(*m_menu, "show_counting_points_checkbox", Points(*project).GetShowCount());
        }
        break;
    case Automated:
        ShowAutomatedTab();
        break;
    case Proofread:
        ShowProofreadTab();
        break;
    }
}

void CountingToolMenuHandler::ShowAutomatedTab()
{
    const int channel = ConfigManager::GetIntVariable("autoCountChn");
    // The inner max keeps the upper bound at 0 for an empty list; without it the bound would be
    // -1, and std::clamp is undefined when the upper bound lies below the lower.
    if (RadioButton* channels = FindChoice(m_menu, "auto_channel_radio_button"))
        channels->SelectCheckBox(std::clamp(channel, 0, std::max(0, channels->GetChildCount() - 1)));
    if (RadioButton* resolutions = FindChoice(m_menu, "auto_res_radio_button"))
        resolutions->SelectCheckBox(ConfigManager::GetBoolVariable("autoCountUseLowRes") ? 0 : 1);
    SetChecked(*m_menu, "auto_count_vr_option", ConfigManager::GetBoolVariable("autoCountVROff"));
    SetChecked(*m_menu, "show_last_result_option", ConfigManager::GetBoolVariable("showLastCountResult"));
    SetActionAvailable(m_menu->FindActor("run_tiled"), true);

    const float diagonal = GetVoxelDiagonal(GetCore().GetCurrentProject());
    // The setting holds a length, while the menu shows whole voxels of this project. The length is
    // turned into a voxel count and stored again as count times diagonal, so 7 voxels with a
    // diagonal of 0.5 store 3.5. Drawing this tab therefore writes the setting, and the same
    // length can show another count in a project with other voxels.
    const int kernel = CountingRules::GetKernelVoxels(ConfigManager::GetFloatVariable("autoCountKernel"), diagonal);
    Store("autoCountKernel", float(kernel) * diagonal);
    SetValueLabel(*m_menu, "kernel_value", std::to_string(kernel));
    if (auto* slider = m_menu->FindActor<Slider>("auto_count_kernel_slider"))
        slider->SetValue(float(kernel));
}

void CountingToolMenuHandler::ShowProofreadTab()
{
    SetChecked(*m_menu, "region_overlap_option", ConfigManager::GetBoolVariable("showProofRegionOvelap"));
    SetChecked(*m_menu, "all_proof_points_option", ConfigManager::GetBoolVariable("showAllProofPoints"));
    SetChecked(*m_menu, "show_proof_results_option", false);

    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
    {
        // Stands in for the proofreader's limit so that the slider still has a range without a
        // project; the coverage then reads 100.00 and the region count stays blank.
        constexpr int k_defaultMaxStride = 2;
        const CountingRules::StrideSlider slider = CountingRules::GetStrideSlider(0, k_defaultMaxStride);
        SetSlider(*m_menu, "proofread_stride_slider", 0, slider.maximum, slider.position);
        SetValueLabel(*m_menu, "proofread_stride_value", ZR::Format(k_coverage, 100.0f));
        SetValueLabel(*m_menu, "region_count_Label", "");
        return;
    }
    ShowStride(*project, project->GetCountProofreader()->GetStride());
    RefreshProofreadButtons();
}

/// The slider, the share of the volume that the stride's regions cover and how many of them it visits.
void CountingToolMenuHandler::ShowStride(const VoxelProject& project, int stride)
{
    if (!m_menu)
        return;
    // The stride comes from the caller, but its limit and coverage come from the proofreader, so
    // set-up or resuming must be finished before this is called.
    const CountProofreader& proofreader = *project.GetCountProofreader();
    const int maxStride = proofreader.GetMaxStride();
    const CountingRules::StrideSlider slider = CountingRules::GetStrideSlider(stride, maxStride);
    SetSlider(*m_menu, "proofread_stride_slider", 0, slider.maximum, slider.position);
    SetValueLabel(*m_menu, "proofread_stride_value", ZR::Format(k_coverage, GetCoverage(proofreader, stride)));
    const int regions = CountingRules::GetRegionCount(maxStride);
    // The count appears only once regions exist, in the form "3 of 12 regions"; until then the
    // label is blank.
    SetValueLabel(*m_menu, "region_count_Label",
                  proofreader.HasRegions()
                      ? ZR::Format(k_regionCount, CountingRules::GetVisitedRegionCount(stride, maxStride), regions)
                      : "");
}

void CountingToolMenuHandler::RefreshProofreadButtons()
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!m_menu || !project)
        return;
    // A running session enables saving and blocks both starting and set-up. Outside a session
    // set-up is open, but starting also needs regions: with none calculated, only set-up is
    // available of these three.
    const bool inSession = Points(*project).GetState() == CountingPointManager::Proofreading;
    const bool canStart = !inSession && project->GetCountProofreader()->HasRegions();
    SetActionAvailable(m_menu->FindActor("start_proofread"), canStart);
    SetActionAvailable(m_menu->FindActor("calculate_subregions"), !inSession);
    SetActionAvailable(m_menu->FindActor("save_session"), inSession, MenuColor::k_save);
}

/// The first flag of the pair is for the right hand's menu, the second for the left's.
void CountingToolMenuHandler::MarkOtherHand()
{
    if (VoxelProject* project = GetCore().GetCurrentProject())
    {
        // The pair is set outright: a change made with the right hand writes {false, true}, so
        // only the left menu redraws.
        const bool right = m_tool->IsRightHand();
        Points(*project).SetAreMenusDirty({!right, right});
    }
}

// Unlike MarkOtherHand, this keeps the mark already waiting for this hand: from the right hand,
// {true, false} becomes {true, true}. The setter receives the new pair together with its value, so
// one call on the manager carries both.
void CountingToolMenuHandler::AddOtherHandsMark(
    const std::function<void(CountingPointManager&, std::pair<bool, bool>)>& set)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
        return;
    std::pair<bool, bool> dirty = Points(*project).GetAreMenusDirty();
    (m_tool->IsRightHand() ? dirty.second : dirty.first) = true;
    set(Points(*project), dirty);
}

void CountingToolMenuHandler::FollowOtherHand()
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
        return;
    std::pair<bool, bool> dirty = Points(*project).GetAreMenusDirty();
    // Refers into the local copy of the pair, so clearing it has no effect on the manager until
    // the pair is written back below. The other hand's flag goes back as it was read.
    bool& mine = m_tool->IsRightHand() ? dirty.first : dirty.second;
    if (!mine)
        return;
    mine = false;
    // The mark is cleared even when no menu is built. ApplyTab then does nothing, and nothing is
    // lost, since LoadMenu reads the current state when it builds one.
    Points(*project).SetAreMenusDirty(dirty);
    ApplyTab();
}

/// A finished hold, with a project: its action, then the buttons and the other hand's menu follow.
bool CountingToolMenuHandler::Complete(const std::function<void(VoxelProject&)>& action)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
        return false;
    // The action runs first, because the button states are derived from the session and regions it
    // may have changed. Without a project nothing runs and the result is false.
    action(*project);
    RefreshProofreadButtons();
    MarkOtherHand();
    return true;
}

void CountingToolMenuHandler::Update(float seconds)
{
    FollowOtherHand();
    m_holds.Update(m_menu, seconds, *m_tool);
}

void CountingToolMenuHandler::OnMenuPress(const ZR::BasicEvents::GUIPress& event)
{
    m_holds.Press(event.action, event.argument, event.pointer);
    if (event.action == "run_tiled" && ConfigManager::GetBoolVariable("autoCountVROff"))
    {
        // Both times match the one-second hold of run_tiled, one in seconds and the other in
        // milliseconds. The timer starts with the press, not when the hold completes, so letting
        // go or cancelling has to set it back to 0.
        constexpr float k_vrOffSeconds = 1;
        constexpr int k_warningMilliseconds = 1000;
        GetCore().GetVRSelector()->SetVrOffTimer(k_vrOffSeconds);
        GetCore().GetHUD()->ShowWarning("VR is turning off soon", k_warningMilliseconds);
    }
}

void CountingToolMenuHandler::OnMenuEvent(const GUIAction& event)
{
    // Built once and shared by all instances; the entries are member pointers, called on the
    // handler that received the event.
    static const std::unordered_map<std::string, Handler> k_handlers = {
        {"select_count_color", &CountingToolMenuHandler::SelectColor},
        {"show_counting_points", &CountingToolMenuHandler::ShowPoints},
        {"show_outsideROI", &CountingToolMenuHandler::ShowOutsideRegion},
        {"wrist_selection_action", &CountingToolMenuHandler::RefreshBothMenus},
        {"create_roi_with_points", &CountingToolMenuHandler::CreateRegionWithPoints},
        {"set_kernel_size", &CountingToolMenuHandler::SetKernelSize},
        {"select_count_chn", &CountingToolMenuHandler::SelectChannel},
        {"select_count_res", &CountingToolMenuHandler::SelectResolution},
        {"auto_count_VRoff", &CountingToolMenuHandler::SetVrOff},
        {"show_last_result", &CountingToolMenuHandler::ShowLastResult},
        {"set_proofread_stride", &CountingToolMenuHandler::SetStride},
        {"show_region_overlap", &CountingToolMenuHandler::ShowRegionOverlap},
        {"show_all_proof_points", &CountingToolMenuHandler::ShowAllProofPoints},
        {"show_proof_output", &CountingToolMenuHandler::ShowProofOutput},
    };

    VoxelProject* project = GetCore().GetCurrentProject();
    // The handlers take the project by reference and reach its points through Points, so both must
    // exist before anything is dispatched.
    if (!project || !project->GetCountingPointManager())
        return;
    // Every event is offered to the holds first; the action name tells them which button was let
    // go.
    m_holds.Release(m_menu, event.action);
    if (event.action == "run_tiled")
        GetCore().GetVRSelector()->SetVrOffTimer(0);
    // A tab's action ends here, with the newly selected tab redrawn from current state.
    if (const std::optional tab = m_tabs.Find(event.action); tab && m_menu)
    {
        m_tabs.Select(*m_menu, *tab);
        return ApplyTab();
    }
    // Actions without an entry, such as those of the hold buttons, are ignored here; their work is
    // done by the holds.
    if (const auto handler = k_handlers.find(event.action); handler != k_handlers.end())
        (this->*handler->second)(event, *project);
}

void CountingToolMenuHandler::SelectColor(const GUIAction& event, VoxelProject&)
{
    // An argument that does not parse, or an index of k_seriesCount or more, changes nothing. The
    // colour goes to this tool's own scene, and the other hand's menu is not marked.
    const std::optional color = ParseIndex(event.argument);
    if (color && *color < CountingRules::k_seriesCount && GetScene())
        GetScene()->SetColor(*color);
}

void CountingToolMenuHandler::ShowPoints(const GUIAction& event, VoxelProject&)
{
    const bool shown = event.checked;
    AddOtherHandsMark([shown](CountingPointManager& points, auto dirty) { points.SetShowCount(shown, dirty); });
}

void CountingToolMenuHandler::ShowOutsideRegion(const GUIAction& event, VoxelProject&)
{
    const bool shown = event.checked;
    AddOtherHandsMark([shown](CountingPointManager& points, auto dirty) { points.SetShowOutsideROI(shown, dirty); });
}

void CountingToolMenuHandler::RefreshBothMenus(const GUIAction&, VoxelProject& project)
{
    // This hand is marked too, so both menus redraw on their next Update.
    Points(project).SetAreMenusDirty({true, true});
}

/// Makes the region of interest, or the whole volume, a mask of the voxels under the points.
void CountingToolMenuHandler::CreateRegionWithPoints(const GUIAction&, VoxelProject& project)
{
    ROIManager& regions = *project.GetROIManager();
    // A region is kept only if it is shown, locked and has an ID above 0. Region 3, shown and
    // locked, stays as it is; unlock it, and region 0 is selected and given a box instead.
    const bool keepsLockedRegion = regions.GetShowRoi() && regions.GetLocked() && regions.GetSelectedRoiID() > 0;
    if (!keepsLockedRegion)
    {
        // The box is copied before region 0 is selected, so it is still that of the region shown
        // until now. With no region shown, the bounds of the volume are used.
        const auto [low, high] = regions.GetShowRoi() ? std::pair(regions.GetMin(), regions.GetMax())
                                                      : project.GetTransformation()->GetBounds();
        regions.SelectRoiByID(0);
        regions.SetRoiBB(low, high, true);
        regions.SaveRoiMeta(false);
    }
    regions.SetLocked(true);
    regions.SetAreMenusDirty({true, true});
    // The mask is made after the region is settled and locked, and the histogram after the mask,
    // so each step works on the result of the one before.
    Points(project).CreateMaskRasterWithPoints(&project);
    project.CreateHistogram();
}

void CountingToolMenuHandler::SetKernelSize(const GUIAction& event, VoxelProject& project)
{
    // Ignores slider events while another tab is selected; the test also guarantees that m_menu is
    // set for the label below.
    if (!IsShowingAutomatedTab())
        return;
    const float kernel = CountingRules::GetKernelFromSlider(event.value0);
    // Stored as a length: a kernel of 5 with a diagonal of 0.5 is kept as 2.5 while the label
    // reads 5. ShowAutomatedTab makes the conversion back.
    Store("autoCountKernel", kernel * GetVoxelDiagonal(&project));
    SetValueLabel(*m_menu, "kernel_value", std::to_string(int(kernel)));
    MarkOtherHand();
}

void CountingToolMenuHandler::SelectChannel(const GUIAction& event, VoxelProject& project)
{
    const std::optional channel = ParseIndex(event.argument);
    // Checked against the project's real channel count, not the length of the list. A refused
    // index leaves the setting and both menus untouched.
    if (!channel || *channel >= project.GetChannelCount())
        return;
    if (RadioButton* channels = FindChoice(m_menu, "auto_channel_radio_button"))
        channels->SelectCheckBox(*channel);
    Store("autoCountChn", *channel);
    MarkOtherHand();
}

void CountingToolMenuHandler::SelectResolution(const GUIAction& event, VoxelProject&)
{
    const std::optional resolution = ParseIndex(event.argument);
    if (!resolution)
        return;
    // Any index other than 0 counts as High: "1" selects entry 1 and stores false for low
    // resolution.
    if (RadioButton* resolutions = FindChoice(m_menu, "auto_res_radio_button"))
        resolutions->SelectCheckBox(*resolution != 0);
    Store("autoCountUseLowRes", *resolution == 0);
    MarkOtherHand();
}

void CountingToolMenuHandler::SetVrOff(const GUIAction& event, VoxelProject&)
{
    // Nothing happens to the headset here; OnMenuPress reads the setting at the next press of
    // run_tiled.
    Store("autoCountVROff", event.checked);
    MarkOtherHand();
}

void CountingToolMenuHandler::ShowLastResult(const GUIAction& event, VoxelProject& project)
{
    Store("showLastCountResult", event.checked);
    // Switching off also stops drawing the points at once, while switching on only stores the
    // setting.
    if (!event.checked)
        Points(project).SetDrawLastTempPoints(false);
    MarkOtherHand();
}

/// The stride cannot change while a session runs; the slider then goes back to it.
void CountingToolMenuHandler::SetStride(const GUIAction& event, VoxelProject& project)
{
    CountProofreader& proofreader = *project.GetCountProofreader();
    int stride = proofreader.GetStride();
    if (Points(project).GetState() != CountingPointManager::Proofreading)
        stride = CountingRules::GetStrideFromSlider(event.value0, stride, proofreader.GetMaxStride());
    // During a session the current stride is simply set again, so both cases share the redraw and
    // the other hand's mark.
    proofreader.SetStride(stride);
    ShowStride(project, stride);
    MarkOtherHand();
}

void CountingToolMenuHandler::ShowRegionOverlap(const GUIAction& event, VoxelProject&)
{
    // LoadMenu and ShowProofreadTab read this key with the same spelling; changed in one place
    // alone, the option would no longer be read back.
    Store("showProofRegionOvelap", event.checked);
    MarkOtherHand();
}

void CountingToolMenuHandler::ShowAllProofPoints(const GUIAction& event, VoxelProject&)
{
    Store("showAllProofPoints", event.checked);
    MarkOtherHand();
}

void CountingToolMenuHandler::ShowProofOutput(const GUIAction& event, VoxelProject& project)
{
    // Passed to the points manager and not written to the stored settings, unlike the two options
    // above.
    Points(project).SetShowLastProofOutput(event.checked);
    MarkOtherHand();
}
