/*
 * Builds small volumes from functions of the voxel, meshes their masks through the volume or the
 * mesh manager and checks the geometry that reaches the mesh set. The fixture opens a two-level
 * project without smoothing; a test starts the meshing and then steps the application until no
 * task is pending, because the work goes on after the starting call returns. Results are judged
 * against a mesh made in memory from the same ball, or by closedness, volume and bounding box.
 * Settings and the uniforms of the mask program are shared state, so a test sets what it relies on
 * before meshing starts.
 */
#include "common/colors.h"
#include "configsettings/configmanager.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/meshset/surfacemesh.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "projectfileio/project.h"
#include "support/application/volumetest.h"
#include "support/data/maskvolumes.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrshader/zrshader.h"

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace
{
// The ball spans 5 to 25 in x, 7 to 27 in y and 6 to 26 in z, so it crosses the block borders at
// 16 on all three axes without touching the volume's faces. Its centre is off the common corner of
// the blocks in x and y, so swapped or mirrored blocks would show.
constexpr glm::vec3 k_centre{15, 17, 16};
constexpr float k_radius = 10;

/// Volumes of 32 voxels a side in two levels, so that meshing one level below the root takes eight blocks.
class MeshCreation : public VolumeTest
{
protected:
    MeshCreation()
    {
        ConfigManager::SetBoolVariable("positiveMask", false);
        ConfigManager::SetBoolVariable("mcSimpl", false);
        ConfigManager::SetBoolVariable("mcConnectedComponents", false);
    }

    // The volume is taken by value, so the forced height changes a copy. Smoothing has to be off
    // because vertex positions are later compared for exact equality.
    VoxelProject& OpenLevels(TestVolume volume)
    {
        volume.pyramidHeight = 1;
        VoxelProject& project = Open(volume);
        Manager().SetMeshingDepth(1);
        Manager().SetSmoothingIterations(0);
        return project;
    }

    MeshSet& Set() { return *Volume().GetMeshSetPtr(); }
    MeshManager& Manager() { return *Volume().GetMeshManager(); }

    // A failed assertion here leaves just this function: the test is marked as failed but carries
    // on after the call.
    void Wait()
    {
        ASSERT_TRUE(StepUntil([&] { return !Manager().HasPendingTasks(); }));
    }

    /// The endings of the names of the meshes made by intensity from two boxes of different values, apart.
    std::vector<std::string> MeshByIntensity(bool connectedComponents, Raster::DataType type);

    // Meshes of the same name would fall together into one entry, so the size of the map counts
    // distinct names.
    std::map<std::string, std::shared_ptr<SurfaceMesh>> Meshes()
    {
        std::map<std::string, std::shared_ptr<SurfaceMesh>> meshes;
        for (const auto& mesh : Set().GetMeshListCopy())
            meshes[mesh->GetName()] = mesh;
        return meshes;
    }
};

// Sorting makes the comparison independent of vertex order, while a multiset still notices a
// vertex that is doubled or lacking.
std::multiset<std::array<float, 3>> Positions(const std::vector<glm::vec3>& points)
{
    std::multiset<std::array<float, 3>> sorted;
    for (const glm::vec3& point : points)
        sorted.insert({point.x, point.y, point.z});
    return sorted;
}

std::vector<glm::vec3> Positions(const MeshGeometry& geometry)
{
    std::vector<glm::vec3> points;
    for (int v = 0; v < geometry.GetVertexCount(); ++v)
        points.push_back(geometry.GetPosition(v));
    return points;
}

// Adds up the signed tetrahedra between the origin and the triangles; for instance (1,0,0),
// (0,1,0), (0,0,1) gives 1/6. The sum is the enclosed volume only for a closed mesh, and it is
// positive only if the triangles run counterclockwise seen from outside.
double SignedVolume(const MeshGeometry& geometry)
{
    double volume = 0;
    for (int i = 0; i < geometry.GetIndexCount(); i += 3)
    {
        const auto at = [&](int corner) { return glm::dvec3(geometry.GetPosition(geometry.GetIndex(i + corner))); };
        volume += glm::dot(at(0), glm::cross(at(1), at(2))) / 6;
    }
    return volume;
}

/// Each edge is used once each way round.
bool IsClosed(const MeshGeometry& geometry)
{
    // Triangle 0, 1, 2 enters the edges (0,1), (1,2) and (2,0), and its neighbour across the first
    // has to enter (1,0). A neighbour wound the wrong way would enter (0,1) again and raise its
    // count to 2. Edges go by index, so vertices doubled along a block border count as a gap.
    std::map<std::pair<uint32_t, uint32_t>, int> uses;
    for (int i = 0; i < geometry.GetIndexCount(); i += 3)
        for (int corner = 0; corner < 3; ++corner)
            ++uses[{geometry.GetIndex(i + corner), geometry.GetIndex(i + (corner + 1) % 3)}];
    // An empty mesh passes as closed, so callers also need a check that there is something in it.
    return std::ranges::all_of(uses, [&](const auto& use) {
        return use.second == 1 && uses.contains({use.first.second, use.first.first});
    });
}
} // namespace

