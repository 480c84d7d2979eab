/*
 * Checks the GL wrappers against what the driver reports: framebuffer resizing, ownership of
 * object names, the video memory allowance, and the error and extension queries.
 */
#include "support/graphics/gltest.h"

namespace
{
using GL = GLTest;

TEST_F(GL, ResizingKeepsTheBindingAndReallocatesTheSameTexture)
{
    ZR::FrameBuffer target;
    ZR::FloatFrameBuffer floats;
    ASSERT_EQ(target.Create(8, 8, true, true, false, true), 0);
    ASSERT_EQ(floats.Create(8, 8), 0);
    const ZR::TexturePtr color = target.m_colorTexture;

    // Another framebuffer is bound here, so a Resize that left its own one bound would show.
    m_target.Bind();
    target.Resize(33, 5);
    floats.Resize(7, 9);
    GLint bound = 0, width = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGetTextureLevelParameteriv(color->GetName(), 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(GLuint(bound), m_target.GetName());
    EXPECT_EQ(width, 33);

    EXPECT_EQ(target.CreateMultisample(8, 8, true, true, true, true), 0);
    EXPECT_EQ(target.Create(0, 8, false, true, true, false), -1);
}

TEST_F(GL, ANameIsDeletedByItsLastOwnerButNotInALaterContext)
{
    ZR::GLBuffer first = ZR::GLBuffer::Create();
    const GLuint name = first.Get();
    ZR::GLBuffer second = std::move(first);
    // The move left first without a name, so this deletes nothing.
    first.Reset();
    EXPECT_TRUE(glIsBuffer(name));
    second = ZR::GLBuffer::Create();
    EXPECT_FALSE(glIsBuffer(name));

    const GLuint stale = second.Get();
    // From here on, owners made earlier let go of their names without deleting them, since a new
    // context may use the same number for something else.
    ZR::ForgetGLContext();
    second.Reset();
    EXPECT_TRUE(glIsBuffer(stale));
}

TEST_F(GL, VideoMemoryIsNeverUnknownAndObeysTheAllowance)
{
    EXPECT_GT(ZR::GetFreeVideoMemory(0), 1 << 20);
    ZR::SetVideoMemoryAllowance(1000);
    // 1000 allowed less 1200 gives -200: the result may go below zero.
    EXPECT_EQ(ZR::GetFreeVideoMemory(1200), -200);
    ZR::SetVideoMemoryAllowance(0);
}

TEST_F(GL, ErrorsAreDrainedAndExtensionsMatchExactly)
{
    AllowGLErrors();
    glEnable(0);
    EXPECT_TRUE(CheckGLError());
    EXPECT_FALSE(CheckGLError());
    EXPECT_TRUE(CheckExtension("GL_ARB_compute_shader"));
    EXPECT_FALSE(CheckExtension("GL_arb_compute_shader"));
}
} // namespace
