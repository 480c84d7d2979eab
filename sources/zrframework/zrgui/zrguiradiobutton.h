#pragma once

#include "zrframework/zrgui/zrguiwidget.h"

/// Labelled check boxes of which one is checked. Each is made from "CheckBoxTemplate.xml" and posts the group's action
/// with its own index as the argument.
class RadioButton : public Cloneable<RadioButton, GUIWidget>
{
public:
    RadioButton() = default;
    RadioButton(const std::string& action, const std::string& name);

    /// `grid` is (entries per column, columns). Entries are rebuilt only when their number changes; otherwise only the
    /// selection does. New entries are subscribed if the group is.
    void FillCheckBoxList(const glm::ivec2& grid, int selected, const std::vector<std::string>& texts,
                          const glm::vec4& color);
    void FillCheckBoxList(const glm::ivec2& grid, int selected, const std::vector<std::string>& texts,
                          const std::vector<glm::vec4>& colors);
    /// Null, after an error in the log, if the template is unusable.
    std::unique_ptr<GUIActor> CreateEntry(const std::string& text, const glm::vec4& color, int index) const;

    void SelectCheckBox(int index);
    int GetSelected() const { return m_selected; }
    void HideLastEntries(int count);
    /// Left, Top or Bottom of the box; anything else means right of it.
    void SetLabelSide(GUIAnchorKind side);

protected:
    void OnPointerMove(const glm::vec2& point, int pointer) override;
    void OnPointerButton(const PointerButton& event) override;

private:
    std::vector<GUIActor*> GetCheckBoxes() const;

    glm::ivec2 m_grid{1};
    int m_selected = 0;
};
