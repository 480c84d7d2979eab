/*
 * Each frame `Update` aims a laser at the meshes of both projects and records what it hits as
 * hovered, per hand, in the project's `MeshManager`. A trigger press turns the hovered mesh into
 * the selected one and renders its label into the same manager, from where later frames, and the
 * views of remote users, draw it. While the trigger stays down `HoldToDrag` adds up the time and
 * hands the controller to `MeshMover` once; releasing a button or putting the tool away sets the
 * count back. The radial actions work on whatever is selected when they run.
 */
#include "toolchain/tools/meshselector/meshselectortoollogic.h"

#include "core.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/meshset/surfacemesh.h"
#include "foundation/roimanager/roimanager.h"
#include "geometryrenderer/geometryrenderer.h"
#include "projectfileio/project.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/meshtools.h"
#include "toolchain/tools/common/radialsetup.h"
#include "toolchain/tools/meshselector/meshmover.h"
#include "toolchain/tools/meshselector/rules/maskregion.h"
#include "toolchain/toolscene.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

namespace
{
using Radial = RadialMenuComponent;

// Initialised at program start for its side effect: it makes the component known to the registry
// under this name.
const bool k_registered = ToolchainRegistry::Register<MeshSelectorToolLogic>("MeshSelectorToolLogic");

// In the order of the `Icon` enum, which indexes the textures loaded from these names; a new icon
// needs its place in both.
constexpr const char* k_iconFiles[] = {"Transformation_ResetMesh.pvr", "hide.pvr", "Decorator_ArrowX.pvr", "mask.pvr"};
constexpr glm::ivec3 k_laserColor(232, 156, 56);
constexpr float k_pulse = 1.0f;

// The label beside the controller: one pixel is 0.3 mm.
constexpr const char* k_labelStyle = "Large";
// Added once to the measured text size, not on each side.
constexpr glm::ivec2 k_labelMargin(50, 50);
constexpr int k_backgroundMargin = 10;
// Times a pixel count this gives half an extent in metres: a label 400 pixels wide reaches 0.06 to
// either side and is 0.12 wide.
constexpr float k_halfPixel = 0.00015f;
// `k_textAbove` lifts the text 1 mm off its background; without it both pictures would lie in one
// plane.
constexpr float k_labelBehind = 0.05f, k_labelAside = 0.075f, k_textAbove = 0.001f;
constexpr glm::vec4 k_labelBackground(0.005f);

// `mesh` must not be null. A mesh "A" with the tags "b" and "c" gives "<b>A</b><n>b<n>c".
std::string GetLabelText(const MeshManager& manager, const std::shared_ptr<SurfaceMesh>& mesh)
{
    std::string text = "<b>" + mesh->GetName() + "</b>";
    for (const std::string& tag : manager.GetMeshSpecificTags(mesh))
        text += "<n>" + tag;
    return text;
}

/// A flat picture centred at `centre`, spanning `halfX` along x and `halfZ` along z, read with its top towards -z.
void AddPicture(GeometryRenderer& renderer, const std::shared_ptr<ZR::Texture>& texture, const glm::ivec2& size,
                const glm::vec3& centre, const glm::vec3& halfX, const glm::vec3& halfZ)
{
    renderer.SetTexture(texture, size, size / 2);
    const float pixel = 2 * k_halfPixel;
    // Bottom left, bottom right and top left, as the top lies towards -`halfZ`; the fourth corner
    // is not passed.
    renderer.AddVertex(centre - halfX + halfZ, pixel, glm::ivec4(255));
    renderer.AddVertex(centre + halfX + halfZ, pixel, glm::ivec4(255));
    renderer.AddVertex(centre - halfX - halfZ, pixel, glm::ivec4(255));
    renderer.CommitTriangles();
}
} // namespace

MeshSelectorToolLogic::MeshSelectorToolLogic(Tool* tool) : ToolComponent(tool)
{
    // One background serves the labels of both projects; `DrawSelectionLabel` sizes it for each.
    m_labelBackground = ZR::TextureManager::GetInstance()->GetTexture("citationBackground.pvr", true);
}

MeshSelectorToolLogic::~MeshSelectorToolLogic() = default;