// The graphics card's mask of each block, with the borders of its neighbours, meshes as the mask itself does.
TEST_F(MeshCreation, MaskMeshesAsTheVoxelsAcrossEightBlocks)
{
    OpenLevels({.voxels = TestVolume::Ball(k_centre, k_radius), .voxelSize = {1, 1, 2}});
    Volume().CreateMesh();
    EXPECT_TRUE(Manager().HasPendingTasks());
    Wait();

    const auto meshes = Meshes();
    ASSERT_EQ(meshes.size(), 1u);
    const auto& [name, mesh] = *meshes.begin();
    EXPECT_THAT(name, testing::MatchesRegex("volume_[0-9-]+_[0-9-]+_1\\.obj"));
    EXPECT_TRUE(mesh->IsModified());
    ASSERT_TRUE(mesh->HasCpuData());
    const MeshGeometry& geometry = mesh->GetGeometry();

    // The reference mask tests voxel centres, hence the half: voxel 14 is judged at 14.5.
    const Raster ball = MaskVolumes::Make(
        glm::ivec3(32), [](glm::ivec3 voxel) { return glm::distance(glm::vec3(voxel) + 0.5f, k_centre) <= k_radius; });
    const auto expected = MaskVolumes::Mesh(ball, 2);
    std::vector<glm::vec3> scaled;
    for (const MarchingCubesVertex& vertex : expected->vertices)
        scaled.push_back(vertex.position * glm::vec3(1, 1, 2));
    // Exact equality is possible because the scaling by 1 and 2 does not round.
    EXPECT_EQ(Positions(Positions(geometry)), Positions(scaled));
    EXPECT_EQ(geometry.GetIndexCount(), int(3 * expected->triangleCount));
    EXPECT_TRUE(IsClosed(geometry));

    // The normals follow the scaling along z.
    for (int v = 0; v < geometry.GetVertexCount(); v += 7)
    {
        // Dividing by the scale once returns to voxel units, where the normal of the ball points
        // away from its centre. Normals scale inversely to positions, so it is divided again: (0,
        // 6, 8) becomes (0, 6, 4).
        const glm::vec3 outward = (geometry.GetPosition(v) / glm::vec3(1, 1, 2) - k_centre) / glm::vec3(1, 1, 2);
        uint32_t packed;
        // The normal is stored as bits within an array of floats, so it is copied out rather than
        // converted. The casts to signed bytes below bring back negative components, and a dot
        // product of 0.7 allows about 45 degrees of deviation.
        std::memcpy(&packed, &geometry.vertices[v * geometry.stride + VertexLayout::k_normalWord], sizeof packed);
        const glm::vec3 normal(int8_t(packed), int8_t(packed >> 8), int8_t(packed >> 16));
        EXPECT_GT(glm::dot(glm::normalize(normal), glm::normalize(outward)), 0.7f);
    }

    size_t inside = 0;
    for (int z = 0; z < 32; ++z)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                inside += ball.Row<uint8_t>(y, z)[x] != 0;
    // A voxel takes up 1 * 1 * 2 units. The surface cuts corners of the voxel steps, hence the
    // tolerance of 3 percent; the sign also checks the winding.
    EXPECT_NEAR(SignedVolume(geometry), 2.0 * double(inside), 0.03 * 2 * double(inside));
    EXPECT_EQ(Set().GetTransform(), glm::mat4(1));
    EXPECT_EQ(Manager().GetMeshColor(mesh) * 255.0f, glm::vec3(GetPaletteColorInt(1)));

    Manager().SaveEditedMeshesAsync(Volume().GetMeshSetPtr());
    Wait();
    // The name refers into the local map of meshes, so it outlives the project that is closed
    // here.
    Reopen();
    ASSERT_TRUE(StepUntil([&] { return Set().FindMesh(name) && !Manager().HasPendingTasks(); }));
    EXPECT_EQ(Set().FindMesh(name)->GetVertexCount(), int(expected->vertexCount));
}

