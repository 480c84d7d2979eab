/*
 * Checks the filters that turn a picture of objects into a distance field, and the climb to the
 * peaks of that field. The fixture uploads a raster, smooths a tile of it into a shared texture,
 * and runs the distance filter with that texture and the smoothed raster. One test then climbs in
 * the returned raster on the processor and in the shared texture on the graphics card. Field
 * refills the texture, so a climb must follow the Field call whose tile it is meant for.
 */
#include "foundation/voxels/autoannotation/autocounting/climber.h"
#include "foundation/voxels/imageprocessing/filters/counting/countingfilters.h"
#include "foundation/voxels/imageprocessing/filters/counting/gpuclimb.h"
#include "foundation/voxels/raster.h"
#include "foundation/voxels/raycasting/volumetexture.h"
#include "support/base/logcapture.h"
#include "support/graphics/gltest.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace
{
struct Ball
{
    glm::vec3 centre;
    float radius;
};

/// Full intensity within each ball, in voxels from the first corner.
Raster Balls(const glm::ivec3& size, const std::vector<Ball>& balls)
{
    Raster raster = Raster::ConstructEmpty(Raster::R8, size);
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                for (const Ball& ball : balls)
                {
                    // The half puts the sample at the voxel's centre, so a ball at 20.5 is
                    // symmetric about voxel 20. A radius of 1.5 takes that voxel, 6 neighbours at
                    // distance 1 and 12 at 1.41, which makes 19; the corners at 1.73 stay out.
                    if (glm::distance(glm::vec3(x, y, z) + 0.5f, ball.centre) <= ball.radius)
                        raster.GetScanLinePtr(y, z)[x] = 255;
                }
    return raster;
}

uint8_t At(const Raster& raster, const glm::ivec3& voxel) { return raster.GetScanLinePtr(voxel.y, voxel.z)[voxel.x]; }

class CountingFilters : public GLTest
{
protected:
    /// The smoothed field of the raster's tile from `start` on, of `size`.
    std::shared_ptr<Raster> Field(const Raster& input, const glm::ivec3& start, const glm::ivec3& size,
                                  float kernel = 1)
    {
        m_input.UploadLabels(input);
        SeparableConvFilter convolution(glm::vec3(1), 0.5f);
        convolution.SetKernelSize(glm::vec3(kernel));
        convolution.SetRegion(start, size, glm::vec3(1));
        convolution.SetInputTexture(&m_input);
        convolution.SetOutputTexture(m_field);
        std::shared_ptr<Raster> smoothed = convolution.Apply();
        // The copy is taken before the distance filter is handed the smoothed raster, so tests can
        // still look at the state between the two steps.
        m_smoothed = Raster::ConstructEmpty(*smoothed);
        std::copy_n(smoothed->GetData(), smoothed->GetDataSize(), m_smoothed.GetData());

        DistanceFieldFilter distances(glm::vec3(1), 0.5f);
        distances.SetTexture(m_field);
        distances.SetRaster(smoothed);
        return distances.Apply();
    }

    VolumeTexture m_input;
    std::shared_ptr<VolumeTexture> m_field = std::make_shared<VolumeTexture>();
    Raster m_smoothed;
};
} // namespace

TEST(CountingFilterShapes, FollowTheKernelAndTheFieldsSize)
{
    // Kernel size, voxel scale and expected width. The width is the least odd number of voxels not
    // below size over scale: 8 at scale 2 is 4 voxels and gives 5, while 3 at scale 4 gives 1.
    const std::tuple<float, float, int> widths[] = {{1, 1, 1}, {4.5f, 1, 5}, {3, 4, 1}, {6, 1, 7}, {8, 2, 5}};
    for (const auto& [kernel, scale, width] : widths)
    {
        SeparableConvFilter convolution(glm::vec3(1), 0.5f);
        convolution.SetKernelSize(glm::vec3(kernel));
        convolution.SetRegion({}, glm::ivec3(4), glm::vec3(scale));
        EXPECT_EQ(convolution.GetKernelWidths(), glm::ivec3(width)) << kernel << " at " << scale;
    }
    // The strides halve down to 1 from the largest power of two below the size: 65 needs seven,
    // from 64 to 1, and a single voxel needs none.
    EXPECT_THAT(DistanceFieldFilter::GetStrides(glm::ivec3(4)), ElementsAre(glm::ivec3(2), glm::ivec3(1)));
    EXPECT_EQ(DistanceFieldFilter::GetStrides(glm::ivec3(65)).size(), 7u);
    EXPECT_TRUE(DistanceFieldFilter::GetStrides(glm::ivec3(1)).empty());
}