void MeshSelectorToolLogic::Init(const pugi::xml_node&)
{
    // The icons come first, since the radial items below take them.
    LoadIcons(m_icons, k_iconFiles);
    Radial* radial = m_tool->GetComponent<Radial>();
    // Without a radial menu the tool still selects and drags; only the four actions are not
    // offered.
    if (!radial)
        return;
    // The callbacks hold a bare `this`, so the menu must not call them after this component is
    // gone.
    radial->SetItem(Radial::Up, m_icons[HideIcon], "Hide Selection", [this] { HideSelection(); });
    radial->SetItem(Radial::Down, m_icons[MaskIcon], "Create Mask", [this] { CreateMask(); });
    radial->SetItem(Radial::Left, m_icons[ResetIcon], "Reset Meshes", [this] { ResetMeshes(); });
    radial->SetItem(Radial::Right, m_icons[ClearIcon], "Clear Selection", [this] { ClearSelection(); });
    radial->SetLabel(Radial::Centre, "Cancel");
}

/// The loaded or the attached project, with its meshes.
VoxelProject* MeshSelectorToolLogic::GetProject(bool attached) const
{
    Core& core = GetCore();
    VoxelProject* project = attached ? core.GetAttachedProject() : BaseProject::ToVoxelProject(core.GetProject());
    // A project lacking either its mesh set or its mesh manager counts as none, which is why
    // callers use both without checking them.
    return project && project->GetMeshSetPtr() && project->GetMeshManager() ? project : nullptr;
}

// Null if the tool has no `MeshMover`; callers then skip the drag.
MeshMover* MeshSelectorToolLogic::GetMover() const { return m_tool->GetComponent<MeshMover>(); }

bool MeshSelectorToolLogic::IsDisabled() const { return MeshTools::HasNoMeshes(GetCore().GetCurrentProject()); }

// Buttons

bool MeshSelectorToolLogic::OnButtonPress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    // With no project the press is left unused, without even a pulse; with one, each button pulses
    // but only the trigger goes further.
    if (!GetCore().GetCurrentProject())
        return false;
    if (controller)
        controller->SetHapticPulse(k_pulse);
    if (button != Controller::Trigger)
        return false;
    // Each project has its own hovered and selected mesh, so one press can select in both, or
    // select in one and clear the other.
    SelectMesh(false, false);
    if (GetCore().GetAttachedProject())
        SelectMesh(true, false);
    // The press counts as used even if it hit nothing, since it has then cleared the selection.
    return true;
}

bool MeshSelectorToolLogic::OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr&, Button)
{
    // The button is not looked at: releasing any of them ends the drag and starts the hold count
    // again from zero.
    if (MeshMover* mover = GetMover())
        mover->EndGrab(controller);
    m_holdTime = 0;
    return false;
}

// A trigger still down when the tool is taken out again has to be held for the full time once
// more.
void MeshSelectorToolLogic::OnPutAway() { m_holdTime = 0; }

// Selecting

void MeshSelectorToolLogic::SelectMesh(bool attached, bool refresh)
{
    VoxelProject* project = GetProject(attached);
    if (!project)
        return;
    MeshManager& manager = *project->GetMeshManager();
    const std::shared_ptr<SurfaceMesh> selected = manager.GetSelectedMesh();
    // A refresh has no label to render when nothing is selected.
    if (refresh && !selected)
        return;
    if (!refresh)
    {
        // Only this hand's hovered mesh counts; the manager keeps one for each hand.
        const std::shared_ptr<SurfaceMesh> hovered = manager.GetHoveredMesh(m_tool->IsRightHand());
        // A press toggles: with A selected, a press on A or on nothing leaves no selection, while
        // a press on B selects B.
        if (!hovered || hovered == selected)
            return manager.SetSelectedMesh(nullptr);
        manager.SetSelectedMesh(hovered);
    }
    // The label is made from the manager's selected mesh, so the selection has to be stored before
    // this.
    RenderLabel(manager);
}