namespace
{
/// A box of value 3 for x below 16 and of 7 above, `gap` voxels apart, in units of the lowest byte of `type` or,
/// with two bytes, of the upper byte, so that no value has bits in the lower one.
TestVolume TwoValues(int gap, Raster::DataType type = Raster::R8)
{
    // With two bytes the values become 3 * 256 = 768 and 7 * 256 = 1792 of 65535; with one byte
    // they are 3 and 7 of 255.
    const float unit = type == Raster::R16 ? 256 / 65535.0f : 1 / 255.0f;
    return {.voxels =
                [gap, unit](glm::ivec3 voxel, int) {
                    // The box covers 8 to 23 in x. A gap of 2 empties x = 14 and 15, and a gap of
                    // 0 lets the two values touch at 16.
                    const bool isInside = glm::all(glm::greaterThanEqual(voxel, glm::ivec3(8, 4, 4))) &&
                                          glm::all(glm::lessThan(voxel, glm::ivec3(24, 28, 28))) &&
                                          (voxel.x < 16 - gap || voxel.x >= 16);
                    return glm::vec4(!isInside ? 0 : voxel.x < 16 ? 3 * unit : 7 * unit);
                },
            .type = type};
}
} // namespace

std::vector<std::string> MeshCreation::MeshByIntensity(bool connectedComponents, Raster::DataType type)
{
    OpenLevels(TwoValues(2, type));
    ConfigManager::SetBoolVariable("mcConnectedComponents", connectedComponents);
    Manager().SetIntensityMeshStarted(true);
    Volume().CreateMeshByIntensity();
    EXPECT_FALSE(Manager().HasPendingTasks()) << "the values are not listed yet";
    // No task is pending until the values are listed, so waiting for the tasks alone would end at
    // once; the started flag covers that first stretch.
    EXPECT_TRUE(RunUntil([&] { return !Manager().GetIntensityMeshStarted() && !Manager().HasPendingTasks(); }));

    std::vector<std::string> endings;
    for (const auto& [name, mesh] : Meshes())
    {
        // Keeps the part from the last underscore on, such as "_768.obj", as the rest of the name
        // varies.
        endings.push_back(name.substr(name.rfind('_')));
        EXPECT_TRUE(IsClosed(mesh->GetGeometry())) << name;
    }
    return endings;
}

TEST_F(MeshCreation, ByIntensityMakesAMeshOfEachValue)
{
    // The names carry values on the scale of 16 bits even for this volume of 8 bits: 3 * 256 = 768
    // and 7 * 256 = 1792.
    EXPECT_THAT(MeshByIntensity(false, Raster::R8), testing::UnorderedElementsAre("_768.obj", "_1792.obj"));
}

