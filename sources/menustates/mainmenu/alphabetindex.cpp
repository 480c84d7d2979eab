/*
 * Builds the column of index buttons and keeps, for each initial, the offset of its first item.
 * The list adds its items in display order; after that GetOffset turns a key into a scroll
 * position, and Highlight turns a scroll position back into a key.
 */
#include "menustates/mainmenu/alphabetindex.h"

#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"

#include <string_view>

namespace
{
constexpr char k_top = '^', k_digits = '#';
constexpr std::string_view k_keys = "^#ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// In percent of the parent.
constexpr float k_columnLeft[] = {2, 6};
constexpr float k_firstTop = 1.4081633f, k_rowPitch = 100.0f / 14;
} // namespace

AlphabetIndex::AlphabetIndex(GUIActor& parent, const GUIActor& prototype)
{
    for (size_t i = 0; i < k_keys.size(); ++i)
    {
        GUIActor* button = parent.AddChild(prototype.CloneTree());
        button->SetName({k_keys[i]});
        button->SetArgument({k_keys[i]});
        // Two keys share a row: 'B', at index 3, goes to the right column of row 1, at 1.41 + 7.14
        // = 8.55 percent.
        button->SetParameter(GUIAnchorKind::Left, GUIAnchorUnit::Relative, k_columnLeft[i % 2]);
        button->SetParameter(GUIAnchorKind::Top, GUIAnchorUnit::Relative, k_firstTop + k_rowPitch * float(i / 2));
        m_buttons[k_keys[i]] = button;
    }
    Highlight(0);
}

void AlphabetIndex::Add(const std::string& name, float offset)
{
    // An empty name yields '\0', which fits no range, so it is not indexed; nor is an initial
    // outside ASCII.
    const char initial = name.c_str()[0];
    if (initial >= '0' && initial <= '9')
        m_offsets.emplace(k_digits, offset);
    else if (initial >= 'A' && initial <= 'Z')
        m_offsets.emplace(initial, offset);
    else if (initial >= 'a' && initial <= 'z')
        m_offsets.emplace(char(initial - 'a' + 'A'), offset);
}

float AlphabetIndex::GetOffset(char key) const
{
    // '#' sorts before 'A', so lower_bound would send absent digits to the first letter. '^' sorts
    // after 'Z' and finds nothing, which gives the top.
    const auto found = key == k_digits ? m_offsets.find(key) : m_offsets.lower_bound(key);
    return found == m_offsets.end() ? 0 : found->second;
}

void AlphabetIndex::Highlight(float scrollOffset)
{
    // The list comes to rest within a point of a row.
    char current = k_top;
    float currentOffset = -1;
    for (const auto& [key, offset] : m_offsets)
    {
        // In a grid, initials can share an offset; the strict comparison then keeps the first key.
        if (offset <= scrollOffset + 1 && offset > currentOffset)
        {
            current = key;
            currentOffset = offset;
        }
    }

    for (const auto& [key, button] : m_buttons)
    {
        const bool occurs = key == k_top || m_offsets.contains(key);
        const char* color = key == current ? "Accent" : occurs ? "MutedText" : "Transparent";
        button->SetColor(GUILoader::GetInstance().GetColorVariable(color));
        const std::string ink = key == current ? "<c#ffffffff>" : "<c#444444ff>";
        button->FindActor<Label>("ButtonLabel")->SetText(ink + key + "</c>");
    }
}
