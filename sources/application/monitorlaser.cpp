/*
 * Turns a mouse position on the desktop's mirror window into a beam in the scene. Aim undoes the
 * mirror's layout, casts a ray through the chosen eye's projection and restarts the fade; Update
 * draws the beam until its time runs out. Until the eye projections are set, the ray is cast with
 * identity matrices.
 */
#include "application/monitorlaser.h"

#include "geometryrenderer/geometryrenderer.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"

namespace
{
constexpr float k_fadeSeconds = 0.5f;
constexpr float k_width = 0.002f;
constexpr float k_length = 100;
const glm::ivec3 k_color(0, 225, 255);

/// The Oculus mirror shows the eyes as distorted for the lenses.
glm::vec2 UndoLens(glm::vec2 point, int eye)
{
    const glm::vec2 centre(eye == 1 ? -0.33f : 0.33f, 0.37f);
    const glm::vec2 offset = point - centre;
    const float radiusSquared = glm::dot(offset, offset);
    // The centre stays put. An offset of length 1 is divided by 1 + 0.55 - 0.25 = 1.3 and shrinks
    // to about 0.77.
    return centre + offset / (1 + 0.55f * radiusSquared - 0.25f * radiusSquared * radiusSquared);
}

glm::vec3 Unproject(const glm::mat4& clipToWorld, glm::vec2 point, float depth)
{
    const glm::vec4 world = clipToWorld * glm::vec4(point, depth, 1);
    return glm::vec3(world) / world.w;
}
} // namespace

void MonitorLaser::Aim(glm::vec2 pointer, const ZR::ScreenBufferSizes& sizes)
{
    const HeadsetMirror mirror = m_services.mirror();
    glm::vec2 point = (pointer * float(sizes.m_windowHeight) - glm::vec2(0, 1)) /
                      glm::vec2(sizes.m_framebufferWidth, sizes.m_framebufferHeight);

    int eye = 0;
    if (mirror.splitsEyes)
    {
        eye = point.x >= 0;
        // Stretches the half to the full -1 to 1: -0.5 in the left half and 0.5 in the right one
        // both become 0.
        point.x = 2 * point.x + (eye == 1 ? -1.0f : 1.0f);
    }
    else
    {
        point.y /= 2;
    }
    if (mirror.distortsForLenses)
        point = UndoLens(point, eye);

    const glm::mat4 clipToWorld = glm::inverse(m_projections[eye] * m_services.scene.camera->GetViewMatrix());
    m_origin = m_services.scene.world->GetHeadPosition();
    // The two points lie on the far and near clip planes, so their difference is the ray's
    // direction.
    m_direction = glm::normalize(Unproject(clipToWorld, point, 1) - Unproject(clipToWorld, point, -1));
    m_remainingSeconds = k_fadeSeconds;
}

void MonitorLaser::Update(float seconds)
{
    // A film or the drone's picture would show it.
    if (m_remainingSeconds <= 0 || !m_services.isShown())
        return;

    // It starts ahead of and below the eyes, or the wearer would look straight down the beam.
    const glm::vec3 start = m_origin + 0.25f * m_direction - glm::vec3(0, 0, 0.1f);
    // With 0.25 seconds left the alpha is 127.
    const glm::ivec4 color(k_color, m_remainingSeconds / k_fadeSeconds * 255);

    GeometryRenderer& renderer = *m_services.scene.geometry;
    renderer.AddVertex(start, 2 * k_width, color);
    renderer.CommitPoints();
    renderer.AddVertex(start, k_width, color);
    renderer.AddVertex(start + k_length * m_direction, k_width, color);
    renderer.CommitCylinders();

    // While the button is held, the time left stands still.
    if (!m_pressed)
        m_remainingSeconds -= seconds;
}
