// The region menu's Meshes, Auto-Seg and 2D Seg tabs.

#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/conversion/blockaccess.h"
#include "foundation/voxels/imageprocessing/supervoxels/slic.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "hud/hud.h"
#include "menustates/menustatemachine.h"
#include "projectfileio/project.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "taskmanager/taskmanager.h"
#include "toolchain/tool.h"
#include "toolchain/tools/roi/roiprojecthandle.h"
#include "toolchain/tools/roi/roitoollogic.h"
#include "toolchain/tools/roi/roitoolmenuhandler.h"
#include "toolchain/tools/roi/rules/roirules.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguisliders.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"

#include <cmath>
#include <unordered_map>

namespace
{
// Upper ends of the two mesh settings, applied both when a slider moves and when the meshes are
// launched.
constexpr float k_largestSmoothness = 12;
constexpr float k_largestDepth = 2;
/// Levels above this one are slow to mesh.
constexpr int k_precisionWarningLevel = 2;
// Eight children therefore make room for four channels, 0 to 3.
constexpr int k_channelBoxes = 8; ///< Channel c owns box 2c and its label 2c + 1.
constexpr int k_messageMilliseconds = 3000;
// Also used to reverse the order of the planes in ChooseImagingPlane.
constexpr int k_lastImagingPlane = 2;

// A missing menu or slider reads as 0, which callers cannot tell from a slider that stands at 0.
float SliderValue(GUIActor* menu, const char* name)
{
    const auto* slider = menu ? menu->FindActor<Slider>(name) : nullptr;
    return slider ? slider->GetValue() : 0.0f;
}

int PyramidHeight(const VoxelProject* project) { return project ? project->GetProjectFile().GetPyramidHeight() : 0; }

// Does not deal with NaN; SetMeshSlider turns that away before it gets here.
float Clamped(float value, float highest) { return std::clamp(value, 0.0f, highest); }

void ShowMessage(Core& core, const std::string& text)
{
    if (HUD* hud = core.GetHUD())
        hud->ShowMessage(text, k_messageMilliseconds);
}

/// The region of the data that supervoxels are made of, read in a worker.
struct SupervoxelRegion
{
    // The struct is filled on the frame thread and captured by value, so that the worker need not
    // reach into the VoxelProject.
    ProjectIO::Project file;
    int frame = 0;
    glm::vec3 start{0}; ///< In voxels of full resolution.
    glm::vec3 size{0};
    RoiRules::ThresholdWindow window;
    glm::vec3 voxelSize{1};
    float compactness = 0;
    int segments = 0;

    /// The coarsest level that still has the block size on each axis, resized to the block size.
    Raster Read(glm::vec3& spacing) const
    {
        const int height = file.GetPyramidHeight();
        const glm::vec3 blockSize(file.GetBlockSize());
        // Starts at the finest level and goes one coarser while the result still fills a block on
        // every axis. With height 3, a size of 200 and blocks of 64, 200 / 2 = 100 is enough but
        // 200 / 4 = 50 is not, so it stops at depth 2 and shrinks by 2.
        int depth = height;
        while (depth > 0 && glm::all(glm::greaterThanEqual(size / float(1 << (height - depth + 1)), blockSize)))
            --depth;
        const float shrink = float(1 << (height - depth));
        // The raster ends up one block in size whatever the level, so a voxel of it covers size /
        // blockSize full voxels: 200 / 64 = 3.125 voxel sizes. The clustering needs this because
        // the axes may be stretched differently.
        spacing = voxelSize * size / blockSize;
        const Raster read = GetCustomBlock(file, frame, depth, start / shrink, size / shrink, true);
        // A failed read becomes an empty raster, which ComputeSupervoxels answers with nothing
        // selected.
        return read.Valid() ? read.Resize(glm::ivec3(blockSize), true) : Raster();
    }
};

// A selected count of 0 means there is nothing to install, either because the read failed or
// because no voxel lay in the threshold window. The data size is kept to check the labels against.
struct SupervoxelResult
{
    glm::ivec3 dataSize{0};
    size_t selected = 0;
    Raster labels;
};

// Runs on a worker and works only from its argument. Reading, thresholding and clustering follow
// one another, and each stage is skipped if the one before gave nothing.
SupervoxelResult ComputeSupervoxels(const SupervoxelRegion& region)
{
    SupervoxelResult result;
    glm::vec3 spacing;
    const Raster data = region.Read(spacing);
    if (!data.Valid())
        return result;
    result.dataSize = data.GetSize();
    const Raster mask = RoiRules::SelectThresholded(data, region.window, result.selected);
    if (result.selected > 0)
        result.labels = SegmentSupervoxels(data, mask, spacing, region.compactness, region.segments);
    return result;
}
} // namespace

