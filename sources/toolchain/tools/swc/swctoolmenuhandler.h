#pragma once

#include "toolchain/toolmenuhandler.h"
#include "toolchain/tools/common/toolmenuwidgets.h"

class SWCToolLogic;
class VoxelProject;

/// The tracing tool's half of the tool menu: a "Manual" tab (the node type, the trace cut, type editing, the Sholl
/// analysis, the radius lock and the counting points) and an "Assisted" tab (the channel and patch of assisted tracing,
/// and linking through helper nodes). Options are the hand's settings; the modes are the logic's states.
class SWCToolMenuHandler : public ToolMenuHandler
{
public:
    using ToolMenuHandler::ToolMenuHandler;

    void Update(float seconds) override;
    /// The assisted channels of both hands go back to none, and the helper graph goes.
    void ResetForProject() override;
    bool WantsWristMenuActions() const override { return true; }

    /// Greys out, or gives back, the controls that must wait for the helper graph.
    void SetControlsEnabled(bool enabled);
    /// Ticks the mode boxes after the logic's state.
    void RefreshCheckBoxes();

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;

private:
    enum Tab
    {
        Manual,
        Assisted
    };

    SWCToolLogic* GetLogic() const;
    /// The setting of this hand: `name` followed by "R" or "L".
    std::string HandKey(const char* name) const;
    void FillChannels(const VoxelProject* project);
    void FillNodeTypes();
    void ApplyTab();
    void SetSnapping(const std::string& argument);
    void SelectNodeType(const std::string& argument);
    void SetPatchSize(float size);
    void SetHelperRadius(float radius);
    void Recalculate();

    MenuTabs m_tabs{{{"manual", "Manual"}, {"assisted", "Assisted"}}};
};
