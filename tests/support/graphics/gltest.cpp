/*
 * Gives each test a current OpenGL context, the mounted data and a cleared target, and turns
 * OpenGL errors into test failures. The context outlives the single test, so the constructor first
 * resets the state that an earlier one may have left, and only then installs its error callback
 * and begins a picture. The callback holds a pointer into the test object, so the destructor has
 * to remove it.
 */
#include "support/graphics/gltest.h"

#include "configsettings/configmanager.h"
#include "platform/knownfolders.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrzipreader.h"
#include "zrframework/zrshader/zrshadermanager.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <GLFW/glfw3.h>

/// All tests of a process share one context, as everything in the application does.
void MakeContextCurrent()
{
    // Runs once. If GLFW cannot start, the exception leaves the variable unset and the next call
    // tries again, but a null window is kept and makes each later call throw below.
    static GLFWwindow* const window = [] {
        if (!glfwInit())
            throw std::runtime_error("No display: the test's folder needs tevoran_test(... DISPLAY)");
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        return glfwCreateWindow(256, 256, "Test", nullptr, nullptr);
    }();
    if (!window)
        throw std::runtime_error("No OpenGL context");
    glfwMakeContextCurrent(window);
}

namespace
{
void ResetState()
{
    for (GLenum capability : {GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST})
        glDisable(capability);
    glDepthMask(GL_TRUE);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    // The call above goes past `ZR::Program`, so its record of the current program has to be reset
    // along with it.
    ZR::Program::s_currentProgram = ZR::Program::k_none;
    // Takes away errors from before, which the destructor would otherwise blame on this test.
    CheckGLError(false);
}

void FailOnError(GLenum source, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void* allowed)
{
    // The flag is read through the pointer at each message, so `AllowGLErrors` works in the middle
    // of a test.
    if (source == GL_DEBUG_SOURCE_API && type == GL_DEBUG_TYPE_ERROR && !*static_cast<const bool*>(allowed))
        ADD_FAILURE() << "OpenGL: " << message;
}
} // namespace

void MountDataArchive()
{
    static std::once_flag once;
    // An exception leaves the flag unset, so the next test tries again and fails with the same
    // message.
    std::call_once(once, [] {
        const fs::path path = Platform::GetModuleFolder().parent_path() / "lib" / "data.zr";
        const ZR::FileHandle file = ZR::FileSystem::OpenFile(path);
        if (!file.Valid())
            throw std::runtime_error("Missing " + path.string());
        ZR::FileSystem::AddArchive(std::make_shared<ZR::ZipReader>(file, ZR::k_defaultArchiveKey));
        ZR::ShaderManager::GetInstance()->SetBaseFolder("shaders/");
        ZR::TextureManager::GetInstance()->SetBaseFolder("Textures/");
        ConfigManager::LoadConfig();
    });
}

GLTest::GLTest()
{
    MountDataArchive();
    MakeContextCurrent();
    ResetState();
    glEnable(GL_DEBUG_OUTPUT);
    // Makes the callback run inside the call that caused the error, so the failure is reported
    // while that test is still running.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(FailOnError, &m_errorsAllowed);
    BeginPicture();
}

GLTest::~GLTest()
{
    glDebugMessageCallback(nullptr, nullptr);
    // Catches errors that brought no message, since a context may send few or none unless it was
    // created for debugging.
    EXPECT_TRUE(!CheckGLError(false) || m_errorsAllowed) << "An OpenGL error was left behind";
}

void GLTest::BeginPicture(glm::ivec2 size, glm::vec4 background, bool sRGB)
{
    // A failure returns from this function only, and the test goes on.
    ASSERT_EQ(m_target.Create(size.x, size.y, true, true, true, sRGB), 0);
    m_target.Bind();
    glViewport(0, 0, size.x, size.y);
    if (sRGB)
        glEnable(GL_FRAMEBUFFER_SRGB);
    else
        glDisable(GL_FRAMEBUFFER_SRGB);

    // `glClear` obeys the depth mask, so old depths would survive if it were off.
    const ZR::ScopedDepthMask writeDepth(true);
    // With sRGB switched on above, the clear is encoded like any drawing, so the background is a
    // linear colour.
    glClearColor(background.r, background.g, background.b, background.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

Picture GLTest::ReadPicture() const
{
    const ZR::ScopedRenderTarget restore;
    m_target.BindForReading();
    return Picture::Read(m_target.GetSize());
}

ZR::Camera GLTest::MakeCamera(glm::vec3 position, glm::vec3 lookAt, float fieldOfViewDegrees) const
{
    ZR::Camera camera;
    camera.SetUp({0, 0, 1});
    camera.SetPosition(position);
    camera.LookAt(lookAt);
    camera.SetClipPlanes(0.07f, 100.0f);
    camera.SetFieldOfView(fieldOfViewDegrees, float(m_target.GetSize().x) / float(m_target.GetSize().y));
    // Height over vertical angle: 256 pixels at 60 degrees give about 244.
    camera.SetPixelsPerRadian(float(m_target.GetSize().y) / glm::radians(fieldOfViewDegrees));
    camera.UpdateProjection();
    return camera;
}
