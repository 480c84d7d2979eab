/*
 * Fills one hand's menu from the volume's `RayCaster` and the tool's logic, and turns menu events
 * into changes on them. Loading fills the widgets once; after that `Update` refreshes those that
 * show the ray caster's state when this hand's dirty flag is set. Changes to the limits, the map
 * mode and the ray options mark the other hand's menu dirty, so that it catches up on its next
 * update. The lock mode and the box width belong to this tool's own logic and do not pass through
 * the flags. The refreshers do nothing while there is no menu.
 */
#include "toolchain/tools/raycaster/raycastertoolmenuhandler.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "projects/raycaster/raycaster.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/toolmenuwidgets.h"
#include "toolchain/tools/raycaster/raycastertoollogic.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguihistogram.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguiradiobutton.h"
#include "zrframework/zrgui/zrguisliders.h"
#include "zrframework/zrstrings.h"

#include <algorithm>

namespace
{
const bool k_registered = ToolchainRegistry::Register<RayCasterToolMenuHandler>("RayCasterToolMenuHandler");

constexpr const char* k_layout = "RayCasterToolMenu.xml";
constexpr const char* k_histogram = "IntensityVsDisHistogram";
constexpr const char* k_thresholds = "RayThresholdsSlider";
constexpr const char* k_thickness = "ThicknessText";
constexpr const char* k_volume = "VolumeText";
constexpr const char* k_lockModes = "ray_lock_radio_button";
constexpr const char* k_showRays = "show_ray_checkbox";
constexpr const char* k_skipPreview = "skip_preview_checkbox";
constexpr const char* k_boxScaleValue = "boxScaleValue";
constexpr const char* k_boxScaleSlider = "boxScaleSlider";
constexpr const char* k_castOnLaunch = "auto_ray_cast_checkbox";
constexpr const char* k_castOnLaunchSetting = "rayCastOnLaunch";

/// In the order of `RayBox::RayLockMode`, two columns of two.
const std::vector<std::string> k_lockModeNames{"Unlocked", "Axial", "Sagittal", "Coronal"};
constexpr glm::ivec2 k_lockModeGrid(2, 2);
constexpr float k_widestBox = 0.2f; ///< Half-width, in box units.

std::string UnitOf(const VoxelProject& project)
{
    const std::string unit = project.GetProjectUnit();
    // The labels need a word after the number even when the project names no unit.
    return unit.empty() ? "units" : unit;
}

/// The box's cross-section, which is twice its half-width in shares of the volume's largest edge, squared.
float BoxArea(const VoxelProject& project, float halfWidth)
{
    const glm::vec3 stack = project.GetStackSize();
    const float largest = std::max({stack.x, stack.y, stack.z});
    // With a half-width of 0.015 and a largest edge of 1000, the side is 30 and the area 900.
    const float side = 2 * halfWidth * largest;
    return side * side;
}
} // namespace

std::unique_ptr<GUIActor> RayCasterToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout(k_layout);
    if (!root)
        return root;
    const VoxelProject* project = GetCore().GetCurrentProject();
    const RayCaster* rays = project ? project->GetRayCaster() : nullptr;
    if (rays)
    {
        RefreshThresholds(*rays);
        RefreshMeasurements(*rays, *project);
        RefreshHistogram(*rays);
    }
    // Needs no volume, like the launch option below, so both are filled even when nothing is
    // loaded.
    RefreshLockModes();
    if (rays)
    {
        RefreshCheckBoxes(*rays);
        RefreshBoxScale(*project);
    }
    RefreshLaunchCheckBox();
    return root;
}

void RayCasterToolMenuHandler::Update(float)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
        return;
    RayCaster& rays = *project->GetRayCaster();
    // Works on a copy of both flags: `mine` is cleared in it and the pair is written back, so the
    // other hand's flag keeps its value for that menu to find.
    auto [right, left] = rays.GetAreMenusDirty();
    bool& mine = m_tool->IsRightHand() ? right : left;
    if (mine)
    {
        mine = false;
        rays.SetAreMenusDirty({right, left});
        RefreshHistogram(rays);
        RefreshThresholds(rays);
        RefreshMeasurements(rays, *project);
        RefreshCheckBoxes(rays);
    }
    // Read every frame, because the setting lives in the configuration and changing it marks no
    // menu dirty.
    RefreshLaunchCheckBox();
}

