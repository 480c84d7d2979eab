/*
 * Checks the analysis of a square grey patch, which yields a centre and a radius, in three ways.
 * Random noisy spots go through the analysis and through an external command that exchanges files
 * in a temporary folder, and the two must agree on centre, ring medians and radius. Hand-worked
 * patches then pin values that can be computed on paper, with the cases that have no radius. Last,
 * the step from pixels to a point and a radius in space is checked by plain arithmetic.
 */
#include "toolchain/tools/swc/rules/assistedpatch.h"

#include "platform/fs.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>

#include <json/json.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <random>
#include <sstream>

namespace
{
constexpr int k_size = AssistedPatch::k_size;

using Patch = std::vector<uint8_t>;

Patch Filled(uint8_t value) { return Patch(size_t(k_size) * k_size, value); }

void Set(Patch& patch, int x, int y, uint8_t value) { patch[size_t(y) * k_size + size_t(x)] = value; }

/// Pixels closer than `radius` to the centre at `value`, on black.
Patch Disk(glm::ivec2 centre, float radius, uint8_t value)
{
    // The comparison is strict: with radius 10 the pixel ten to the right of the centre stays
    // black, so 9 is the last lit distance along that row.
    Patch patch = Filled(0);
    for (int y = 0; y < k_size; ++y)
        for (int x = 0; x < k_size; ++x)
            if (std::hypot(float(x - centre.x), float(y - centre.y)) < radius)
                Set(patch, x, y, value);
    return patch;
}

/// A blurred spot of random place, width and brightness over noise, as a slice through a fibre might give.
Patch RandomPatch(std::mt19937& random)
{
    std::uniform_real_distribution<float> place(100, 400), width(3, 40), noise(0, 40);
    const glm::vec2 centre(place(random), place(random));
    const float sigma = width(random), peak = 150 + noise(random) * 2;
    Patch patch = Filled(0);
    for (int y = 0; y < k_size; ++y)
        for (int x = 0; x < k_size; ++x)
        {
            const float d2 = glm::dot(glm::vec2(x, y) - centre, glm::vec2(x, y) - centre);
            // The peak lies between 150 and 230 and the noise adds up to 40, so the sum can reach
            // 270 and must be capped before it is narrowed to a byte.
            Set(patch, x, y, uint8_t(std::min(255.0f, peak * std::exp(-d2 / (2 * sigma * sigma)) + noise(random))));
        }
    return patch;
}

Json::Value Reference(const Patch& patch)
{
    const fs::path folder = fs::temp_directory_path() / fs::unique_path();
    fs::create_directories(folder);
    EXPECT_TRUE(ZR::ReplaceFile(folder / "patch.raw", std::string(patch.begin(), patch.end())));
    EXPECT_EQ(std::system((REFERENCE_COMMAND " " + folder.string()).c_str()), 0);
    Json::Value document;
    // A missing result becomes empty text, which JsonCpp's stream operator rejects with an
    // exception, so no empty document gets compared.
    std::istringstream(ZR::ReadWholeFile(folder / "reference.json").value_or("")) >> document;
    fs::remove_all(folder);
    return document;
}
} // namespace

TEST(AssistedPatch, AgreesWithATranscriptionOnRandomPatches)
{
    std::mt19937 random(5);
    // One object serves all rounds, so anything it kept from an earlier patch would show up as a
    // disagreement with the reference.
    AssistedPatch analysis;
    for (int round = 0; round < 4; ++round)
    {
        const Patch patch = RandomPatch(random);
        const AssistedPatch::Result result = analysis.Analyse(patch);
        const Json::Value expected = Reference(patch);
        EXPECT_EQ(result.centreX, expected["cx"].asInt()) << round;
        EXPECT_EQ(result.centreY, expected["cy"].asInt()) << round;
        for (int ring = 0; ring < k_size; ++ring)
            ASSERT_EQ(analysis.GetRingMedians()[size_t(ring)], expected["medians"][ring].asInt())
                << round << ' ' << ring;
        ASSERT_TRUE(expected["radius"].isDouble()) << round;
        EXPECT_NEAR(result.radius, expected["radius"].asDouble(), 1e-4 * expected["radius"].asDouble()) << round;
    }
}

TEST(AssistedPatch, TellsTheCentreAndRadiusOfHandWorkedPatches)
{
    struct Case
    {
        const char* name;
        Patch patch;
        glm::ivec2 centre;
        float radius; ///< Not a number for none.
    };
    Patch single = Filled(0);
    Set(single, 300, 100, 255);
    const float none = std::nanf("");
    // The radius is the root of 2E: the cubes of 1 to 9 sum to 2025 and the numbers to 45, so E is
    // 45 and the radius √90, about 9.49.
    const Case cases[] = {
        // Rings 1 to 9 have the median 200: E = sum(j^3) / sum(j) over them = 45.
        {"disk of radius 10", Disk({256, 256}, 10, 200), {256, 256}, std::sqrt(90.0f)},
        {"single bright pixel", single, {300, 100}, none},
        {"saturated", Filled(255), {255, 255}, none},
        {"black", Filled(0), {256, 256}, 5},
    };
    AssistedPatch analysis;
    for (const Case& c : cases)
    {
        const AssistedPatch::Result result = analysis.Analyse(c.patch);
        EXPECT_EQ(glm::ivec2(result.centreX, result.centreY), c.centre) << c.name;
        if (std::isnan(c.radius))
            EXPECT_TRUE(std::isnan(result.radius)) << c.name << ": " << result.radius;
        else
            EXPECT_NEAR(result.radius, c.radius, 1e-4) << c.name;
    }
}

TEST(AssistedPatch, PlacesThePointAcrossAndAlongThePatchAndSizesTheRadiusInTheRoom)
{
    // The controller turned a quarter about z: its x runs along the project's y.
    const glm::mat4 controller = glm::rotate(glm::mat4(1), glm::radians(90.0f), glm::vec3(0, 0, 1));
    const glm::vec3 tip(1, 2, 3);
    const float side = 0.5f;
    // Pixel 384 lies 128 of 512 right of the middle, so 0.25 × 0.5 = 0.125 along the controller's
    // x. Row 128 is counted from the tip, so it lies 0.125 along the controller's -z.
    const glm::vec3 point = AssistedPatch::ProposedPoint(tip, side, controller, {384, 128, 0});
    // A quarter right of the centre, and a quarter of the way along -z.
    EXPECT_NEAR(point.x, 1.0f, 1e-6);
    EXPECT_NEAR(point.y, 2.0f + 0.125f, 1e-6);
    EXPECT_NEAR(point.z, 3.0f - 0.125f, 1e-6);

    const glm::mat4 model = glm::scale(glm::mat4(1), glm::vec3(2));
    EXPECT_NEAR(AssistedPatch::ProposedRadius(side, model, glm::mat4(1), 64), 2 * side * 64 / 512.0f, 1e-6);
}