// The setting lives in the configuration, which both menus read, so the other hand only has to be
// told to refresh.
void RoiToolMenuHandler::SetPositiveMask(const ZR::BasicEvents::GUIAction& event, VoxelProject*)
{
    ConfigManager::SetBoolVariable("positiveMask", event.checked);
    MarkOtherMenuDirty();
}

void RoiToolMenuHandler::SelectMeshChannel(const ZR::BasicEvents::GUIAction& event, VoxelProject* project)
{
    MeshManager* meshes = project->GetMeshManager();
    const std::optional channel = ParseIndex(event.argument);
    // Channels from 4 on have no box in the list and are ignored.
    if (!meshes || !channel || *channel >= k_channelBoxes / 2)
        return;
    GUIActor* list = m_menu->FindActor("MC_CheckboxList");
    // The old box has to be unticked before SetMeshChannel, since the mesh manager is what still
    // knows the old channel. Going from channel 1 to 3 unticks child 2 and ticks child 6.
    if (list)
        list->CallOnChild(2 * meshes->GetMeshChannel(), [](GUIActor* box) { box->SetChecked(false); });
    meshes->SetMeshChannel(*channel);
    if (list)
        list->CallOnChild(2 * *channel, [](GUIActor* box) { box->SetChecked(true); });
    MarkOtherMenuDirty();
}

void RoiToolMenuHandler::MeshBySegmentation(const ZR::BasicEvents::GUIAction& event, VoxelProject* project)
{
    MeshManager* meshes = project->GetMeshManager();
    if (!meshes)
        return;
    meshes->SetMeshByIntensity(event.checked);
    if (event.checked)
    {
        // Meshing by intensity and separating components exclude each other, so switching this on
        // switches the other off. The refresh then brings the other checkbox into line.
        ConfigManager::SetBoolVariable("mcConnectedComponents", false);
        m_refreshRequested = true;
    }
    MarkOtherMenuDirty();
}

void RoiToolMenuHandler::SeparateComponents(const ZR::BasicEvents::GUIAction& event, VoxelProject* project)
{
    // Stored even without a project; only the exclusion below needs the mesh manager.
    ConfigManager::SetBoolVariable("mcConnectedComponents", event.checked);
    MeshManager* meshes = project ? project->GetMeshManager() : nullptr;
    if (event.checked && meshes && meshes->GetMeshByIntensity())
    {
        meshes->SetMeshByIntensity(false);
        m_refreshRequested = true;
    }
    MarkOtherMenuDirty();
}

void RoiToolMenuHandler::SimplifyMeshes(const ZR::BasicEvents::GUIAction& event, VoxelProject*)
{
    ConfigManager::SetBoolVariable("mcSimpl", event.checked);
    MarkOtherMenuDirty();
}

void RoiToolMenuHandler::SetMeshSlider(const ZR::BasicEvents::GUIAction& event, VoxelProject* project)
{
    if (std::isnan(event.value0))
        return;
    if (event.argument == "mc_smoothness")
    {
        // Clamped first and then rounded to a whole number: 3.6 is stored and shown as 4, and 15
        // as 12.
        const int smoothness = int(std::lround(Clamped(event.value0, k_largestSmoothness)));
        ConfigManager::SetFloatVariable("mcSmoothness", float(smoothness));
        SetValueLabel(*m_menu, "smoothness_selection_label", std::to_string(smoothness));
    }
    else if (event.argument == "mc_depth")
    {
        // What is stored is the slider's own value. The level depends on the project's pyramid
        // height as well, so it is worked out again whenever it is shown or meshed.
        ConfigManager::SetFloatVariable("mcDepth", Clamped(event.value0, k_largestDepth));
        const int level = RoiRules::ShownMeshLevel(ConfigManager::GetFloatVariable("mcDepth"), PyramidHeight(project));
        SetValueLabel(*m_menu, "depth_selection_label", std::to_string(level));
        if (GUIActor* warning = m_menu->FindActor("precision_warning_text"))
            warning->SetVisible(level > k_precisionWarningLevel);
    }
    MarkOtherMenuDirty();
}