void MeshSelectorToolLogic::RenderLabel(MeshManager& manager) const
{
    // Needs a selected mesh, whose name is read without a check; `SelectMesh` sees to that on both
    // of its paths.
    const std::string text = GetLabelText(manager, manager.GetSelectedMesh());
    TextEngine& engine = TextEngine::GetInstance();
    // The resolution is set before the text is measured, because the size in pixels depends on it.
    engine.SetDPI(72, 72);
    const int style = engine.GetFontStyleIndex(k_labelStyle);
    const glm::ivec2 size = engine.GetTextSize(text, glm::ivec4(255), style) + k_labelMargin;
    // The size is kept beside the texture, as `DrawSelectionLabel` works out the label's extent
    // and place from it.
    manager.SetLabelSize(size);
    // Kept by its text, as another user's hand asks for it again in every view.
    manager.SetLabelTexture(
        GetCore().GetLabelTextureFactory()->GetTexture(text, glm::ivec4(255), k_labelBackground, style, size, false));
}

void MeshSelectorToolLogic::DrawSelectionLabel(bool attached) const
{
    const VoxelProject* project = GetProject(attached);
    const ControllerPtr& controller = m_tool->GetController();
    if (!project || !controller || !project->GetMeshManager()->GetLabelTexture())
        return;
    const MeshManager& manager = *project->GetMeshManager();
    const glm::mat4 pose = Hands::GetWorldPose(GetCore(), *controller);
    // Normalising the pose's axes takes out any scale, so the offsets and the label size below
    // stay in metres.
    const glm::vec3 x = glm::normalize(glm::vec3(pose[0])), y = glm::normalize(glm::vec3(pose[1]));
    const glm::vec3 z = glm::normalize(glm::vec3(pose[2]));
    const glm::ivec2 size = manager.GetLabelSize();
    // Half the label's width is added to the sideways offset, so its near edge stays 7.5 cm from
    // the hand however long the text: at 400 pixels the centre is 0.075 + 0.06 = 0.135 away.
    const glm::vec3 centre = glm::vec3(pose[3]) + k_labelBehind * z + (k_labelAside + k_halfPixel * size.x) * x;

    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    // Both pictures share a centre, so the 10 extra pixels show as a rim of 5 on each side.
    const glm::ivec2 backgroundSize = size + k_backgroundMargin;
    AddPicture(renderer, m_labelBackground, backgroundSize, centre, float(backgroundSize.x) * k_halfPixel * x,
               float(backgroundSize.y) * k_halfPixel * z);
    AddPicture(renderer, manager.GetLabelTexture(), size, centre + k_textAbove * y, float(size.x) * k_halfPixel * x,
               float(size.y) * k_halfPixel * z);
}

// Radial actions

void MeshSelectorToolLogic::HideSelection()
{
    // Either project may be null or have nothing selected; it is skipped and the other still
    // handled.
    for (VoxelProject* project : {GetCore().GetCurrentProject(), GetCore().GetAttachedProject()})
    {
        MeshManager* manager = project ? project->GetMeshManager() : nullptr;
        if (!manager || !manager->GetSelectedMesh())
            continue;
        // The mesh is reached through the selection, so it is hidden before the selection is
        // cleared. `ResetMeshes` asks for all meshes of the current project to be shown again.
        manager->GetSelectedMesh()->SetVisible(false);
        manager->SetSelectedMesh(nullptr);
    }
}

void MeshSelectorToolLogic::ClearSelection()
{
    for (VoxelProject* project : {GetCore().GetCurrentProject(), GetCore().GetAttachedProject()})
    {
        MeshManager* manager = project ? project->GetMeshManager() : nullptr;
        if (manager && manager->GetSelectedMesh())
            manager->SetSelectedMesh(nullptr);
    }
}

void MeshSelectorToolLogic::ResetMeshes()
{
    if (VoxelProject* project = GetCore().GetCurrentProject(); project && project->GetMeshSetPtr())
        project->GetMeshSetPtr()->RequestShowAll();
}

