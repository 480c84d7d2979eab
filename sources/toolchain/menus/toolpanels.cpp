/*
 * Builds a tool bar and a tool menu from their layouts, lends them to the views and keeps them in
 * line with the tool shown for each hand. The constructor clones one button per tool; `ShowTool`
 * then records a hand's tool and swaps its content, and `Update` marks and colours the buttons
 * from those records. Replaced content is parked until the next `Update`, so that call has to keep
 * coming. Widgets that a layout lacks are skipped.
 */
#include "toolchain/menus/toolpanels.h"

#include "menustates/menuviews.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrtextengine/textengine.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <algorithm>

namespace
{
constexpr int k_buttonsPerRow = 11;
constexpr int k_descriptionWidth = 620; ///< In points.

// Calls `function` only if the tree exists and has an actor of that type and name, so callers need
// no null checks of their own.
template <class T = GUIActor>
void With(GUIActor* tree, const std::string& name, const auto& function)
{
    if (T* actor = tree ? tree->FindActor<T>(name) : nullptr)
        function(*actor);
}

// An anchor that the actor lacks counts as 0.
float GetAnchor(const GUIActor& actor, GUIAnchorKind kind)
{
    const GUIAnchor* anchor = actor.FindParameter(kind);
    return anchor ? anchor->value : 0;
}

void ShowIcon(GUIActor& actor, const ToolInfo& tool)
{
    actor.SetTexture(ZR::TextureManager::GetInstance()->GetTexture(tool.icon.empty() ? "blank.pvr" : tool.icon));
}

std::unique_ptr<GUIActor> MakeDescription(const ToolInfo& tool)
{
    TextEngine& engine = TextEngine::GetInstance();
    auto label = std::make_unique<Label>();
    label->fontStyle = engine.GetFontStyleIndex("Large");
    label->alignment = TEXT_ALIGN_BOTTOM | TEXT_ALIGN_LEFT;
    label->SetColor(GUILoader::GetInstance().GetColorVariable("MutedText"));

    // There are 72 points to an inch, so at 144 dpi the wrap width is 620 * 144 / 72 = 1240
    // pixels. An unset dpi of 0 is taken as 72, which leaves 620. Multiplying first keeps the
    // integer division from losing more than the last fraction.
    const int dpi = engine.GetDPI().x ? engine.GetDPI().x : 72;
    label->text = engine.GetWordWrappedString(tool.description, k_descriptionWidth * dpi / 72, label->fontStyle);

    label->AddParameter(GUIAnchorKind::Left, GUIAnchorUnit::Points, 32);
    label->AddParameter(GUIAnchorKind::Top, GUIAnchorUnit::Points, 64);
    label->AddParameter(GUIAnchorKind::Width, GUIAnchorUnit::Points, 0);
    label->AddParameter(GUIAnchorKind::Height, GUIAnchorUnit::Points, 0);
    return label;
}
} // namespace

ToolPanels::ToolPanels(MenuViews& views, const std::vector<ToolInfo>& tools)
    : m_views(views),
      m_toolbar(GUILoader::GetInstance().LoadDOC("Toolbar.xml")),
      m_toolMenu(GUILoader::GetInstance().LoadDOC("Toolmenu.xml"))
{
    if (m_toolbar)
        AddButtons(tools);
    // The views get plain pointers while ownership stays here, hence the destructor's calls that
    // take them back before the trees are freed.
    m_views.SetActor(DisplayView::Toolbar, m_toolbar.get());
    m_views.SetActor(DisplayView::ToolMenu, m_toolMenu.get());
}

ToolPanels::~ToolPanels()
{
    m_views.SetActor(DisplayView::Toolbar, nullptr);
    m_views.SetActor(DisplayView::ToolMenu, nullptr);
}

