/*
 * Draws text or copies a picture into one off-screen texture that the materials of all found
 * screen nodes share, so a single update changes every screen. The target is resized to fit
 * whichever is shown. `m_shownText` records the text now in the texture; a picture or a clear
 * empties it, which forces the next `ShowText` to draw.
 */
#include "room/roomscreens.h"

#include "foundation/voxels/raster.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrmaterials/zrmaterial.h"
#include "zrframework/zrscene/zrscenenode.h"
#include "zrframework/zrtextengine/textengine.h"

namespace
{
const glm::ivec2 k_textSize(640, 420);
const glm::vec2 k_textOrigin(30, 10);
} // namespace

RoomScreens::RoomScreens(ZR::SceneNode& room)
{
    const ZR::ScopedRenderTarget restore;
    m_target.Create(k_textSize.x, k_textSize.y, false, true, false, true);
    Clear();
    for (const char* name : {"TV", "TV001", "TV002"})
    {
        if (ZR::SceneNode* screen = room.FindNode(name))
        {
            // Replaces the material's whole texture list. A screen missing from the model is
            // passed over.
            screen->m_proxies.at(0).GetMaterial()->m_textures = {m_target.GetColorTexture()};
            m_screens.push_back(screen);
        }
    }
}

void RoomScreens::ShowText(const std::string& text)
{
    // An empty optional equals no string, not even an empty one, so text after a picture is drawn
    // even if it is blank.
    if (m_shownText == text)
        return;

    m_target.Resize(k_textSize.x, k_textSize.y);
    Clear();
    // Has to follow `Clear`, which resets it; the other way round the text would be redrawn on
    // every call.
    m_shownText = text;

    const ZR::ScopedRenderTarget restore;
    const ZR::ScopedCapability blending(GL_BLEND, true), depthTest(GL_DEPTH_TEST, false), culling(GL_CULL_FACE, false);
    m_target.Bind();
    glViewport(0, 0, k_textSize.x, k_textSize.y);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    TextEngine& engine = TextEngine::GetInstance();
    engine.SetDPI(72, 72);
    engine.SetScreenSize(k_textSize);
    engine.DrawText(text, glm::ivec4(255), engine.GetFontStyleIndex("Regular"), k_textOrigin);
    engine.Flush();
}

bool RoomScreens::ShowPicture(const Raster& picture)
{
    const Raster::DataType type = picture.GetDataType();
    // Grey is repeated in three channels and sent through this method again as a colour picture.
    if (picture.Valid() && type == Raster::R8)
        return ShowPicture(Raster::Combine(picture, picture, picture));
    if (!picture.Valid() || (type != Raster::RGB8 && type != Raster::RGBA8))
    {
        Print(LogError, "The room's screens show only 8-bit pictures of one, three or four channels.");
        return false;
    }

    const glm::ivec3 size = picture.GetSize();
    m_shownText.reset();
    m_target.Resize(size.x, size.y);
    // OpenGL then expects each row to start at a multiple of four bytes: an RGB row three pixels
    // wide has 9 bytes and takes up 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTextureSubImage2D(m_target.GetColorTexture()->GetName(), 0, 0, 0, size.x, size.y,
                        type == Raster::RGBA8 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, picture.GetData());
    return true;
}

void RoomScreens::Clear()
{
    const GLfloat black[] = {0, 0, 0, 1};
    glClearTexImage(m_target.GetColorTexture()->GetName(), 0, GL_RGBA, GL_FLOAT, black);
    m_shownText.reset();
}

void RoomScreens::KeepBright()
{
    for (ZR::SceneNode* screen : m_screens)
        screen->m_proxies.at(0).SetColor(glm::vec4(1));
}
