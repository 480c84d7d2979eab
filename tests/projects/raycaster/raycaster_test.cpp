/*
 * Checks thickness measurement first on a made-up table of ray profiles, then through the
 * application. The second test opens a porous slab, waits for the rays to be cast, requests an
 * export and compares the CSV's first site with values worked out from the slab's geometry and
 * weight. It runs once for 8-bit and once for 16-bit voxels.
 */
#include "configsettings/configmanager.h"
#include "projectfileio/project.h"
#include "projects/raycaster/raycaster.h"
#include "support/application/volumetest.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>

namespace
{
TEST(SheetFaces, ATiltedSheetIsMeasuredAlongItsNormalDespiteASpike)
{
    // A box of 100 on each side, in which the sheet is 20 high and falls by 5 from each ray to the next, 10 further.
    RayProfiles::Table sums(100, std::vector<float>(100, 0)), counts(100, std::vector<float>(100, 1));
    // The sheet begins at sample 10 on ray 0 and at 55 on ray 9. The 21 samples span 20 intervals.
    for (int ray = 0; ray < 100; ++ray)
        std::fill_n(sums[ray].begin() + 10 + 5 * (ray % 10), 21, 1);
    // Ray 44's sheet begins at 30, so this lone sample is a false face that the median filter has
    // to remove.
    sums[44][0] = 1;

    for (const float mirror : {1.0f, -1.0f})
    {
        // The negative scale mirrors the box, which must not change the thickness.
        const glm::mat4 box = glm::scale(glm::mat4(1), {50 * mirror, 50, 50});
        SheetFaces faces = SheetFaces::Find({sums, counts}, {0, 1}, box);
        faces.ApplyMedianFilter(1);
        // A fall of 5 in 10 is a slope of 0.5, so 20 along the ray is 20 / 1.118 = 17.89 along the
        // normal.
        EXPECT_NEAR(faces.MeasureThickness(), 20 / std::hypot(1, 0.5), 0.01);
    }
}

class RayCasterTest : public VolumeTest, public testing::WithParamInterface<Raster::DataType>
{
protected:
    static std::vector<std::string> ReadRow(const std::string& csv, int row)
    {
        std::istringstream lines(csv);
        std::string line;
        while (row-- >= 0)
            getline(lines, line);
        std::vector<std::string> fields;
        // Skipping white space before each field lets numbers follow a comma and a space.
        for (std::istringstream in(line); getline(in >> std::ws, line, ',');)
            fields.push_back(line);
        return fields;
    }
};

TEST_P(RayCasterTest, APorousSlabGivesItsThicknessPorosityAndDensityInTheCsv)
{
    // 24 voxels of 2 mm: solid skins around a core of which one voxel in four is empty.
    const auto slab = [](glm::ivec3 v, int) {
        // Layers 21 to 42 are porous, which leaves one solid layer at 20 and one at 43.
        const bool isPore = v.z > 20 && v.z < 43 && v.x % 2 == 0 && v.y % 2 == 0;
        return glm::vec4(v.z >= 20 && v.z < 44 && !isPore);
    };
    ConfigManager::SetBoolVariable("rayCastOnLaunch", true);
    VoxelProject& volume =
        Open({.voxels = slab, .size = glm::ivec3(64), .type = GetParam(), .voxelSize = glm::vec3(2)});
    ProjectIO::Project file = volume.GetProjectFile();
    file.SetVoxelUnit("mm");
    file.SetSampleWeight(100);
    const uint64_t solidVoxels = 64 * 64 * 24 - 32 * 32 * 22;
    file.GetDBAccessor().PutRecord("estimatedGrayLevelCh1", solidVoxels * (GetParam() == Raster::R8 ? 255 : 65535));

    RayCaster& rays = *volume.GetRayCaster();
    ASSERT_TRUE(RunUntil([&] { return !rays.GetSites().empty(); }));
    Screenshot().Save("raycaster");
    rays.RequestExport();
    ASSERT_TRUE(RunUntil([&] { return !rays.IsExportPending(); }));
    TaskManager::GetInstance().WaitUntilIdle();

    const fs::path folder = ZR::FileSystem::GetAbsolutePath("RayCaster", ZR::Location::Documents);
    const std::set<fs::path> files(fs::directory_iterator(folder), {});
    ASSERT_EQ(files.size(), 2u);
    // The set sorts the paths, so the CSV is the first of the two by name.
    const std::string csv = *ZR::ReadWholeFile(*files.begin());
    EXPECT_EQ(ReadRow(csv, 0).at(2), "Basis Weight (g/m\xB2)");

    const std::vector<std::string> site = ReadRow(csv, 1);
    // 64 voxels of 2 mm make a side of 0.128 m.
    EXPECT_NEAR(std::stod(site.at(2)), 100 / (0.128 * 0.128), 1);
    EXPECT_NEAR(std::stod(site.at(3)), 48, 1);
    // The core's share: over the whole slab it would be 22528 / 98304 = 0.23, out of tolerance.
    EXPECT_NEAR(std::stod(site.at(4)), 0.25, 0.01);
    // A voxel of 2 mm is 0.008 cubic centimetres.
    EXPECT_NEAR(std::stod(site.at(5)), 0.75 * 100 / (solidVoxels * 0.008), 0.002);
}

INSTANTIATE_TEST_SUITE_P(, RayCasterTest, testing::Values(Raster::R8, Raster::R16));
} // namespace