TEST(CountingFilterShapes, ReportEachAsynchronousCallAsAFailedCheck)
{
    SeparableConvFilter convolution(glm::vec3(1), 0.5f);
    LogCapture log;
    convolution.ApplyAsync();
    EXPECT_FALSE(convolution.IsAsyncDone());
    convolution.FinishAsync();
    EXPECT_EQ(log.Count(": false"), 3u) << log.GetText();
    EXPECT_EQ(log.Count("No async implemented"), 2u) << log.GetText();
    EXPECT_EQ(log.Count("No asyc implemented"), 1u) << log.GetText();
}

TEST_F(CountingFilters, ATilesFieldPeaksOnceInEachObject)
{
    // The tile starts 4 voxels into the texture and reaches past its end, which is not read.
    const Raster input = Balls({64, 48, 32}, {{{20.5f, 20.5f, 12.5f}, 6}, {{45.5f, 30.5f, 20.5f}, 4}});
    const std::shared_ptr<Raster> field = Field(input, {4, 4, 4}, {64, 48, 32});
    ASSERT_EQ(field->GetSize(), glm::ivec3(64, 48, 32));

    // Tile voxel t is texture voxel t + 4, so the ball at 20.5, 20.5, 12.5 is centred on 16, 16, 8
    // here. The voxel 62, 46, 30 would be 66, 50, 34 in the texture, past its end, and must read
    // as 0.
    EXPECT_EQ(At(m_smoothed, {16, 16, 8}), 255);
    EXPECT_EQ(At(m_smoothed, {62, 46, 30}), 0);
    EXPECT_EQ(At(*field, {0, 0, 0}), 0);
    EXPECT_GT(At(*field, {16 + 5, 16, 8}), 127);
    // The expected peaks are 128 plus twice the radius: 140 for radius 6 and 136 for radius 4.
    // Strictly lower values on all six sides rule out a plateau.
    for (const auto& [centre, peak] :
         {std::pair(glm::ivec3(16, 16, 8), 128 + 12), std::pair(glm::ivec3(41, 26, 16), 136)})
    {
        EXPECT_EQ(At(*field, centre), peak);
        for (const glm::ivec3 step : {glm::ivec3(1, 0, 0), glm::ivec3(0, 1, 0), glm::ivec3(0, 0, 1)})
        {
            EXPECT_LT(At(*field, centre + step), At(*field, centre));
            EXPECT_LT(At(*field, centre - step), At(*field, centre));
        }
    }
}

TEST_F(CountingFilters, TheGraphicsCardClimbsAsTheProcessorDoes)
{
    const Raster input = Balls({64, 64, 32}, {{{20.5f, 20.5f, 12.5f}, 6},
                                              {{43.5f, 40.5f, 20.5f}, 3},
                                              {{50.5f, 12.5f, 6.5f}, 2},
                                              {{8.5f, 50.5f, 25.5f}, 1.5f}});
    // A spacing that does not divide the tile leaves a last, shorter row of climbers.
    for (const float kernel : {3.0f, 5.0f})
    {
        const std::shared_ptr<Raster> field = Field(input, {}, {64, 64, 32});
        Climber climber(glm::vec3(0.5f, 0.5f, 1), glm::vec3(kernel));
        const glm::vec3 origin(-16, -16, -16);
        const std::vector<glm::vec3> cpu = climber.ClimbOnCPU(*field, origin, glm::vec3(1));
        const std::vector<glm::vec3> gpu = ClimbEndsOnGPU(climber, *m_field, field->GetSize(), origin, glm::vec3(1));
        // Two empty lists would compare equal, so there must be climbers first. The ends are then
        // compared by exact value and order, while ClimbOnGPU must come down to one result for
        // each of the four balls.
        ASSERT_FALSE(cpu.empty());
        EXPECT_EQ(gpu, cpu) << kernel;
        EXPECT_EQ(ClimbOnGPU(climber, *m_field, field->GetSize(), origin, glm::vec3(1)).size(), 4u) << kernel;
    }
}