/// In rows. The template's distance from the corner is the gap between buttons, and the list shrinks to fit them.
void ToolPanels::AddButtons(const std::vector<ToolInfo>& tools)
{
    using enum GUIAnchorKind;
    // Taken out of the tree so that the template itself is not shown as a button; it is freed on
    // return, after the clones are made.
    const std::unique_ptr<GUIActor> pattern = m_toolbar->DetachActor("ToolButtomTemplate");
    m_toolList = m_toolbar->FindActor("ToolList");
    if (!pattern || !m_toolList)
        return;

    const glm::vec2 gap(GetAnchor(*pattern, Left), GetAnchor(*pattern, Top));
    // With a gap of 10 and buttons of 100 by 100, the step is 110. Tool 12 falls in column 1 of
    // row 1, its corner is at (120, 120), and the extent grows to 230, which includes a closing
    // gap of 10.
    const glm::vec2 step = gap + glm::vec2(GetAnchor(*pattern, Width), GetAnchor(*pattern, Height));
    glm::vec2 extent = gap;
    for (int i = 0; const ToolInfo& tool : tools)
    {
        const glm::vec2 corner = gap + step * glm::vec2(i % k_buttonsPerRow, i / k_buttonsPerRow);
        extent = glm::max(extent, corner + step);
        ++i;

        GUIActor& button = *m_toolList->AddChild(pattern->CloneTree());
        // The two names serve different lookups in `RefreshToolButton`: the actor's name is
        // matched with the disabled tools, the argument with the shown ones. The argument is also
        // what a click passes to `SelectTool`.
        button.SetName(tool.displayName);
        button.SetAction("toolbuttom_action");
        button.SetArgument(tool.name);
        button.SetParameter(Left, GUIAnchorUnit::Points, corner.x);
        button.SetParameter(Top, GUIAnchorUnit::Points, corner.y);
        With<Label>(&button, "ToolButtomLabel", [&](Label& label) { label.SetText(tool.displayName); });
        With(&button, "ToolButtomIcon", [&](GUIActor& icon) { ShowIcon(icon, tool); });
    }
    m_toolList->SetParameter(Width, GUIAnchorUnit::Points, extent.x);
    m_toolList->SetParameter(Height, GUIAnchorUnit::Points, extent.y);
}

void ToolPanels::ShowTool(bool rightHand, const ToolInfo& tool, std::unique_ptr<GUIActor> content)
{
    const std::string hand = rightHand ? "Right" : "Left";
    // Recorded even if there is no tool menu, since the tool bar's marks and `GetShownTool` depend
    // on it. The bool is the index: 0 is left, 1 is right.
    m_shownTools[rightHand] = tool.name;
    With<Label>(m_toolMenu.get(), "ToolName" + hand, [&](Label& label) { label.SetText(tool.displayName); });
    With(m_toolMenu.get(), "ToolIcon" + hand, [&](GUIActor& icon) { ShowIcon(icon, tool); });

    With(m_toolMenu.get(), "UserContent" + hand, [&](GUIActor& parent) {
        parent.Unsubscribe();
        // Always takes the first child, as each detachment moves the next one up, until none is
        // left.
        while (const GUIActor* child = parent.GetChild(0))
            m_retiredContent.push_back(parent.DetachChild(child));
        // Moving leaves `content` null, so the assignment after this lambda keeps the widgets only
        // if no parent was found here.
        parent.AddChild(content ? std::move(content) : MakeDescription(tool));
    });
    // Without a place for it, its handler must still not be left pointing at nothing.
    m_unplacedContent[rightHand] = std::move(content);
    m_views.Layout(DisplayView::ToolMenu, 0);
}

void ToolPanels::Update(const std::vector<std::string>& disabledTools)
{
    // By now the event that replaced these widgets has returned, so they can be destroyed.
    m_retiredContent.clear();
    if (m_toolList)
        m_toolList->ForEachChild([&](GUIActor* button) { RefreshToolButton(*button, disabledTools); });
}

void ToolPanels::RefreshToolButton(GUIActor& button, const std::vector<std::string>& disabledTools) const
{
    const bool inRight = button.GetArgument() == m_shownTools[true],
               inLeft = button.GetArgument() == m_shownTools[false];
    With(&button, "RightToolLabel", [&](GUIActor& mark) { mark.SetVisible(inRight); });
    With(&button, "LeftToolLabel", [&](GUIActor& mark) { mark.SetVisible(inLeft); });
    // One check mark serves both hands, while the two labels tell them apart.
    button.SetChecked(inRight || inLeft);

    const bool isDisabled = std::ranges::count(disabledTools, button.GetName()) > 0;
    // Being held outranks being disabled: a disabled tool in either hand still gets the bright
    // colour.
    const char* color = inRight || inLeft ? "AccentBrightSolid" : isDisabled ? "AccentDarkerSolid" : "AccentSolid";
    With(&button, "ToolButtomIcon",
         [&](GUIActor& icon) { icon.SetColor(GUILoader::GetInstance().GetColorVariable(color)); });
}
