#pragma once

#include "toolchain/toolcomponent.h"

#include <memory>

class MeshManager;
class MeshMover;
class VoxelProject;

namespace ZR
{
class Texture;
}

/// Points at the surface meshes of the loaded and the attached project with a laser each, selects one with the
/// trigger and shows its name and tags beside the controller; the trigger held half a second on a selected mesh drags
/// it through the tool's `MeshMover`. The radial menu hides the selection, clears it, shows every mesh again, or makes
/// a mask of the volume inside the selected mesh. The selection lives in each project's `MeshManager`. Frame thread
/// only.
class MeshSelectorToolLogic : public ToolComponent
{
public:
    /// The trigger is held this long on a selected mesh before it drags.
    static constexpr float k_holdSeconds = 0.5f;

    explicit MeshSelectorToolLogic(Tool* tool);
    ~MeshSelectorToolLogic() override;

    void Init(const pugi::xml_node& component) override;
    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override;
    bool IsDisabled() const override;
    void DrawForRemoteUser(const RemoteUser& user) override;

    /// Selects the hovered mesh of the loaded or the attached project, or clears the selection if nothing, or the
    /// selected mesh, is hovered. With `refresh`, renders the selected mesh's label again and changes nothing else.
    void SelectMesh(bool attached, bool refresh);
    void DrawSelectionLabel(bool attached) const;

    // The radial menu's actions.
    void HideSelection();
    void ClearSelection();
    void ResetMeshes();
    void CreateMask();

private:
    enum Icon
    {
        ResetIcon,
        HideIcon,
        ClearIcon,
        MaskIcon,
        IconCount
    };

    VoxelProject* GetProject(bool attached) const;
    MeshMover* GetMover() const;
    void Hover(VoxelProject& project);
    void HoldToDrag(float seconds);
    void RenderLabel(MeshManager& manager) const;

    float m_holdTime = 0;
    std::shared_ptr<ZR::Texture> m_labelBackground;
    std::shared_ptr<ZR::Texture> m_icons[IconCount];
};
