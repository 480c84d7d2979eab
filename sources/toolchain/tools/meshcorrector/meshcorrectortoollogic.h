#pragma once

#include "foundation/meshset/geometry/meshsplit.h"
#include "toolchain/toolcomponent.h"

#include <memory>
#include <vector>

class MeshManager;
class MeshSet;
class MeshCorrectorToolScene;
class SurfaceMesh;
class VoxelProject;

namespace ZR
{
class Texture;
}

enum class MeshCorrectorState : int32_t
{
    SplitIdle,
    SplitSelected, ///< The split plane is drawn at the hand.
    SplitReady,    ///< Both halves are shown in place of the source, awaiting accept or discard.
    Busy,          ///< Work of this tool runs; nothing that starts work is heard.
    MergeIdle,
    MergeFirstSelected,
    MergeReady,
    DeleteIdle,
    DeleteSelected, ///< The confirmation prompt is shown.
    BrushIdle,
    BrushSelected, ///< The brush sphere is drawn and paints while the trigger is held.
};

/// Corrects the current project's surface meshes with the laser and the hand: splits one along the plane of the hand,
/// merges two, deletes one, or erases and restores vertices with a sphere at the tip. Each edit is shown first and kept
/// only when accepted; a discard leaves the project as it was. Split and merge are computed on the mesh manager's
/// workers, and the results come back on the frame thread. Frame thread only.
class MeshCorrectorToolLogic : public ToolComponent
{
public:
    using MeshPtr = std::shared_ptr<SurfaceMesh>;

    explicit MeshCorrectorToolLogic(Tool* tool);
    ~MeshCorrectorToolLogic() override;

    void Init(const pugi::xml_node& component) override;
    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override;
    bool IsDisabled() const override;

    void EnterSplitMode();
    void EnterMergeMode();
    void EnterDeleteMode();
    void EnterBrushMode();
    /// "Reset" and "Discard": leaves the step under way without keeping anything.
    void ResetOperation();
    /// "Save Changes" and "Accept".
    void AcceptOperation();
    /// The wrist menu has made another project current: what was begun on the previous one is dropped.
    void CancelForProjectSwitch();
    /// Back to the first step of split mode, forgetting any operation under way.
    void ResetTool();

    MeshCorrectorState GetState() const { return m_state; }
    const std::vector<MeshPtr>& GetSelection() const { return m_selection; }
    bool IsErasing() const { return m_eraseMode; }

private:
    enum Icon
    {
        SplitIcon,
        MergeIcon,
        DeleteIcon,
        BrushIcon,
        ResetIcon,
        AcceptIcon,
        IconCount
    };
    enum class Mode
    {
        Split,
        Merge,
        Delete,
        Brush,
    };
    struct Target;

    Target GetTarget() const;
    Target GetTarget(VoxelProject* project) const;
    MeshCorrectorToolScene* GetScene() const;
    bool IsPointingAtMenu() const;
    MeshPtr GetHovered(const Target& target) const;

    void OnTriggerReleased(const Target& target);
    void StartSplit(const Target& target);
    void StartMerge(const Target& target, const MeshPtr& second);
    std::string ChooseResultName(const Target& target, const std::string& source, const char* suffix) const;
    /// Shows a result as a new mesh of the set, to be stored only when accepted.
    void PlaceResult(SurfaceMesh& result, const glm::mat4& transform);
    void AddResult(const Target& target, const MeshPtr& result, const MeshPtr& materialSource);
    void AcceptResults(const Target& target);
    void AcceptDelete(const Target& target);
    void AcceptBrush(const Target& target);
    void RemoveSource(const Target& target, SurfaceMesh& source, const std::vector<std::string>& materialTargets);

    void EnterMode(Mode mode);
    /// Leaves the step under way without keeping anything; a reset also puts the mode's menu back.
    void DropOperation(const Target& target, bool isReset);
    /// Leaves the step under way for the first step of `mode`. False if it may not, and the menu stays.
    bool LeaveStep(const Target& target, Mode mode);
    void ClearSelection(const Target& target);
    void DropResults(const Target& target);
    void InstallMenu(Mode mode);
    void ShowAcceptDiscardPrompt();

    void UpdateHover(const Target& target);
    void DrawPlaneOrBrush(bool plane);
    void Highlight();

    std::vector<MeshPtr> m_selection;
    std::vector<MeshPtr> m_results; ///< Shown, and not yet stored.
    glm::mat4 m_resultTransform{1}; ///< The results' own transform, stored with them.
    MeshSplit::Plane m_splitPlane;
    bool m_eraseMode = true;
    bool m_isPainting = false;
    int m_meshCounter = 0;
    /// Counts the operations begun, so that the results of one that was dropped meanwhile are not taken for another's.
    int m_operation = 0;
    bool m_isCancelOwed = false;
    /// Work on the workers holds on to this only weakly, and drops its result once the tool has gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>();
    MeshCorrectorState m_state = MeshCorrectorState::SplitIdle;
    std::shared_ptr<ZR::Texture> m_icons[IconCount];
};
