/*
 * Turns strings into textures by drawing them with the shared TextEngine into one reused
 * framebuffer. GetTexture looks in a map first and on a miss calls RenderTextToTexture, which
 * attaches a new texture and draws and flushes the text while the framebuffer is bound. A queue of
 * map iterators records the order of creation, so map and queue must change together.
 */
#include "zrframework/zrtextengine/labeltexturefactory.h"

#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrtextengine/textengine.h"

namespace
{
constexpr size_t k_mostCachedLabels = 100;

ZR::TexturePtr CreateLabelTexture(const glm::ivec2& size)
{
    ZR::TexturePtr texture = ZR::Texture::Create();
    texture->m_width = size.x;
    texture->m_height = size.y;
    texture->m_mipCount = 1;
    texture->Bind(0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    ZR::SetTextureSampling(GL_TEXTURE_2D, GL_LINEAR);
    texture->Unbind();
    return texture;
}

glm::ivec2 LimitToTextureSize(const glm::ivec2& size)
{
    // Both sides end up between 1 and the driver's limit, so a size of (0, 300) becomes (1, 300).
    GLint largest = 1;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    return glm::clamp(size, 1, largest);
}
} // namespace

LabelTextureFactory::LabelTextureFactory() : m_frameBuffer(std::make_unique<ZR::FrameBuffer>())
{
    m_frameBuffer->Create(128, 128, false, false, true, false);
}

LabelTextureFactory::~LabelTextureFactory() = default;

ZR::TexturePtr LabelTextureFactory::GetTexture(const std::string& text, const glm::ivec4& textColor,
                                               const glm::vec4& backgroundColor, int fontStyle, const glm::ivec2& size,
                                               bool isLocalEncoding)
{
    if (const auto cached = m_cache.find(text); cached != m_cache.end())
        return cached->second;

    ZR::TexturePtr texture = RenderTextToTexture(text, textColor, backgroundColor, fontStyle, size, isLocalEncoding);
    // Inserting or erasing other entries of a std::map leaves these iterators valid. A hit does
    // not move a label back in the queue, so the 101st label evicts the oldest even if that was
    // just used.
    m_creationOrder.push(m_cache.emplace(text, texture).first);
    if (m_creationOrder.size() > k_mostCachedLabels)
    {
        m_cache.erase(m_creationOrder.front());
        m_creationOrder.pop();
    }
    return texture;
}

ZR::TexturePtr LabelTextureFactory::RenderTextToTexture(const std::string& text, const glm::ivec4& textColor,
                                                        const glm::vec4& backgroundColor, int fontStyle,
                                                        const glm::ivec2& size, bool isLocalEncoding)
{
    const glm::ivec2 pixels = LimitToTextureSize(size);
    ZR::TexturePtr texture = CreateLabelTexture(pixels);
    m_frameBuffer->AttachColorTexture(texture);
    m_frameBuffer->Bind();
    glViewport(0, 0, pixels.x, pixels.y);
    glClearBufferfv(GL_COLOR, 0, &backgroundColor.r);

    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha adds up, so that the edges of the glyphs punch no holes into an opaque background.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    TextEngine& engine = TextEngine::GetInstance();
    // With points equal to pixels, the centre can be given in pixels: (100, 25) for a label of 200
    // by 50.
    engine.SetDPI(72, 72);
    engine.SetScreenSize(pixels);
    engine.DrawText(text, textColor, fontStyle, glm::vec2(pixels / 2), TEXT_ALIGN_HCENTER | TEXT_ALIGN_VCENTER,
                    isLocalEncoding);
    // DrawText may leave glyphs queued, so this must come before the framebuffer is unbound.
    engine.Flush();

    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ZR::FrameBuffer::Unbind();
    return texture;
}
