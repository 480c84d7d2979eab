/*
 * Feeds the PVR reader files built in memory, then asks the texture manager for files by name.
 * Each built file is a header of thirteen 32-bit fields, extra bytes whose count the last field
 * gives, and pixel data. The tests check that incomplete data uploads nothing and that bad fields
 * are logged. For the manager, they check which requests share a texture, using OpenGL queries to
 * see whether it exists and in which format.
 */
#include "support/base/logcapture.h"
#include "support/base/noassertions.h"
#include "support/graphics/gltest.h"
#include "zrframework/zrfilesystem/zrfilehandle.h"
#include "zrframework/zrtexture/zrpvrreader.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <gmock/gmock.h>

namespace
{
using Textures = GLTest;

GLint InternalFormat(const ZR::Texture& texture)
{
    GLint format = 0;
    glGetTextureLevelParameteriv(texture.GetName(), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    return format;
}

TEST_F(Textures, AWholeFileUploadsEveryLevelAndAShortOneNone)
{
    struct Case
    {
        uint32_t formatLow, formatHigh, width, height, faces, mips, bytes, expectedMips;
    };
    // The byte counts add up the levels. A picture of 5 by 3 has levels of 15, 2 and 1 pixels at 4
    // bytes each. One of 8 by 8 in format 7 has four blocks of 4 by 4 pixels, then one block for
    // each of three smaller levels, at 8 bytes a block. The last case announces three levels but
    // has data for just the first.
    const Case cases[] = {{0, 8, 5, 3, 1, 3, (15 + 2 + 1) * 4, 3},
                          {7, 0, 8, 8, 1, 4, (4 + 3) * 8, 4},
                          {11, 0, 8, 4, 1, 4, (2 + 3) * 16, 4},
                          {0, 8, 2, 2, 6, 2, 6 * 5 * 4, 2},
                          {0, 8, 1, 4, 1, 3, 16, 1}};
    for (const Case& c : cases)
    {
        const uint32_t header[] = {0x03525650, 0, c.formatLow, c.formatHigh, 0,      0, c.height,
                                   c.width,    1, 1,           c.faces,      c.mips, 3};
        const std::string file = std::string(reinterpret_cast<const char*>(header), 52) + std::string(3 + c.bytes, 'x');

        const ZR::TexturePtr texture = ZR::Texture::Create();
        // The cuts fall inside the header, inside the 3 extra bytes after it, and one byte before
        // the end.
        for (size_t size : {size_t(20), size_t(53), file.size() - 1})
            ZR::PVRReader::Read(*texture, ZR::FileHandle::CopyOf(file.substr(0, size)), true);
        EXPECT_FALSE(glIsTexture(texture->GetName()));

        ZR::PVRReader::Read(*texture, ZR::FileHandle::CopyOf(file), true);
        ASSERT_EQ(texture->m_mipCount, int(c.expectedMips));
        GLint width = 0;
        glGetTextureLevelParameteriv(texture->GetName(), texture->m_mipCount - 1, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, 1);
    }
}

TEST_F(Textures, ADamagedHeaderOrAMissingFileIsLogged)
{
    struct Case
    {
        size_t field;
        uint32_t value;
        const char* check;
    };
    const Case cases[] = {{1, 1, "header.flags == 0 || header.flags == 2"},
                          {4, 7, "header.colourSpace == 1 || header.colourSpace == 0"},
                          {5, 3, "header.channelType == 0"},
                          {8, 2, "header.depth == 1"},
                          {9, 0, "header.numSurfaces == 1"}};
    const NoAssertions noAssertions;
    for (const Case& c : cases)
    {
        // This header is valid for a single pixel of 4 bytes. Each case spoils one field, so
        // exactly one check may fail.
        uint32_t header[] = {0x03525650, 0, 0, 8, 0, 0, 1, 1, 1, 1, 1, 1, 0};
        header[c.field] = c.value;
        const LogCapture log;
        ZR::PVRReader::Read(*ZR::Texture::Create(),
                            ZR::FileHandle::CopyOf(std::string(reinterpret_cast<const char*>(header), 52) + "xxxx"),
                            false);
        EXPECT_EQ(log.Count(std::string(c.check) + " - is false"), 1u) << c.check;
    }
    const LogCapture log;
    // A missing file still gives a usable pointer, to a texture of width 0, so callers need not
    // test for null.
    EXPECT_EQ(ZR::TextureManager::GetInstance()->GetTexture("absent.pvr")->m_width, 0);
    EXPECT_THAT(log.GetText(), testing::HasSubstr("E: Texture 'absent.pvr' can not be found."));
}

TEST_F(Textures, TheManagerSharesWithoutKeepingAlive)
{
    ZR::TexturePtr sky = ZR::TextureManager::GetInstance()->GetTexture("skybox_2.pvr");
    EXPECT_EQ(ZR::TextureManager::GetInstance()->GetTexture("skybox_2.pvr"), sky);
    const GLuint name = sky->GetName();
    // This was the last owner, so the OpenGL texture goes at once. Its name has to be saved
    // beforehand.
    sky.reset();
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_TRUE(ZR::TextureManager::GetInstance()->GetTexture("skybox_2.pvr")->m_cubeMap);
    EXPECT_EQ(ZR::TextureManager::GetInstance()->GetTexture("absent.pvr")->m_width, 0);
}

TEST_F(Textures, TheManagerKeepsEachColourSettingApart)
{
    ZR::TextureManager& manager = *ZR::TextureManager::GetInstance();
    const ZR::TexturePtr linear = manager.GetTexture("starGold.pvr");
    const ZR::TexturePtr srgb = manager.GetTexture("starGold.pvr", true);
    ASSERT_NE(srgb, linear);
    EXPECT_EQ(manager.GetTexture("starGold.pvr", true), srgb);
    EXPECT_EQ(manager.GetTexture("starGold.pvr"), linear);
    // Different pointers alone would not show that each has the right format, so both are compared
    // with what LoadTexture() gives for the same arguments.
    EXPECT_EQ(InternalFormat(*srgb), InternalFormat(*manager.LoadTexture("starGold.pvr", true)));
    EXPECT_EQ(InternalFormat(*linear), InternalFormat(*manager.LoadTexture("starGold.pvr")));
    EXPECT_NE(InternalFormat(*srgb), InternalFormat(*linear));
}
} // namespace
