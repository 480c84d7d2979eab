#pragma once

#include "toolchain/tool.h"

#include <array>
#include <memory>

class GUIActor;
class MenuViews;

/// The widgets of a tool bar and a tool menu on one display: the user's own, or the copy of a presenter's. They show
/// what they are told. Frame thread only.
class ToolPanels
{
public:
    /// Borrows the views, and shows itself in them for as long as it lives.
    ToolPanels(MenuViews& views, const std::vector<ToolInfo>& tools);
    ~ToolPanels();

    /// Null where the layout is missing.
    GUIActor* GetToolbar() const { return m_toolbar.get(); }
    GUIActor* GetToolMenu() const { return m_toolMenu.get(); }

    /// Fills the hand's half of the tool menu with `content` or, without any, with the tool's description. What was
    /// there lasts until the next `Update`, since one of its widgets may be the caller.
    void ShowTool(bool rightHand, const ToolInfo& tool, std::unique_ptr<GUIActor> content);
    const std::string& GetShownTool(bool rightHand) const { return m_shownTools[rightHand]; }

    /// Colours the buttons. `disabledTools` are display names.
    void Update(const std::vector<std::string>& disabledTools);

private:
    void AddButtons(const std::vector<ToolInfo>& tools);
    void RefreshToolButton(GUIActor& button, const std::vector<std::string>& disabledTools) const;

    MenuViews& m_views;
    std::unique_ptr<GUIActor> m_toolbar, m_toolMenu;
    GUIActor* m_toolList = nullptr;
    std::array<std::string, 2> m_shownTools; ///< Left, right.
    std::array<std::unique_ptr<GUIActor>, 2> m_unplacedContent;
    std::vector<std::unique_ptr<GUIActor>> m_retiredContent;
};
