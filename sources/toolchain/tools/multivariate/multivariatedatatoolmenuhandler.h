#pragma once

#include "toolchain/toolmenuhandler.h"

#include <glm/vec4.hpp>

#include <memory>

namespace MVD
{
class Visualization;
}
class VoxelProject;

/// The multivariate data tool's menu: the session's source, stepped through, and one item per column of its table
/// with a box for each of the plot's roles, x, y, z and colour. A role holds at most one column and a column at most
/// one role. Items carry their column's index, as names need not differ. Both hands' menus follow the plot's pair of
/// refresh flags; the first to update refreshes and clears both.
class MultivariateDataToolMenuHandler : public ToolMenuHandler
{
public:
    explicit MultivariateDataToolMenuHandler(Tool* tool);
    ~MultivariateDataToolMenuHandler() override;

    void Update(float seconds) override;

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;

private:
    void RebuildVariableList();
    void RefreshCheckBoxes(const MVD::Visualization& plot);
    void AssignRole(MVD::Visualization& plot, int role, int column, bool checked);
    void SwitchSource(VoxelProject& volume, int step);
    void Share(MVD::Visualization& plot);
    void SetSourceLabel(const std::string& text);

    std::unique_ptr<GUIActor> m_itemTemplate;
    int m_lastSource = 0;
    bool m_rebuildList = false;
};
