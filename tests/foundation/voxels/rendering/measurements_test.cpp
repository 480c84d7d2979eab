/*
 * Checks what the driver measures in a volume (histogram, averages, colocalisation, intensity list
 * and ray profiles) against counts made here from the formula that filled it. The driver tests
 * share one order: open a volume, call DrawSettled, request a measurement, draw a frame, then read
 * the result. EveryDepth runs its tests on 8-bit and 16-bit volumes and expects equal results once
 * values are scaled by Step. The histogram analysis is also tested alone, on plain vectors.
 */
#include "foundation/voxels/octree/histogramanalysis.h"
#include "foundation/voxels/rendering/drivertest.h"

namespace
{
/// Blocks of 9 x 7 x 3, which no work group fits.
constexpr glm::ivec3 k_size{18, 14, 6};
constexpr int k_voxelCount = k_size.x * k_size.y * k_size.z;

/// Two channels from 0 to 255, each empty in a share of the voxels.
glm::ivec2 Pattern(glm::ivec3 v)
{
    // Voxel (2, 0, 0) has n = 2 and so holds 2 * 37 = 74 and 1 + 2 * 11 = 23. The second channel's
    // filled voxels start at 1, so it is 0 exactly where n % 5 < 2.
    const int n = v.x + 31 * v.y + 977 * v.z;
    return {n % 3 == 0 ? 0 : n * 37 % 256, n % 5 < 2 ? 0 : 1 + n * 11 % 200};
}

template <class Visit>
void ForEachVoxel(Visit visit)
{
    for (int i = 0; i < k_voxelCount; ++i)
        visit(glm::ivec3(i % k_size.x, i / k_size.x % k_size.y, i / k_size.x / k_size.y));
}

class Measurements : public DriverTest
{
};

class EveryDepth : public DriverTest, public testing::WithParamInterface<Raster::DataType>
{
protected:
    void SetUp() override
    {
        Open({MakeVolume(GetParam(), k_size, [&](glm::ivec3 v) { return glm::vec4(Pattern(v) * Step(), 0, 0); })}, 1);
        DrawSettled();
    }

    // 257 maps 255 to 65535, so a value keeps its normalised brightness at both depths and the
    // same bins and thresholds apply.
    int Step() const { return GetParam() == Raster::RG8 ? 1 : 257; }
};

// Stands in for the object that owns the rays. It answers with a fixed grid and keeps the sums and
// counts it is handed, from which the test forms the means.
struct ProfileRecorder : IRayProfileTarget
{
    glm::mat4 GetTransform() const override { return box; }
    void SetTransform(const glm::mat4& transform) override { box = transform; }
    void SetPendingTransform(bool, const glm::mat4&) override {}
    glm::vec2 ComputeRayGridSize(const glm::vec3&) override { return grid = {12, 12}; }
    glm::vec2 GetRayGridSize() const override { return grid; }
    void SetRayGridSize(const glm::vec2& size) override { grid = size; }
    int GetMaxRaysPerSide() const override { return 256; }
    void SetRayProfiles(const Profiles& s, const Profiles&, const Profiles& c) override { sums = s, counts = c; }
    bool UsesColourMap() const override { return false; }
    void UploadColourMapSlice() override {}