void RayCasterToolMenuHandler::OnMenuEvent(const ZR::BasicEvents::GUIAction& event)
{
    const std::string& name = event.action;
    // This event and the next need no volume, so they are handled before the project is looked up.
    if (name == "select_ray_lock_mode")
    {
        auto* logic = m_tool->GetComponent<RayCasterToolLogic>();
        // An argument that does not parse as an index leaves the lock mode as it was.
        if (const std::optional mode = ParseIndex(event.argument); mode && logic)
            logic->SetLockMode(*mode);
        return;
    }
    if (name == "cast_ray_on_launching")
    {
        ConfigManager::SetBoolVariable(k_castOnLaunchSetting, event.checked);
        return;
    }

    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
        return;
    RayCaster& rays = *project->GetRayCaster();
    if (name == "ray_distance_thresholds")
    {
        // The two values are sorted: 0.7 and 0.2 are stored as 0.2 and 0.7. This keeps the
        // measured thickness from going negative.
        rays.SetSlabLimits({std::min(event.value0, event.value1), std::max(event.value0, event.value1)});
        // The dragged slider already shows the new limits; the histogram's thresholds and the
        // labels have to follow.
        RefreshHistogram(rays);
        MarkOtherMenuDirty(rays);
        RefreshMeasurements(rays, *project);
    }
    else if (name == "select_ray_map_mode")
    {
        if (const std::optional mode = ParseIndex(event.argument))
        {
            rays.SetRayMapMode(*mode);
            MarkOtherMenuDirty(rays);
        }
    }
    else if (name == "export")
        rays.RequestExport();
    else if (name == "deleteSavedSites")
    {
        rays.DeleteSites();
        rays.ClearResultLabels();
    }
    else if (name == "show_rays")
    {
        rays.SetShowRays(event.checked);
        MarkOtherMenuDirty(rays);
    }
    else if (name == "skip_preview")
    {
        rays.SetSkipPreview(event.checked);
        MarkOtherMenuDirty(rays);
    }
    else if (name == "boxScale")
    {
        // The label takes the slider's own value, while the logic snaps it to a voxel step. No
        // menu is marked dirty, since the width belongs to this tool and not to the ray caster.
        ShowBoxArea(*project, event.value0);
        if (auto* logic = m_tool->GetComponent<RayCasterToolLogic>())
            logic->SetBoxScale(event.value0);
    }
}

void RayCasterToolMenuHandler::MarkOtherMenuDirty(RayCaster& rays) const
{
    const bool right = m_tool->IsRightHand();
    // From the right hand this sets right to false and left to true; from the left hand, the
    // reverse.
    rays.SetAreMenusDirty({!right, right});
}

void RayCasterToolMenuHandler::RefreshHistogram(const RayCaster& rays)
{
    auto* histogram = m_menu ? m_menu->FindActor<Histogram>(k_histogram) : nullptr;
    if (!histogram)
        return;
    histogram->SetBins(rays.GetProfileTable());
    histogram->SetXThresholds(rays.GetSlabLimits());
}

void RayCasterToolMenuHandler::RefreshThresholds(const RayCaster& rays)
{
    auto* slider = m_menu ? m_menu->FindActor<DoubleSlider>(k_thresholds) : nullptr;
    if (!slider)
        return;
    const glm::vec2 limits = rays.GetSlabLimits();
    slider->SetLower(limits.x);
    slider->SetUpper(limits.y);
}

void RayCasterToolMenuHandler::RefreshMeasurements(const RayCaster& rays, const VoxelProject& project)
{
    if (!m_menu)
        return;
    const glm::vec2 limits = rays.GetSlabLimits();
    const glm::vec3 box = rays.GetBoxDimensions();
    // The limits are shares of the box's length along the rays, its y side. With limits 0.2 and
    // 0.7 on a box of 10 by 40 by 10, the thickness is 20 and the volume 2000.
    const float thickness = (limits.y - limits.x) * box.y;
    const float volume = box.z * box.x * thickness;
    const std::string unit = UnitOf(project);
    SetLabel(*m_menu, k_thickness, ZR::Format("Thickness: %.2f %s", thickness, unit.c_str()));
    SetLabel(*m_menu, k_volume, ZR::Format("Volume: %.2f cubic %s", volume, unit.c_str()));
}

void RayCasterToolMenuHandler::RefreshLockModes()
{
    auto* modes = m_menu ? m_menu->FindActor<RadioButton>(k_lockModes) : nullptr;
    const auto* logic = m_tool->GetComponent<RayCasterToolLogic>();
    // Checks the mode that the logic holds, so a menu loaded again comes up with the choice made
    // before.
    if (modes && logic)
        modes->FillCheckBoxList(k_lockModeGrid, logic->GetLockMode(), k_lockModeNames,
                                GUILoader::GetInstance().GetColorVariable("AccentSolid"));
}

void RayCasterToolMenuHandler::RefreshCheckBoxes(const RayCaster& rays)
{
    if (!m_menu)
        return;
    SetChecked(*m_menu, k_showRays, rays.GetShowRays());
    SetChecked(*m_menu, k_skipPreview, rays.GetSkipPreview());
}

void RayCasterToolMenuHandler::RefreshBoxScale(const VoxelProject& project)
{
    const auto* logic = m_tool->GetComponent<RayCasterToolLogic>();
    if (!m_menu || !logic)
        return;
    ShowBoxArea(project, logic->GetBoxWidth());
    // The slider starts at one voxel step, the smallest width that `SetBoxScale` yields.
    SetSlider(*m_menu, k_boxScaleSlider, float(RayCasterToolLogic::GetWidthStep(project)), k_widestBox,
              logic->GetBoxWidth());
}

void RayCasterToolMenuHandler::ShowBoxArea(const VoxelProject& project, float width)
{
    // The 2 after the unit means squared: an area of 900 in mm reads "900.00 mm2".
    if (m_menu)
        SetValueLabel(*m_menu, k_boxScaleValue,
                      ZR::Format("%.2f %s2", BoxArea(project, width), UnitOf(project).c_str()));
}

void RayCasterToolMenuHandler::RefreshLaunchCheckBox()
{
    if (m_menu)
        SetChecked(*m_menu, k_castOnLaunch, ConfigManager::GetBoolVariable(k_castOnLaunchSetting));
}