// Only updates the figures beside the sliders. LaunchSupervoxels reads the sliders themselves, so
// nothing is stored here.
void RoiToolMenuHandler::ShowSegmentationValue(const ZR::BasicEvents::GUIAction& event, VoxelProject*)
{
    struct Value
    {
        const char* label;
        const char* format;
    };
    static const std::unordered_map<std::string, Value> k_values = {
        {"compactness", {"segmentCompactnessValue", "%.3f"}},
        {"segmentCount", {"segmentCountValue", "%.0f"}},
    };
    const auto value = k_values.find(event.action);
    if (value != k_values.end() && !std::isnan(event.value0))
        SetValueLabel(*m_menu, value->second.label, ZR::Format(value->second.format, event.value0));
}

void RoiToolMenuHandler::ChooseImagingPlane(const ZR::BasicEvents::GUIAction& event, VoxelProject* project)
{
    const std::optional index = ParseIndex(event.argument);
    if (!index || *index > k_lastImagingPlane)
        return;
    // The menu lists the planes in the reverse order of the setting: item 0 stores 2, item 1
    // stores 1 and item 2 stores 0.
    ConfigManager::SetIntVariable("imagingPlaneFor2DSegmentation", k_lastImagingPlane - *index);
    ROIManager* roi = project ? project->GetROIManager() : nullptr;
    if (!roi || !roi->GetIs2DSegmentationMode())
        return;
    // The edit mode is read before the box is set again and put back afterwards, so that choosing
    // a plane leaves it as it was.
    const int mode = roi->GetMaskEditMode();
    const auto [low, high] = project->GetTransformation()->GetBounds();
    roi->SetRoiBB(low, high, roi->GetShowRoi());
    roi->SetMaskEditMode(mode);
    // The slider's range comes from the slice count, which may differ from plane to plane.
    RefreshSliceSlider();
}

void RoiToolMenuHandler::SetSlice(const ZR::BasicEvents::GUIAction& event, VoxelProject* project)
{
    if (std::isnan(event.value0))
        return;
    // Cuts off the fraction, so a slider at 4.9 still means slice 4.
    const int slice = int(event.value0);
    SetLabel(*m_menu, "slice_value", std::to_string(slice));
    // The slice has to be set before it is performed, as the second call takes no number.
    project->GetROIManager()->Set2DSegmentationSlice(slice);
    project->GetROIManager()->Perform2DSegmentationSlice();
}

// Also works without a project: the settings come from the configuration, and with no channels
// both channel controls are hidden.
void RoiToolMenuHandler::RefreshMeshesTab(VoxelProject* project)
{
    const MeshManager* meshes = project ? project->GetMeshManager() : nullptr;
    SetChecked(*m_menu, "positive_mask_checkbox", ConfigManager::GetBoolVariable("positiveMask"));
    SetChecked(*m_menu, "components_checkbox", ConfigManager::GetBoolVariable("mcConnectedComponents"));
    SetChecked(*m_menu, "simpl_checkbox", ConfigManager::GetBoolVariable("mcSimpl"));
    SetChecked(*m_menu, "seg_checkbox", meshes && meshes->GetMeshByIntensity());

    const float smoothness = ConfigManager::GetFloatVariable("mcSmoothness");
    if (auto* slider = m_menu->FindActor<Slider>("mc_smoothness_slider"))
        slider->SetValue(smoothness);
    SetValueLabel(*m_menu, "smoothness_selection_label", std::to_string(int(smoothness)));
    const float depth = ConfigManager::GetFloatVariable("mcDepth");
    const int level = RoiRules::ShownMeshLevel(depth, PyramidHeight(project));
    if (auto* slider = m_menu->FindActor<Slider>("mc_depth_slider"))
    {
        slider->SetValue(depth);
        const auto renderer = project ? project->GetDVR().lock() : nullptr;
        // The depth slider is hidden only when the octree's level is fixed and the renderer's
        // masks are disabled at once; either alone leaves it visible.
        slider->SetVisible(
            !(project && project->GetOctree()->GetIsLevelFixed() && renderer && renderer->GetMaskDisabled()));
    }
    SetValueLabel(*m_menu, "depth_selection_label", std::to_string(level));
    if (GUIActor* warning = m_menu->FindActor("precision_warning_text"))
        warning->SetVisible(level > k_precisionWarningLevel);

    GUIActor* single = m_menu->FindActor("MC_Segmentation");
    GUIActor* list = m_menu->FindActor("MC_CheckboxList");
    const int channels = project ? project->GetChannelCount() : 0;
    if (single)
    {
        // A single channel needs just one checkbox; from two channels on, the list takes its
        // place.
        single->SetEnabled(channels == 1);
        single->SetVisible(channels == 1);
    }
    if (!list)
        return;
    list->SetVisible(channels > 1);
    for (int i = 0; i < k_channelBoxes && channels > 1; ++i)
        list->CallOnChild(i, [&](GUIActor* child) {
            // Box and label share a channel through i / 2, so with 3 channels children 0 to 5 are
            // shown and 6 and 7 hidden. Only the even children are boxes that can be ticked.
            child->SetVisible(i / 2 < channels);
            if (i % 2 == 0 && i / 2 < channels)
                child->SetChecked(meshes && i == 2 * meshes->GetMeshChannel());
        });
}

