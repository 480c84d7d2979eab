#pragma once

#include "toolchain/toolcomponent.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>

class DenseVoxelRenderer;
class LabelTextureFactory;
class GeometryRenderer;
class ROIManager;
class RoiProjectHandle;
class RoiToolScene;
class VoxelProject;

namespace ZR
{
class Texture;
}

/// The region tool's hand: the trigger draws the region box and drags its corners and edges, and once the region is
/// locked it paints, picks, merges, deletes and grows masks in it. The box and the masks belong to the current
/// project's `ROIManager` and its volume renderer; this only asks them. Frame thread only.
class RoiToolLogic : public ToolComponent
{
public:
    /// What the trigger does to masks in a locked region: the `ROIManager`'s mask edit mode.
    enum MaskEditMode : int
    {
        Paint,
        Select,
        Merge,
        Delete,
        Dilate
    };

    /// Clears the flag that the tools of both hands share.
    explicit RoiToolLogic(Tool* tool);
    ~RoiToolLogic() override;

    void Init(const pugi::xml_node& component) override;
    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override;

    float GetBrushSize() const { return m_brushSize; }
    /// Brush radii run in steps of 4 mm in the room.
    void SetBrushSizeStep(int step);

    /// Has both hands' screens, and the octree's mask counts, follow the masks' visibility.
    void Refresh(bool propagate, bool skipCount);
    /// Forgets held buttons and the surfaces prompt, and rebuilds the radial menu.
    void ResetEditState();
    /// As `ResetEditState`, but surfaces that are being made for the current project are still awaited.
    void ResetForProject();
    /// Surfaces were asked for from the project; the prompt to keep them comes once they are made.
    static void SetMeshRequested(const VoxelProject& project);
    void RebuildRadialMenu();
    void ShowSurfacesPrompt(bool show);
    void ToggleMaskShowMode();

    /// Whether a corner or an edge of the box is being drawn, dragged or marked: then the other hand leaves it be.
    bool IsEditingBox() const { return m_hovering || m_draggingEdge || m_draggingCorner || m_drawingBox; }

    /// The index of the point nearest to `point`, the first of equals, or -1 for none.
    static int FindNearestPoint(glm::vec3 point, std::span<const glm::vec3> points);

private:
    struct Icons;

    bool IsMaskMode(const ROIManager& roi) const;
    ControllerPtr GetOtherController() const;
    RoiToolScene* GetScene() const;

    // Input, by button.
    bool PressTrigger(VoxelProject& project, const ControllerPtr& controller);
    void PressTriggerInMaskMode(VoxelProject& project);
    bool PressTriggerInBoxMode(ROIManager& roi, const ControllerPtr& controller);
    bool ReleaseTrigger(VoxelProject& project, const ControllerPtr& controller);
    bool PressGrip(ROIManager& roi);
    bool ReleaseGrip(VoxelProject& project, const ControllerPtr& controller);

    // The frame.
    void UpdateSurfacesPrompt(VoxelProject& project);
    void UpdateBox(VoxelProject& project);
    void MarkNearestHandle(VoxelProject& project, ROIManager& roi, glm::vec3 tipProject, glm::vec3 tipWorld);
    void DrawTipMarker(glm::vec3 tipWorld) const;
    void DrawDataSize(LabelTextureFactory& labels, GeometryRenderer& renderer, VoxelProject& project) const;
    void ForgetProject();

    // Masks.
    void UpdateMasks(VoxelProject& project);
    bool PaintStroke(VoxelProject& project, DenseVoxelRenderer& renderer, glm::vec3 tipWorld);
    void ShareStroke(VoxelProject& project, glm::vec3 centre, float radius, const glm::mat4& orientation);
    void DrawMaskCursor(VoxelProject& project, DenseVoxelRenderer& renderer, glm::vec3 tipWorld, bool painted) const;
    void DrawBrush(VoxelProject& project, DenseVoxelRenderer& renderer, glm::vec3 tipWorld, glm::ivec4 colour) const;
    void EndMaskEdit(VoxelProject& project, int mode);
    glm::mat4 GetBrushRotation(const VoxelProject& project) const;
    void Probe(int kind);
    void PickAtTip();
    void MergeAtTip();
    void DeleteAtTip();
    void ClearPick();
    void UndoMaskEdit();

    // The radial menu.
    void SetRadialItem(int item, const std::shared_ptr<ZR::Texture>& icon, const std::string& label,
                       std::function<void()> action);
    void ClearRadialItem(int item);
    void RebuildLockedItems(VoxelProject& project);
    void RebuildUnlockedItems(VoxelProject& project);
    void StepMaskId(bool forward, bool bitMasks);
    void SaveRoi(const RoiProjectHandle& handle);
    void SaveRoiOverlapping(const RoiProjectHandle& handle);
    void LockBox(const RoiProjectHandle& handle, bool overlapping);
    void DiscardRoi();
    void StartRegionMode(const RoiProjectHandle& handle, int mode);
    void ResetForSurfaces();

    static bool s_meshRequested;
    static std::optional<RoiProjectHandle> s_meshProject; ///< Whose surfaces are awaited.

    glm::vec3 m_boxStart{0};
    glm::vec3 m_boxEnd{0};
    bool m_triggerHeld = false;
    bool m_drawingBox = false;
    bool m_boxFinished = false;
    bool m_draggingCorner = false;
    bool m_draggingEdge = false;
    bool m_hovering = false;
    bool m_surfacesPrompt = false;
    bool m_erasing = false;
    std::function<void()> m_pickAction;
    std::function<void()> m_mergeAction;
    std::function<void()> m_clearPickAction;
    std::function<void()> m_deleteAction;
    std::function<void()> m_undoAction;
    float m_brushSize = 0.02f;
    std::unique_ptr<Icons> m_icons;
    bool m_warnedOfUnsharedMask = false; ///< Peers name masks in 8 bits.
};
