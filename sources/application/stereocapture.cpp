/*
 * Renders a stereo panorama: a cube of six square pictures around each eye, projected into one
 * image with the two eyes stacked. RenderStereoPanorama picks the viewpoint, moves Core's camera
 * for RenderCube, puts it back and joins the results.
 */
#include "application/stereocapture.h"

#include "application/narratorview.h"
#include "capture/panorama/panorama.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "projects/openvolumes.h"
#include "projects/voxelproject/voxelproject.h"
#include "qzapplication.h"
#include "zrframework/zrcamera/camera.h"

#include <algorithm>

namespace
{
// The eyes stand twice this apart, 0.032.
constexpr float k_halfEyeDistance = 0.016f;
const glm::vec3 k_up(0, 0, 1);

using Cube = std::array<Raster, PanoramaProjection::FaceCount>;

Cube RenderCube(qzApplication& app, const glm::vec3& eye, const glm::vec3& forward, int faceSize)
{
    // For a forward of (0, 1, 0) this gives (1, 0, 0). Forward has to be level and of unit length,
    // as GetHeading makes it, for the faces to meet at right angles.
    const glm::vec3 right = glm::cross(forward, k_up);
    const struct
    {
        PanoramaProjection::Face face;
        // Looking straight up or down, k_up would be parallel to the view, so those two faces take
        // their up vector from forward.
        glm::vec3 direction, up;
    } views[] = {{PanoramaProjection::Left, -right, k_up},   {PanoramaProjection::Right, right, k_up},
                 {PanoramaProjection::Front, forward, k_up}, {PanoramaProjection::Back, -forward, k_up},
                 {PanoramaProjection::Top, k_up, -forward},  {PanoramaProjection::Bottom, -k_up, forward}};

    ZR::Camera& camera = *app.GetCore().GetCamera();
    camera.SetPosition(eye);
    for (VoxelProject* volume : GetOpenVolumes(*app.GetCore().GetProjectHost()))
        volume->GetOctree()->SetFakeHeadPosition(eye);

    Cube cube;
    for (const auto& view : views)
    {
        camera.SetUp(view.up);
        camera.SetDirection(view.direction);
        // Square pictures of 90 degrees meet at their edges, so six of them cover every direction.
        cube[view.face] = app.OffScreenRender(glm::ivec2(faceSize), false, 90);
    }
    return cube;
}

glm::vec3 GetHeading(const glm::vec3& direction)
{
    const glm::vec2 level(direction);
    // Dropping the height keeps the horizon level: (3, 4, 12) becomes (0.6, 0.8, 0). A view
    // straight up or down has no heading and falls back to y, as normalizing a zero vector would
    // give no usable numbers.
    return glm::length(level) > 0 ? glm::vec3(glm::normalize(level), 0) : glm::vec3(0, 1, 0);
}
} // namespace

Raster RenderStereoPanorama(qzApplication& app, int width)
{
    const bool forPhone = ConfigManager::GetStringVariable("videoCaptureMode") == "Stereo for Phone";
    // A width of 4096 gives faces of 1024, or 2048 for the phone.
    const int faceSize = width / (forPhone ? 2 : 4);

    ZR::Camera& camera = *app.GetCore().GetCamera();
    const ZR::Camera viewer = camera;
    // A film of a narration looks from where the narration was recorded.
    const std::optional<RecordedView> recorded = GetRecordedView(app.GetCore());
    const glm::vec3 position = recorded ? recorded->position : viewer.GetPosition();
    const glm::vec3 forward = GetHeading(recorded ? recorded->direction : viewer.GetDirection());
    const glm::vec3 offset = k_halfEyeDistance * glm::cross(forward, k_up);
    // Rows run upwards, so the right eye comes first to lie below.
    const Cube eyes[] = {RenderCube(app, position + offset, forward, faceSize),
                         RenderCube(app, position - offset, forward, faceSize)};
    // Restored before the check, so that a failed rendering also leaves the camera where it was.
    camera = viewer;
    if (!std::ranges::all_of(eyes[0], &Raster::Valid) || !std::ranges::all_of(eyes[1], &Raster::Valid))
        return {};

    const PanoramaProjection projection(faceSize, forPhone);
    const glm::ivec2 size = projection.GetSize();
    // Twice the projection's height: the first eye fills the rows from 0, the second those from
    // size.y.
    Raster picture = Raster::ConstructEmpty(Raster::RGB8, {size.x, 2 * size.y, 1});
    projection.Project(eyes[0], picture, 0);
    projection.Project(eyes[1], picture, size.y);
    return picture;
}