void RoiToolMenuHandler::RefreshSliceSlider()
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project || !m_menu)
        return;
    const ROIManager& roi = *project->GetROIManager();
    const int slice = roi.Get2DSegmentationSliceNumber();
    // Slices are counted from 1, up to and including the slice count.
    SetSlider(*m_menu, "slice_slider", 1, float(roi.Get2DSegmentationSliceCount()), float(slice));
    SetLabel(*m_menu, "slice_value", std::to_string(slice));
}

// Returns false only if there is no project or mesh manager. True does not mean that meshing
// began: an invalid region, tasks still pending or an unlocked region also end here.
bool RoiToolMenuHandler::LaunchMeshes()
{
    VoxelProject* project = GetCore().GetCurrentProject();
    MeshManager* meshes = project ? project->GetMeshManager() : nullptr;
    if (!meshes)
        return false;
    const int smoothness = int(std::lround(Clamped(SliderValue(m_menu, "mc_smoothness_slider"), k_largestSmoothness)));
    const float depth = Clamped(SliderValue(m_menu, "mc_depth_slider"), k_largestDepth);
    // Stored before the tests below, so the settings are kept even if no mesh is started.
    ConfigManager::SetFloatVariable("mcSmoothness", float(smoothness));
    ConfigManager::SetFloatVariable("mcDepth", depth);
    MarkOtherMenuDirty();

    ROIManager& roi = *project->GetROIManager();
    if (!roi.IsRoiValid())
        Print(LogInfo, "[[[[[[[[[[[[[[Invalid ROI]]]]]]]]]]]]]]");
    else if (meshes->HasPendingTasks())
        Print(LogInfo, "[[[[[[[[[[[[[[Waiting on previous tasks.]]]]]]]]]]]]]]");
    else if (roi.GetLocked())
    {
        // Smoothing and depth are set before the mesh is created.
        meshes->SetSmoothingIterations(smoothness);
        meshes->SetMeshingDepth(RoiRules::MeshedLevel(depth, PyramidHeight(project)));
        if (meshes->GetMeshByIntensity())
        {
            project->CreateMeshByIntensity();
            meshes->SetIntensityMeshStarted(true);
        }
        else
            project->CreateMesh();
        if (MenuStateMachine* menus = GetCore().GetMenuStateMachine())
            menus->SetToolbarDirty(true);
        roi.SetLocked(true);
        // If the region's box is not shown, the project's whole bounds become the box, and it is
        // marked as drawn.
        if (!roi.GetShowRoi())
        {
            const auto [low, high] = project->GetTransformation()->GetBounds();
            roi.SetRoiBB(low, high, true);
            roi.SetIsRoiDrawn(true);
            roi.SetPerformRoi(true);
        }
        RoiToolLogic::SetMeshRequested(*project);
    }
    return true;
}

void RoiToolMenuHandler::UpdateMeshCount(VoxelProject& project)
{
    const MeshManager* meshes = project.GetMeshManager();
    if (!meshes || !m_menu)
        return;
    const bool byIntensity = meshes->GetMeshByIntensity();
    // The shown flag makes this happen once per run rather than on every call while tasks are
    // pending.
    if (byIntensity && !m_meshCountShown && meshes->HasPendingTasks())
    {
        SetLabel(*m_menu, "mc_seg_count_label",
                 std::to_string(project.GetOctree()->GetIntensityList().size()) + " meshes will be created.");
        m_meshCountShown = true;
    }
    else if ((!byIntensity || m_meshCountShown) && !meshes->HasPendingTasks())
    {
        SetLabel(*m_menu, "mc_seg_count_label", "");
        m_meshCountShown = false;
    }
}