TEST_F(MeshCreation, ByIntensityWithComponentsMakesAMeshOfEachPiece)
{
    EXPECT_THAT(MeshByIntensity(true, Raster::R16), testing::UnorderedElementsAre("_0.obj", "_1.obj"));
}

// A mask cull on the shared program, between the creation and the mask passes of its blocks, changes nothing.
TEST_F(MeshCreation, KeepsTheThresholdOverAMaskCull)
{
    // Without a gap nothing but the threshold can part the two halves. The lower bound of 5/255
    // lies between their values 3/255 and 7/255, so the half from x = 16 on remains.
    OpenLevels(TwoValues(0));
    const ZR::Program& program = *DenseVoxelRenderer::GetMaskProgram();
    program.Use();
    program.SetUniform("u_useColorMap", 0);
    program.SetUniform("u_nativeThreshold", glm::vec2(5 / 255.0f, 1));
    program.SetUniform("u_cullPaint", 0);
    Manager().SetRoiBox({glm::vec3(0), glm::vec3(1)});
    Manager().CreateMeshes(&Set(), Volume().GetProjectFile(), &program, {}, 0, false);
    program.Use();
    program.SetUniform("u_cullPaint", 1);
    Wait();

    const auto meshes = Meshes();
    ASSERT_EQ(meshes.size(), 1u);
    const MeshBox& box = meshes.begin()->second->GetGeometry().box;
    // If the threshold were lost, the half of value 3 would be meshed too and the box would begin
    // near 8. Half a voxel is allowed on either side of 16 and 24.
    EXPECT_GE(box.min.x, 15.5f);
    EXPECT_LE(box.max.x, 24.5f);
}

TEST_F(MeshCreation, EndsWhenNoBlockMeetsTheRegion)
{
    OpenLevels({.voxels = TestVolume::Ball(k_centre, k_radius)});
    const ZR::Program& program = *DenseVoxelRenderer::GetMaskProgram();
    program.Use();
    program.SetUniform("u_nativeThreshold", glm::vec2(0, 1));
    program.SetUniform("u_cullPaint", 0);
    // The region has no depth in z, so there is nothing to mesh. A task still counted after the
    // call would keep later waits from ending.
    Manager().SetRoiBox({glm::vec3(0), glm::vec3(0.5f, 0.5f, 0)});
    Manager().CreateMeshes(&Set(), Volume().GetProjectFile(), &program, {}, 0, false);
    EXPECT_FALSE(Manager().HasPendingTasks());

    // A region that cuts the ball closes it at its faces.
    Manager().SetRoiBox({glm::vec3(0), glm::vec3(0.5f, 1, 1)});
    Manager().CreateMeshes(&Set(), Volume().GetProjectFile(), &program, {}, 0, false);
    Wait();
    const auto meshes = Meshes();
    ASSERT_EQ(meshes.size(), 1u);
    const MeshGeometry& geometry = meshes.begin()->second->GetGeometry();
    EXPECT_TRUE(IsClosed(geometry));
    // Half of 32 voxels is 16, plus half a voxel for the closing face; uncut, the ball reaches 25.
    EXPECT_LE(geometry.box.max.x, 16.5f);
}

TEST_F(MeshCreation, EndsWithoutMeshesWhenABlockCannotBeRead)
{
    TestVolume volume{.voxels = TestVolume::Ball(k_centre, k_radius), .pyramidHeight = 1};
    const fs::path file = volume.Write();
    std::ifstream input(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(input), {}};
    bytes[36] ^= 1; // The start tag of node 8, which is written first.
    ZR::ReplaceFile(file, bytes);

    // The file is damaged before it is opened, so it is opened by path and the meshing depth is
    // set by hand instead of through OpenLevels.
    Open(file);
    Manager().SetMeshingDepth(1);
    Volume().CreateMesh();
    Wait();
    // One unreadable block gives up the whole mesh, instead of leaving one with a hole, and its
    // task still has to end for the wait to return.
    EXPECT_TRUE(Meshes().empty());
}
