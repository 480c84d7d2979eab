#pragma once

#include "toolchain/hands.h"

#include <map>
#include <span>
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

/// A label beside a controller, in world space, with a line from `anchor` on the controller to `position`, the middle
/// of the label's left edge.
struct ControllerLabel
{
    glm::vec3 controller{0}, head{0}, anchor{0}, position{0};
};

constexpr float k_controllerLabelMetresPerPixel = 0.0005f;

/// A short step from the point `offset` of the controller's frame: sideways, towards the viewer and up.
ControllerLabel PlaceControllerLabel(const Core& core, const Controller& controller, const glm::vec3& offset);
/// Moves labels of one controller, all of `size` pixels, upwards until they clear the labels of its buttons and none
/// covers one before it.
void SeparateControllerLabels(std::span<ControllerLabel> labels, const glm::ivec2& size);
void DrawControllerLabel(Core* core, const ControllerLabel& label, const glm::ivec2& size, const std::string& text,
                         const glm::ivec4& color);
/// Adds a label of `size` pixels beside a controller, with a line to the point `offset` of the controller's frame.
void DrawControllerLabel(Core* core, const ControllerPtr& controller, const glm::vec3& offset, const glm::ivec2& size,
                         const std::string& text, const glm::ivec4& color);
