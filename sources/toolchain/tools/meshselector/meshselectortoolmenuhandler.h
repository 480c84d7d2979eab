#pragma once

#include "menustates/widgetfocus.h"
#include "toolchain/toolmenuhandler.h"

#include <memory>
#include <string>

class VoxelProject;

/// The mesh selector's half of the tool menu: an opacity slider for each tag of the current project's meshes and one
/// for all surfaces, and whether a mesh of several tags takes the lowest or the highest of their opacities. A change in
/// one hand's menu rebuilds the other's through the mesh manager's pair of refresh flags.
class MeshSelectorToolMenuHandler : public ToolMenuHandler
{
public:
    /// The row of the default opacity, which the tags' rows follow.
    static constexpr const char* k_allSurfaces = "<b>All Surfaces</b>";

    explicit MeshSelectorToolMenuHandler(Tool* tool);
    ~MeshSelectorToolMenuHandler() override;

    void Update(float seconds) override;
    void OnPutAway() override;
    bool WantsWristMenuActions() const override { return true; }

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;

private:
    void RebuildTagList();
    void AddRow(GUIActor& list, const std::string& name, float opacity, int row, int rowCount);
    void MoveSlider(VoxelProject& project, const std::string& tag, float percent, bool held);
    void ChoosePrecedence(const std::string& argument);
    /// While a slider is held only its row shows, and the views behind make way for the meshes.
    void Focus(const std::string& tag, bool held);
    void MarkOtherHand();
    void FollowOtherHand();

    std::unique_ptr<GUIActor> m_rowTemplate;
    WidgetFocus m_focus;
    bool m_builtWithoutProject = false;
};
