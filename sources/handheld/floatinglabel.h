#pragma once

#include "application/sceneservices.h"

#include <glm/vec3.hpp>

#include <memory>
#include <string>

namespace ZR
{
class Texture;
}

/// The caption of a button in the room: white text that faces the viewer. Frame thread only.
class FloatingLabel
{
public:
    explicit FloatingLabel(const char* fontStyle) : m_fontStyle(fontStyle) {}

    void SetText(const std::string& text);
    const std::string& GetText() const { return m_text; }
    void SetFontStyle(const char* fontStyle);
    /// Adds it to this frame's geometry, centred there. Not to be called while an eye is being drawn.
    void Show(const SceneServices& scene, const glm::vec3& position);

private:
    const char* m_fontStyle;
    std::string m_text;
    std::shared_ptr<ZR::Texture> m_texture; ///< Null until the text has been shown.
};
