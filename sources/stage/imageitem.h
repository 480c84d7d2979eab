#pragma once

#include "interactiveobject/interactiveobject.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <memory>
#include <string>

namespace ZR
{
class Texture;
}

/// One flat picture in the room: a texture on a rectangle with a pose, and optionally a box that a hand can grab. The
/// `ImageRender` holds it and draws it; whoever made it keeps a weak reference. Frame thread only.
class ImageItem
{
public:
    /// Who made the picture, which decides where it is laid out and when it is drawn.
    enum Kind : int
    {
        Slide,
        Scene,
        /// The drone camera's view of itself.
        Mirror
    };

    void SetPosition(const glm::vec3& position) { m_position = position; }
    const glm::vec3& GetPosition() const { return m_position; }
    /// Column 2 is the picture's height axis, and column 3 is added to the position.
    void SetRotation(const glm::mat4& rotation) { m_rotation = rotation; }
    const glm::mat4& GetRotation() const { return m_rotation; }
    /// Only the ratio of the size, in pixels, matters.
    void SetTexture(std::shared_ptr<ZR::Texture> texture, glm::vec2 size);
    const std::shared_ptr<ZR::Texture>& GetTexture() const { return m_texture; }
    glm::vec2 GetSize() const { return m_size; }
    /// The longer side is 0.1 × scale.
    void SetScale(float scale) { m_scale = scale; }
    float GetScale() const { return m_scale; }
    void SetKind(Kind kind) { m_kind = kind; }
    Kind GetKind() const { return m_kind; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& GetName() const { return m_name; }
    /// A selected picture is drawn with a frame.
    void SetSelected(bool selected) { m_isSelected = selected; }
    bool GetSelected() const { return m_isSelected; }
    /// Cleared when a grab of the picture turned into a drag, so that letting go is no click.
    void SetClickAllowed(bool allowed) { m_isClickAllowed = allowed; }
    bool GetClickAllowed() const { return m_isClickAllowed; }

    /// A hidden picture is not drawn, and its box cannot be grabbed.
    void SetVisible(bool visible);
    bool GetVisible() const { return m_isVisible; }

    /// Null unless created.
    const InteractiveCuboidPtr& GetInteractiveObject() const { return m_box; }
    /// A new box at the origin, or none.
    void CreateInteractiveObject(bool create);

    /// Minus the drawn height along the picture's height axis.
    glm::vec3 GetHeightOffset() const;

private:
    glm::vec3 m_position{0};
    glm::mat4 m_rotation{1};
    glm::vec2 m_size{0};
    std::shared_ptr<ZR::Texture> m_texture;
    float m_scale = 1;
    bool m_isSelected = false;
    InteractiveCuboidPtr m_box;
    Kind m_kind = Slide;
    bool m_isClickAllowed = true;
    bool m_isVisible = true;
    std::string m_name;
};

using ImageItemPtr = std::shared_ptr<ImageItem>;
