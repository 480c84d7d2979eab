/*
 * Keeps a picture's box enabled only as the picture is shown or hidden, and derives its drawn
 * height from the texture's proportions.
 */
#include "stage/imageitem.h"

#include <glm/common.hpp>

namespace
{
/// The longer side of a picture at scale 1, in metres.
constexpr float k_longerSide = 0.1f;
} // namespace

void ImageItem::SetTexture(std::shared_ptr<ZR::Texture> texture, glm::vec2 size)
{
    m_texture = std::move(texture);
    m_size = size;
}

void ImageItem::SetVisible(bool visible)
{
    m_isVisible = visible;
    if (m_box)
        m_box->SetEnabled(visible);
}

void ImageItem::CreateInteractiveObject(bool create)
{
    m_box = create ? std::make_shared<InteractiveCuboid>() : nullptr;
}

// At scale 1, a 200 × 100 picture is 0.05 high. An empty size gives no offset instead of dividing
// by zero.
glm::vec3 ImageItem::GetHeightOffset() const
{
    const float longer = glm::max(m_size.x, m_size.y);
    const float height = longer > 0 ? k_longerSide * m_scale * m_size.y / longer : 0;
    return -height * glm::vec3(m_rotation[2]);
}