void MeshSelectorToolLogic::CreateMask()
{
    VoxelProject* project = GetCore().GetCurrentProject();
    const MeshManager* manager = project ? project->GetMeshManager() : nullptr;
    const std::shared_ptr<SurfaceMesh> mesh = manager ? manager->GetSelectedMesh() : nullptr;
    // The mask is made from the current project's selection alone; with none, nothing happens.
    if (!mesh || !project->GetMeshSetPtr())
        return;
    const MeshSet& set = *project->GetMeshSetPtr();
    // The boxes are keyed by mesh name. A mesh without one gets an empty box at the origin, whose
    // region shrinks to a single point.
    const std::map<std::string, MeshBox> boxes = set.GetMeshBoxes();
    const auto box = boxes.find(mesh->GetName());
    const MeshBox meshBox = box != boxes.end() ? box->second : MeshBox{glm::vec3(0), glm::vec3(0)};

    // The mesh is masked where it is shown: under the set's transform and its own.
    const glm::mat4 modelToData = set.GetTransform() * mesh->GetTransform() * set.GetBaseMatrix();
    const auto [low, high] = project->GetTransformation()->GetBounds();
    const MeshMaskRegion mask =
        ComputeMeshMaskRegion(meshBox, modelToData, {low, high}, project->GetProjectFile().GetBlockSize());
    // The region bounds the work, while the matrix takes voxels of the full grid into the mesh's
    // coordinates, where the collision mesh lies. `Update` then shows the tool's scene as selected
    // for as long as the ROI manager has running tasks.
    project->GetROIManager()->MeshToMask({mask.region.min, mask.region.max}, {low, high}, mask.gridToModel,
                                         project->GetDVR().lock(), mesh->ShareCollisionMesh());
}

// Each frame

void MeshSelectorToolLogic::Update(float seconds)
{
    VoxelProject* current = GetCore().GetCurrentProject();
    // Set before the check for a project, so that the mark also goes out once no project is
    // loaded.
    if (ToolScene* scene = m_tool->GetComponent<ToolScene>())
        scene->SetSelected(current && current->GetROIManager()->GetHasRunningTasks());
    if (!current)
        return;
    for (const bool attached : {false, true})
        if (VoxelProject* project = GetProject(attached))
            Hover(*project);
    // The labels follow after both projects have been aimed at, and need no hovered mesh, only a
    // selected one.
    for (const bool attached : {false, true})
        if (const VoxelProject* project = GetProject(attached); project && project->GetMeshManager()->GetSelectedMesh())
            DrawSelectionLabel(attached);
    HoldToDrag(seconds);
}

void MeshSelectorToolLogic::Hover(VoxelProject& project)
{
    // If `Aim` returns nothing, the manager's hovered mesh for this hand stays as it was.
    if (const auto hit = MeshTools::Aim(*m_tool, *project.GetMeshSetPtr(), k_laserColor, true))
        project.GetMeshManager()->SetHoveredMesh(hit->mesh, m_tool->IsRightHand());
}

/// A grab starts once, half a second after the trigger went down on a selected mesh.
void MeshSelectorToolLogic::HoldToDrag(float seconds)
{
    const ControllerPtr& controller = m_tool->GetController();
    // A selection in either project is enough to drag; which mesh moves is left to `MeshMover`.
    const bool selected = std::ranges::any_of(std::initializer_list<bool>{false, true}, [this](bool attached) {
        const VoxelProject* project = GetProject(attached);
        return project && project->GetMeshManager()->GetSelectedMesh();
    });
    // The count is only paused here, not reset; `OnButtonUnpress` and `OnPutAway` do that.
    if (!controller || !selected || !Hands::IsPressed(*controller, Controller::Trigger))
        return;
    // True only in the frame that crosses the limit: 0.495 s plus a frame of 0.011 s starts the
    // grab, and from then on the first test fails.
    if (m_holdTime < k_holdSeconds && m_holdTime + seconds >= k_holdSeconds)
        if (MeshMover* mover = GetMover())
            mover->StartGrab(controller);
    // The cap stops the count at the limit, where it stays as the sign that this hold has had its
    // grab.
    m_holdTime = std::min(m_holdTime + seconds, k_holdSeconds);
}

void MeshSelectorToolLogic::DrawForRemoteUser(const RemoteUser&)
{
    for (const bool attached : {false, true})
    {
        // A refresh renders the label without touching the selection; nothing is aimed at or
        // dragged here.
        SelectMesh(attached, true);
        const VoxelProject* project = GetProject(attached);
        if (project && project->GetMeshManager()->GetSelectedMesh())
            DrawSelectionLabel(attached);
    }
}
