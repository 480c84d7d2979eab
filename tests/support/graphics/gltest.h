#pragma once

#include "support/graphics/picture.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrgl/zrgl.h"

/// Mounts data.zr, sets the shader and texture folders and loads the settings, once for the process.
void MountDataArchive();
/// Makes the context of a hidden window current, the same one on every call. Needs a display.
void MakeContextCurrent();

/// A test with a current OpenGL context and the data archive. Its folder needs `tevoran_test(... DISPLAY)`.
///
/// It starts on a black 256 x 256 target with depth, the usual state switched off. Any OpenGL error fails it, even one
/// that the code under test drains.
class GLTest : public testing::Test
{
protected:
    GLTest();
    ~GLTest() override;

    /// Binds `m_target` at this size and clears it. With `sRGB` it encodes what is drawn, as the application's do.
    void BeginPicture(glm::ivec2 size = {256, 256}, glm::vec4 background = {0, 0, 0, 1}, bool sRGB = false);
    /// What `m_target` holds now.
    Picture ReadPicture() const;

    /// A camera with z up and the target's aspect.
    ZR::Camera MakeCamera(glm::vec3 position, glm::vec3 lookAt, float fieldOfViewDegrees = 60) const;

    /// For a test that provokes errors.
    void AllowGLErrors() { m_errorsAllowed = true; }

    ZR::FrameBuffer m_target;

private:
    bool m_errorsAllowed = false;
};