// One computation runs at a time for both hands, as the flag is static. A missing threshold
// returns true because the press has been answered with a message.
bool RoiToolMenuHandler::LaunchSupervoxels()
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project || !project->GetROIManager()->GetLocked() || s_segmenting)
        return false;
    RenderSchemes::Render* render = project->GetRenderSchemes()->GetCurrentRender();
    const auto* threshold = render ? render->FindVect2("Threshold") : nullptr;
    if (!threshold)
    {
        ShowMessage(GetCore(), "The current render has no threshold to segment by.");
        return true;
    }
    const ProjectIO::Project file = project->GetProjectFile();

    const ROIManager& roi = *project->GetROIManager();
    const glm::vec3 voxelSize = file.GetVoxelSize();
    const glm::vec3 half = project->GetStackSize() * 0.5f;
    SupervoxelRegion region;
    region.file = file;
    region.frame = project->GetCurrentFrameId();
    // The region's corners are measured from the centre of the stack, so half its size is added
    // before dividing by the voxel size. With a stack of 100, voxels of 0.5 and a region from -20
    // to 10, the start is 30 / 0.5 = 60, the end 120 and the size 60.
    region.start = (half + roi.GetMin()) / voxelSize;
    region.size = glm::abs(region.start - (half + roi.GetMax()) / voxelSize);
    // The threshold and both sliders are read now; moving them during the computation does not
    // affect it.
    const glm::vec2 window = threshold->GetValue();
    region.window = {window.x, window.y};
    region.voxelSize = voxelSize;
    region.compactness = SliderValue(m_menu, "segmentCompactnessSlider");
    region.segments = int(SliderValue(m_menu, "segmentCountSlider"));

    // Set before the task is pushed, so that a second press in either hand is turned away at once.
    s_segmenting = true;
    if (GUIActor* spinner = m_menu ? m_menu->FindActor("supervoxelLoadingIcon") : nullptr)
        spinner->SetVisible(true);
    MarkOtherMenuDirty();

    // The worker only computes; what it found is installed on the frame thread, and only in the region it was for.
    const RoiProjectHandle handle(*project);
    TaskManager::GetInstance().PushTask(
        [this, alive = std::weak_ptr(m_lifetime), region, handle](TaskManager::Continuation& then) {
            // Held by a shared pointer, so that the continuation carries the result without
            // copying the rasters.
            auto result = std::make_shared<SupervoxelResult>(ComputeSupervoxels(region));
            then = [this, alive, handle, result] {
                // Cleared before the test for the menu: the flag is static, and if it stayed set
                // after the menu had gone, neither hand could segment again.
                s_segmenting = false;
                // Until this test has passed, no member may be touched, since the captured this
                // could be gone.
                if (alive.expired())
                    return;
                VoxelProject* current = GetCore().GetCurrentProject();
                // The user may have changed project or unlocked the region in the meantime; the
                // result is then dropped without a message.
                const bool same = current && handle.Names(*current) && current->GetROIManager()->GetLocked();
                // Labels that do not match the data's size are replaced by an empty raster, which
                // InstallSupervoxels reports as a failure. If nothing was selected, it is not
                // called at all.
                if (same && result->selected > 0)
                    InstallSupervoxels(current->GetDVR().lock().get(),
                                       result->labels.GetSize() == result->dataSize ? result->labels : Raster());
                m_refreshRequested = true;
                MarkOtherMenuDirty();
            };
        });
    return true;
}

// The renderer passed in is only compared and never dereferenced; the one written to is looked up
// afresh and held for the length of the call.
void RoiToolMenuHandler::InstallSupervoxels(const DenseVoxelRenderer* renderer, const Raster& labels)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    const auto shared = project ? project->GetDVR().lock() : nullptr;
    if (!labels.Valid() || !shared || shared.get() != renderer)
    {
        ShowMessage(GetCore(), "Segmentation failed.");
        return;
    }
    // The existing masks are replaced as a whole, not merged with the labels.
    shared->ResetMaskVolume(false);
    *shared->GetMaskRaster() = labels;
    shared->ResetMaskVolume(true);
    shared->SetMaskDirty(true);
    // What is derived from the masks is renewed only once the labels are in place, and saving the
    // mask comes last.
    project->CreateHistogram();
    project->CalculateColoc();
    project->GetOctree()->SetCountVolume(true);
    project->GetROIManager()->SaveRoiMask(true);
}
