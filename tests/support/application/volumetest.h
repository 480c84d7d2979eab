#pragma once

#include "foundation/voxels/raster.h"
#include "platform/fs.h"
#include "projects/voxelproject/voxelproject.h"
#include "support/application/apptest.h"

#include <functional>
#include <string>

/// A small project to generate.
struct TestVolume
{
    /// Each channel from 0 to 1, of the voxel that many from the lowest corner.
    using Voxels = std::function<glm::vec4(glm::ivec3 voxel, int frame)>;

    /// Full brightness within `radius` of `centre`, and zero elsewhere.
    static Voxels Ball(glm::vec3 centre, float radius);

    Voxels voxels = Ball(glm::vec3(16), 10);
    /// Each side a multiple of 8 << pyramidHeight.
    glm::ivec3 size{32};
    /// Integer components hold 0 to 1 over their range, float ones as they are.
    Raster::DataType type = Raster::R8;
    int pyramidHeight = 0;
    int frameCount = 1;
    glm::vec3 voxelSize{1};
    std::string name = "volume";

    /// Writes it to a folder of its name in the home folder, and returns the project file.
    fs::path Write() const;
};

/// A test of the application with a volume open. The volume is one unit wide at (0, 0, 1.2), its local coordinates run
/// from its centre in the voxel unit, and the viewer is at (0, -1.5, 1.5) facing +y.
class VolumeTest : public AppTest
{
protected:
    /// These open past the library and the menus, and load the first frame. They do not wait for its blocks. In a
    /// session `Open` goes the way a user does, through the library and the session, and waits until it has opened.
    VoxelProject& Open(const TestVolume& volume = {}) { return Open(volume.Write()); }
    VoxelProject& Open(const fs::path& file);
    VoxelProject& Attach(const TestVolume& volume);
    /// Restarts the application and opens the same file again.
    VoxelProject& Reopen();

    /// The loaded one.
    VoxelProject& Volume();

    /// Takes away the room, the sky and the bounding box, so that pictures are black but for the project.
    void HideSurroundings();
    /// `Render`, once every block that the view wants is there.
    Picture RenderComplete(glm::ivec2 size = {320, 240});
    bool IsInSession();
    VoxelProject& OpenInSession(const fs::path& file);
    /// Where the last picture showed a point of the loaded volume's local coordinates.
    glm::ivec2 PixelOf(const glm::vec3& local, const Picture& picture);
};
