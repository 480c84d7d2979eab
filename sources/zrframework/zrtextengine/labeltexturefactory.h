#pragma once

#include <glm/glm.hpp>

#include <map>
#include <memory>
#include <queue>
#include <string>

namespace ZR
{
class FrameBuffer;
class Texture;
} // namespace ZR

/// Renders texts into textures and keeps the hundred newest. Frame thread only.
///
/// A label's first row is its bottom, as in any texture that OpenGL has rendered. Rendering one leaves the default
/// framebuffer bound, blending on, the depth test off, and the viewport and the text engine set up for it (72 DPI).
class LabelTextureFactory
{
public:
    LabelTextureFactory();
    ~LabelTextureFactory();

    /// The text alone is the key: a cached label keeps the look it was first asked for with.
    /// `textColor` is 0 to 255, `backgroundColor` 0 to 1; the text is centred in `size` pixels.
    std::shared_ptr<ZR::Texture> GetTexture(const std::string& text, const glm::ivec4& textColor,
                                            const glm::vec4& backgroundColor, int fontStyle, const glm::ivec2& size,
                                            bool isLocalEncoding);

    std::shared_ptr<ZR::Texture> RenderTextToTexture(const std::string& text, const glm::ivec4& textColor,
                                                     const glm::vec4& backgroundColor, int fontStyle,
                                                     const glm::ivec2& size, bool isLocalEncoding);

private:
    using Cache = std::map<std::string, std::shared_ptr<ZR::Texture>>;

    Cache m_cache;
    std::queue<Cache::iterator> m_creationOrder;
    std::unique_ptr<ZR::FrameBuffer> m_frameBuffer;
};
