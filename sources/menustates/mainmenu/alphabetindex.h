#pragma once

#include <map>
#include <string>

class GUIActor;

/// The letters beside the main menu's list. It knows where each initial first occurs, in points from the top.
class AlphabetIndex
{
public:
    /// Fills `parent` with clones of `prototype`: "^" for the top, "#" for digits, and "A" to "Z".
    AlphabetIndex(GUIActor& parent, const GUIActor& prototype);

    void Clear() { m_offsets.clear(); }
    /// In the order of the list.
    void Add(const std::string& name, float offset);

    /// Of the key, or of the next later one that occurs; the top if there is none.
    float GetOffset(char key) const;
    /// Marks the key of the row at the top of the window.
    void Highlight(float scrollOffset);

private:
    std::map<char, GUIActor*> m_buttons;
    std::map<char, float> m_offsets;
};
