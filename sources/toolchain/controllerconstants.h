#pragma once

#include "toolchain/hands.h"

#include <map>
#include <string>

class Tool;

/// The labels that say what each button does in the held tool, as "ControllerConstants.xml" words and places them.
/// Frame thread only.
class ControllerConstants
{
public:
    ControllerConstants();

    /// Without the file, nothing has a label.
    void Load();
    /// Adds this frame's labels of the tool's buttons or, while it is open, of its radial menu.
    void DrawButtonLabels(const Tool& tool) const;

private:
    void DrawButtonLabel(const Tool& tool, const std::string& button, int state) const;
    void DrawRadialMenuLabels(const Tool& tool) const;
    /// False if the text is empty or does not apply.
    bool DrawLabel(const Tool& tool, const std::string& text, const glm::vec3& position) const;
    glm::ivec2 Measure(const std::string& text) const;
    glm::vec4 GetVector(const std::string& key) const;

    int m_fontStyle;
    std::map<std::string, glm::vec4> m_vectors; ///< Colours and offsets.
    std::map<std::string, std::string> m_labelTexts;
    mutable std::map<std::string, glm::ivec2> m_labelSizes; ///< By text, as far as they have been shown.
};

/// Where the line from the centre of a button's label of `size` pixels to the button leaves the label, which faces the
/// head: a line from the centre would cross the text.
glm::vec3 GetLeaderStart(const glm::vec3& label, const glm::ivec2& size, const glm::vec3& button,
                         const glm::vec3& head);

/// Adds a label of `size` pixels beside a controller, with a line to the point `offset` of the controller's frame.
void DrawControllerLabel(Core* core, const ControllerPtr& controller, const glm::vec3& offset, const glm::ivec2& size,
                         const std::string& text, const glm::ivec4& color);
