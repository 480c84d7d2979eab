/*
 * Builds a grid of labelled check boxes from a template and keeps the one at m_selected checked.
 * Each box toggles and posts by itself; the group watches the same pointer events and, when a
 * click ends, looks for a box whose state disagrees with m_selected, then sets all of them again.
 * The grid has to be stored before entries are made, because their anchors are computed from it.
 */
#include "zrframework/zrgui/zrguiradiobutton.h"

#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrlog.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr const char* k_template = "CheckBoxTemplate.xml";
constexpr const char* k_boxName = "CheckBox";
constexpr const char* k_labelName = "CheckBoxLabel";

/// Left and top, in points.
glm::vec2 GetLabelOffset(GUIAnchorKind side)
{
    switch (side)
    {
    case GUIAnchorKind::Left:
        return {-75, 0};
    case GUIAnchorKind::Top:
        return {0, -60};
    case GUIAnchorKind::Bottom:
        return {0, 60};
    default:
        return {75, 0};
    }
}
} // namespace

RadioButton::RadioButton(const std::string& action, const std::string& name)
{
    SetAction(action);
    Setup(name);
}

void RadioButton::FillCheckBoxList(const glm::ivec2& grid, int selected, const std::vector<std::string>& texts,
                                   const glm::vec4& color)
{
    FillCheckBoxList(grid, selected, texts, std::vector(texts.size(), color));
}

void RadioButton::FillCheckBoxList(const glm::ivec2& grid, int selected, const std::vector<std::string>& texts,
                                   const std::vector<glm::vec4>& colors)
{
    // At least 1 each way, since CreateEntry divides by both numbers.
    m_grid = glm::max(grid, 1);
    const int count = static_cast<int>(texts.size());
    // An entry that could not be made leaves the count short, so the next call builds the group
    // again.
    if (GetChildCount() != count)
    {
        DeleteChildren();
        for (int index = 0; index < count; ++index)
        {
            // Texts beyond the end of the colours are white.
            const glm::vec4 color = std::cmp_less(index, colors.size()) ? colors[index] : glm::vec4(1.0f);
            if (std::unique_ptr<GUIActor> entry = CreateEntry(texts[index], color, index))
                AddChild(std::move(entry));
        }
        Resubscribe();
    }
    // Needed after a rebuild too: the new entries were checked by the previous selection.
    SelectCheckBox(selected);
}

std::unique_ptr<GUIActor> RadioButton::CreateEntry(const std::string& text, const glm::vec4& color, int index) const
{
    const std::unique_ptr<GUIActor> document = GUILoader::GetInstance().LoadDOC(k_template);
    // The document is destroyed on return, so the entry has to be detached from it to outlive this
    // call.
    std::unique_ptr<GUIActor> entry = document ? document->DetachChild(document->GetChild(0)) : nullptr;
    GUIActor* box = entry ? entry->FindActor(k_boxName) : nullptr;
    Label* label = entry ? entry->FindActor<Label>(k_labelName) : nullptr;
    if (!box || !label)
    {
        QZERROR("%s must hold an entry with a %s and a %s", k_template, k_boxName, k_labelName);
        return nullptr;
    }

    // Entries run down a column before the next one starts. With a grid of (3, 2), index 4 is in
    // column 1 and row 1, so Left is 50 percent and Top is 33.3 percent.
    entry->AddParameter(GUIAnchorKind::Left, GUIAnchorUnit::Relative, (index / m_grid.x) * 100.0f / m_grid.y);
    entry->AddParameter(GUIAnchorKind::Top, GUIAnchorUnit::Relative, (index % m_grid.x) * 100.0f / m_grid.x);
    box->SetChecked(index == m_selected);
    box->SetColor(color);
    box->SetAction(GetAction());
    box->SetArgument(std::to_string(index));
    label->SetText(text);
    return entry;
}

std::vector<GUIActor*> RadioButton::GetCheckBoxes() const
{
    std::vector<GUIActor*> boxes;
    for (int index = 0; index < GetChildCount(); ++index)
    {
        // An entry without a box would shift the positions after it; CreateEntry refuses to make
        // one, which keeps a position here equal to the entry's index.
        if (GUIActor* box = GetChild(index)->FindActor(k_boxName))
            boxes.push_back(box);
    }
    return boxes;
}

void RadioButton::SelectCheckBox(int index)
{
    // An index that no box has, such as -1, leaves them all unchecked.
    m_selected = index;
    for (int position = 0; GUIActor * box : GetCheckBoxes())
        box->SetChecked(position++ == index);
}

void RadioButton::HideLastEntries(int count)
{
    for (int index = 0; index < GetChildCount(); ++index)
    {
        // With five entries and a count of 2, entries 0 to 2 show. A count of 0 brings them all
        // back, and hidden entries keep their indices.
        const bool shown = index < GetChildCount() - count;
        GetChild(index)->SetVisible(shown);
        GetChild(index)->SetInteractive(shown);
    }
}

// Reaches just the entries that exist now, so it has to be called again after a rebuild.
void RadioButton::SetLabelSide(GUIAnchorKind side)
{
    ForEachChild([offset = GetLabelOffset(side)](GUIActor* entry) {
        if (GUIActor* label = entry->FindActor(k_labelName))
        {
            label->SetParameter(GUIAnchorKind::Left, GUIAnchorUnit::Points, offset.x);
            label->SetParameter(GUIAnchorKind::Top, GUIAnchorUnit::Points, offset.y);
        }
    });
}

void RadioButton::OnPointerMove(const glm::vec2&, int pointer)
{
    m_hovered[pointer] = TakesInput() && std::ranges::any_of(GetCheckBoxes(), [pointer](const GUIActor* box) {
                             return box->IsHovered(pointer);
                         });
}

void RadioButton::OnPointerButton(const PointerButton& event)
{
    // A click needs both its press and its release over the group; each event replaces the
    // remembered press.
    const bool wasPressed = std::exchange(m_pressed, event.pressed && IsUnder(event.pointer));
    if (event.pressed || !wasPressed || !IsUnder(event.pointer))
        return;

    // The clicked box has heard the release already and has toggled itself.
    const std::vector<GUIActor*> boxes = GetCheckBoxes();
    // If 1 was selected and 3 is clicked, both are checked here and 3 wins. If 1 itself is clicked
    // it has unchecked itself, nothing else is found, and selecting 1 again restores its mark.
    int clicked = m_selected;
    for (int index = 0; index < std::ssize(boxes); ++index)
    {
        if (index != m_selected && boxes[index]->GetChecked())
            clicked = index;
    }
    SelectCheckBox(clicked);
}