    glm::mat4 box = glm::scale(glm::mat4(1), {8, 16, 8});
    glm::vec2 grid{0};
    Profiles sums, counts;
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Measurements, EveryDepth, testing::Values(Raster::RG8, Raster::RG16));

TEST_P(EveryDepth, TheHistogramCountsEveryVoxel)
{
    std::vector<glm::dvec2> counts(256);
    glm::dvec2 sum(0);
    ForEachVoxel([&](glm::ivec3 v) {
        ++counts[Pattern(v).x].x;
        ++counts[Pattern(v).y].y;
        sum += Pattern(v);
    });

    m_driver->SetCreateHistogram(true);
    DrawFrame();
    // An assertion, since reading the bins of a histogram that is not ready would only bury the
    // cause.
    ASSERT_TRUE(m_driver->GetIsHistogramReady());
    const std::vector<glm::vec4> histogram = m_driver->GetHistogram();
    for (int bin = 0; bin < 256; ++bin)
    {
        // Bins are stored as log101(1 + 100 * share), which runs from 0 for an empty bin to 1 for
        // a bin that holds everything. This undoes it, and rounding share * k_voxelCount gives
        // back the whole count.
        const glm::dvec2 measured = (glm::pow(glm::dvec2(101), glm::dvec2(histogram.at(bin))) - 1.0) / 100.0;
        EXPECT_EQ(glm::round(measured * double(k_voxelCount)), counts[bin]) << bin;
    }
    EXPECT_NEAR(m_driver->GetAverageIntensities().y, sum.y / k_voxelCount, 1e-3);
    // The volume has two channels, and -1 marks the average of one that is absent.
    EXPECT_EQ(m_driver->GetAverageIntensities().z, -1);
    EXPECT_NEAR(m_driver->GetPorosity(), counts[0].x / k_voxelCount, 1e-6);
}

TEST_P(EveryDepth, ColocalisationCountsWhatIsVisibleInTheRegion)
{
    // The limit lies between the levels 99 and 100, so rounding cannot move a voxel across it.
    // That matches the >= 100 in the count below.
    Render().FindVect4("RGBA Threshold Low")->SetValue({99.5f / 255, 0, 0, 0});
    Render().EnableOption("ROI", true, false);
    // A third of 18 voxels is 6 and half of 14 is 7, so the box ends on voxel borders and matches
    // v.x >= 6 && v.y < 7.
    m_renderer->SetROIBox({1.0f / 3, 0, 0}, {1, 0.5f, 1}, false);

    glm::vec3 counts(0);
    ForEachVoxel([&](glm::ivec3 v) {
        const bool first = Pattern(v).x >= 100, second = Pattern(v).y > 0;
        if (v.x >= 6 && v.y < 7)
            counts += glm::vec3(first && second, first, second);
    });

    m_driver->SetCalculateColoc(true);
    DrawFrame();
    EXPECT_TRUE(m_driver->GetIsColocReady());
    // Each coefficient is the share of one channel's visible voxels in which the other is visible
    // too.
    EXPECT_NEAR(m_driver->GetColocCoeff().x, counts[0] / counts[1], 1e-6);
    EXPECT_NEAR(m_driver->GetColocCoeff().y, counts[0] / counts[2], 1e-6);
}

TEST_P(EveryDepth, TheIntensityListHoldsNativeValues)
{
    // The set sorts and removes duplicates, and the comparison below is by position, so the list
    // must be ascending, without repeats and without 0.
    std::set<uint16_t> values;
    ForEachVoxel([&](glm::ivec3 v) { values.insert(Pattern(v).x * Step()); });
    values.erase(0);

    m_driver->SetCreateHistogram(true, OctreeDriver::IntensityListHistogram);
    DrawFrame();
    EXPECT_TRUE(m_driver->GetIsIntensityListReady());
    EXPECT_THAT(m_driver->GetIntensityList(), testing::ElementsAreArray(values));
}

TEST_F(Measurements, AutomaticWindowAndThresholdSetTheRenderAndThenGiveAHistogram)
{
    Open({MakeVolume(Raster::R8, k_size, [](glm::ivec3 v) { return glm::vec4((v.x < 9 ? 20 : 180) + v.y); })}, 1);
    DrawSettled();

    m_driver->SetCreateHistogram(true, OctreeDriver::AutoWindowHistogram);
    DrawFrame();
    EXPECT_FALSE(m_driver->GetIsHistogramReady());
    // The values are 20 to 33 and 180 to 193. The window begins one level below the lowest, at 19,
    // and ends on the highest. The first frame only sets it; the histogram comes with the next.
    EXPECT_EQ(glm::round(Render().FindVect2("Window")->GetValue() * 255.0f), glm::vec2(19, 193));
    DrawFrame();
    EXPECT_TRUE(m_driver->GetIsHistogramReady());

    m_driver->SetCreateHistogram(true, OctreeDriver::AutoThresholdHistogram);
    DrawFrame();
    EXPECT_THAT(Render().FindVect2("Threshold")->GetValue().x * 255, testing::AllOf(testing::Gt(31), testing::Lt(180)));
}

TEST(HistogramAnalysis, SaturatesTheGivenSharesAndCopesWithAnEmptyChannel)
{
    std::vector<double> histogram(256);
    histogram[0] = 1;
    EXPECT_EQ(FindAutoWindow(histogram, {0.3f, 0}), glm::ivec2(0, 255));
    EXPECT_EQ(FindAutoThreshold(histogram), 0);

    histogram[0] = 0.5;
    std::fill_n(histogram.begin() + 100, 10, 0.05);
    // Bin 0 must not count, or it alone would use up the low share. Of the remaining 0.5, the low
    // share is 0.125, passed in bin 102, and the window starts one bin lower. The high share is
    // 0.075, passed in bin 108 coming from the top.
    EXPECT_EQ(FindAutoWindow(histogram, {0.25f, 0.15f}), glm::ivec2(101, 108));
}

TEST_F(Measurements, RayProfilesFindTheFacesOfASheet)
{
    Open({MakeVolume(Raster::R8, glm::ivec3(64),
                     [](glm::ivec3 v) { return glm::vec4(v.y >= 30 && v.y < 40 ? 200 : 0); })},
         1);
    DrawSettled();
    ProfileRecorder rays;
    m_host->rays = &rays;
    m_driver->SetGetIntenVsDis(true);
    DrawFrame();
    EXPECT_FALSE(m_driver->GetGetIntenVsDis());

    // The grid has gained 24 rays a side. They run down from y = 16, four samples to a voxel.
    ASSERT_EQ(rays.sums.size(), 36u * 36u);
    for (size_t ray : {0, 700, 1295})
    {
        ASSERT_EQ(rays.sums[ray].size(), 128u);
        // The rays start 16 voxels above the centre, at y = 48. The sheet's upper face at 40 is 8
        // voxels or 32 samples down, and its 10 voxels last until sample 72.
        for (int sample = 0; sample < 128; ++sample)
            EXPECT_NEAR(rays.sums[ray][sample] / rays.counts[ray][sample], sample >= 32 && sample < 72 ? 200 : 0, 0.1);
    }
}
