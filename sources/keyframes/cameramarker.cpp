/*
 * Draws camera viewpoints as small wire frustums with optional number labels. Cube corners are
 * turned into points through the projection and the viewpoint's model matrix, the far ones are
 * pulled in close to the near ones, and the edges and label go to the shared geometry renderer in
 * separate commits.
 */
#include "keyframes/cameramarker.h"

#include "application/sceneservices.h"
#include "geometryrenderer/geometryrenderer.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"

#include <glm/gtc/matrix_transform.hpp>

#include <array>

namespace
{
constexpr float k_lineWidth = 0.001f;
constexpr int k_nearAlpha = 75;
/// How far towards the far plane the frustum's far end is drawn.
constexpr float k_frustumDepth = 0.0015f;
constexpr glm::vec3 k_labelOffset{-0.175f, 0.25f, 0.f};
constexpr float k_labelSize = 0.0012f;

/// The corners of the cube [−1, 1]³, bit 0 of the index for x, bit 1 for y and bit 2 for z.
constexpr std::array<glm::vec3, 8> k_cubeCorners = {
    {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}};

glm::vec3 Unproject(const glm::mat4& model, const glm::mat4& projection, const glm::vec3& corner)
{
    const glm::vec4 clip = projection * glm::vec4(corner, 1.f);
    // Dividing by w first gives a plain point, so that the model matrix can then turn and move it
    // with a w of 1.
    return glm::vec3(model * glm::vec4(glm::vec3(clip) / clip.w, 1.f));
}

void DrawLabel(LabelTextureFactory& labels, GeometryRenderer& renderer, const glm::vec3& anchor,
               const std::string& label)
{
    TextEngine& text = TextEngine::GetInstance();
    const int style = text.GetFontStyleIndex("Large");
    const glm::ivec2 size = text.GetTextSize(label, {255, 255, 255, 255}, style);
    const auto texture = labels.GetTexture(label, {255, 255, 255, 255}, {0, 0, 0, 1}, style, size, true);
    renderer.AddVertex(anchor, k_labelSize, {0, 0, 0, 255});
    renderer.SetTexture(texture, size, size / 2);
    renderer.CommitBillboards();
}

/// A short camera frustum at `viewpoint`, with `label` beside it unless that is empty.
void DrawCameraMarker(const SceneServices& scene, const glm::mat4& projection, const CameraViewpoint& viewpoint,
                      const glm::ivec3& color, const std::string& label)
{
    GeometryRenderer& renderer = *scene.geometry;
    const glm::mat4 model = glm::translate(glm::mat4(1.f), viewpoint.position) * glm::mat4_cast(viewpoint.rotation);

    std::array<glm::vec3, 8> q;
    for (size_t i = 0; i < q.size(); ++i)
        q[i] = Unproject(model, projection, k_cubeCorners[i]);
    // Each far corner becomes a blend that stays close to its near corner: with depths 0.1 and 100
    // the drawn end lies at about 0.25. Writing in place works because only the untouched entries
    // 0 to 3 are read besides the entry itself.
    for (size_t i = 4; i < q.size(); ++i)
        q[i] = (1.f - k_frustumDepth) * q[i - 4] + k_frustumDepth * q[i];

    const glm::ivec4 near(color, k_nearAlpha), faded(color, 0);
    // Neighbours in this order differ in one bit, so the line follows the sides of the near face;
    // 0, 1, 2, 3 would cut across it from 1 to 2. The second 0 closes the loop.
    for (const size_t i : {0, 1, 3, 2, 0})
        renderer.AddVertex(q[i], k_lineWidth, near);
    renderer.CommitLines();
    // Each pair differs only in the z bit. Every edge is committed by itself so that it is not
    // joined to the next.
    for (const auto& [from, to] : {std::pair{0, 4}, {1, 5}, {3, 7}, {2, 6}})
    {
        renderer.AddVertex(q[from], k_lineWidth, near);
        renderer.AddVertex(q[to], k_lineWidth, faded);
        renderer.CommitLines();
    }

    // The offset is added in cube space, giving (-1.175, -0.75, -1): just outside the near face in
    // x and a little up from its corner.
    if (!label.empty())
        DrawLabel(*scene.labels, renderer, Unproject(model, projection, k_cubeCorners[0] + k_labelOffset), label);
}
} // namespace

void DrawTrackMarkers(const SceneServices& scene, const glm::mat4& projection, const TrackMarkers& markers,
                      const TrackMarkerStyle& style)
{
    int number = 0;
    for (const CameraViewpoint& viewpoint : markers.keyFrames)
        DrawCameraMarker(scene, projection, viewpoint, style.keyFrameColor, style.label(++number));
    if (markers.current)
        DrawCameraMarker(scene, projection, *markers.current, style.currentColor, "");
}
