/*
 * Tests how two world states are blended at a time between their key frames. BlendWorldStates
 * eases the fraction of time by a smooth step and applies it to transforms, planes, the region,
 * the transfer function and the shader uniforms, while other fields are taken over from one side
 * or left at their defaults. The tests set only the fields they need on two freshly reset states
 * and compare the blend with values worked out independently. The last test goes through
 * GetStateAt on a timeline and checks that its result can be changed without touching the key
 * frames.
 */
#include "keyframes/timeline/keyframetimeline.h"
#include "keyframes/timeline/worldstateblend.h"
#include "statesync/sectiontypes.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>

using namespace StateSync;

namespace
{
// Both states start from Reset, so whatever a test does not set counts as unset in the blend.
struct WorldStateBlend : testing::Test
{
    WorldStateBlend()
    {
        a.Reset();
        b.Reset();
    }

    // Compares element by element, with the column first as glm indexes matrices, and names the
    // place that differs.
    void ExpectNear(const glm::mat4& actual, const glm::mat4& expected, const char* what)
    {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                EXPECT_NEAR(actual[c][r], expected[c][r], 1e-5) << what << " [" << c << "][" << r << "]";
    }

    WorldState a, b;
};

// Expected rotations from SciPy: Slerp at the smooth step 0.15625 of f = 0.25.
TEST_F(WorldStateBlend, EasesTransformsAlongTheShorterArc)
{
    const glm::quat qa(0.9528748528860296f, 0.14763625576652628f, -0.09842417051101753f, 0.2460604262775438f);
    const glm::quat qb(0.7636920464138692f, -0.4599572139912992f, 0.18398288559651968f, 0.4139614925921693f);
    const auto pose = [](glm::vec3 p, glm::quat q, float scale = 1) {
        return glm::translate(glm::mat4(1), p) * glm::mat4_cast(q) * glm::scale(glm::mat4(1), glm::vec3(scale));
    };
    // The head's scale of 3 is meant to disappear from the result, while the project's scale is
    // blended: 2 + 0.15625 * (4 - 2) = 2.3125. The mesh transformation is set on one side only and
    // must come through unblended.
    a.Values().headTransforms[0] = pose({1, 2, 3}, qa, 3);
    b.Values().headTransforms[0] = pose({-2, 0.5f, 4}, -qb);
    a.Values().projectTransformation = pose({1, 2, 3}, qa, 2);
    b.Values().projectTransformation = pose({-2, 0.5f, 4}, qb, 4);
    a.Values().meshTransformation = pose({1, 2, 3}, qa);

    const WorldState out = BlendWorldStates(a, 1000, b, 2000, 1250);
    // The smooth step of 0.25 is 3 * 0.0625 - 2 * 0.015625 = 0.15625, which puts x at 1 - 0.15625
    // * 3 = 0.53125.
    const glm::quat expected(0.956065643209716f, 0.049375271057877784f, -0.053863142799740575f, 0.28390021192258363f);
    const glm::vec3 position(0.53125f, 1.765625f, 3.15625f);
    ExpectNear(out.Values().headTransforms[0], pose(position, expected), "head, without its scale");
    ExpectNear(out.Values().projectTransformation, pose(position, expected, 2.3125f), "project");
    ExpectNear(out.Values().meshTransformation, a.Values().meshTransformation, "mesh unset at the far end");
    ExpectNear(out.Values().headTransforms[5], glm::mat4(0), "unused slot");
    EXPECT_TRUE(out.m_isDirty);
}

// Expected matrices from SciPy's Rotation.from_rotvec about (1, 2, 2) / 3 through the pivot.
TEST_F(WorldStateBlend, SpinsWholeTurnsAboutTheAxisThroughThePivot)
{
    a.Values().projectTransformation = glm::mat4(1);
    b.Values().projectTransformation = glm::mat4(1);
    // The later state's count applies, and the spin is eased too: at 250 it has done 0.15625 * 2 =
    // 0.3125 turns, or 112.5°. At 500 exactly one turn is complete, which gives the identity
    // again, and at 900 it stands at 1.944 turns.
    b.Values().rotationCount = 2;
    b.Values().rotationDirection = glm::vec3(1, 2, 2) / 3.f;
    b.Values().rotationPoint = {0.5f, -1, 2};

    struct Case
    {
        int time;
        float columns[9];
        glm::vec3 translation;
    } const cases[] = {
        {250,
         {-0.22905194f, 0.92318267f, -0.30865670f, -0.30865670f, 0.23184254f, 0.92248581f, 0.92318267f, 0.30656613f,
          0.23184254f},
         {-1.54049608f, -1.84288105f, 2.61312909f}},
        {500, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}},
        {900,
         {0.94554121f, -0.21614725f, 0.24337665f, 0.24337665f, 0.96596325f, -0.08765158f, -0.21614725f, 0.14211037f,
          0.96596325f},
         {0.70290054f, -0.21018386f, -0.14126641f}},
    };
    for (const Case& c : cases)
    {
        glm::mat4 expected(1);
        // The nine numbers are listed column by column: the sixth, i = 5, goes to column 1, row 2.
        for (int i = 0; i < 9; ++i)
            expected[i / 3][i % 3] = c.columns[i];
        expected[3] = glm::vec4(c.translation, 1);
        ExpectNear(BlendWorldStates(a, 0, b, 1000, c.time).Values().projectTransformation, expected, "spin");
    }

    // A zero axis cannot be normalised, so the spin has to be left out instead of filling the
    // matrix with NaN.
    b.Values().rotationDirection = glm::vec3(0);
    ExpectNear(BlendWorldStates(a, 0, b, 1000, 250).Values().projectTransformation, glm::mat4(1), "no axis");
}

TEST_F(WorldStateBlend, MorphsPlanesRegionTransferFunctionAndUniforms)
{
    a.Values().cutplanes[0] = {0, 0, 1, 0.2f};
    b.Values().cutplanes[0] = {1, 0, 0, 0.4f};
    a.Values().cutplanes[1] = {0, 1, 0, 0.1f};
    a.Values().roi[0] = {0, 0, 0};
    a.Values().roi[1] = {1, 1, 1};
    b.Values().roi[0] = {0.5f, 0.5f, 0.5f};
    b.Values().roi[1] = {1, 2, 3};
    a.m_buffer.SetSlot(Sections::TransferFunctionColors, {{0, {1, 0, 0}}, {0.5f, {0, 1, 0}}, {1, {0, 0, 1}}});
    b.m_buffer.SetSlot(Sections::TransferFunctionColors,
                       {{0.2f, {0, 0, 0}}, {0.7f, {1, 1, 1}}, {0.9f, {0, 0, 0}}, {0.95f, {1, 0, 1}}, {1, {1, 1, 0}}});
    a.m_buffer.SetStringSlot(Sections::ShaderUniforms,
                             R"({"tint": "0 0 1", "gain": "2", "range": "0 4", "odd": [1, 2], "name": "a b c d e"})");
    b.m_buffer.SetStringSlot(Sections::ShaderUniforms, R"({"tint": "1 1 0", "gain": "4", "extra": "7"})");

    const WorldState out = BlendWorldStates(a, 0, b, 1000, 500);
    const WorldValues& v = out.Values();

    // Halfway between the +Z and +X planes: the normal at 45°, the distance along it from the blended point.
    const float h = std::sqrt(0.5f);
    // The planes' points (0, 0, 0.2) and (0.4, 0, 0) blend to (0.2, 0, 0.1); its dot product with
    // the normal (h, 0, h) is 0.3 * h.
    const glm::vec4 plane = v.cutplanes[0];
    EXPECT_NEAR(glm::distance(plane, glm::vec4(h, 0, h, 0.3f * h)), 0, 1e-5);
    EXPECT_EQ(glm::vec4(v.cutplanes[1]), glm::vec4(0, 1, 0, 0.1f)) << "a plane unset at the far end stays";
    EXPECT_EQ(glm::vec3(v.roi[0]), glm::vec3(0.25f));
    EXPECT_EQ(glm::vec3(v.roi[1]), glm::vec3(1, 1.5f, 2));

    // Points are paired by index: 0.5 and 0.7 give 0.6 at index 1. The shorter list has no partner
    // for index 3, so the longer list's point is taken over as it is.
    const auto colours = out.m_buffer.GetSlot(Sections::TransferFunctionColors);
    ASSERT_EQ(colours.size(), 5u);
    EXPECT_EQ(colours[1], (std::pair{0.6f, glm::vec3(0.5f, 1, 0.5f)}));
    EXPECT_EQ(colours[3], (std::pair{0.95f, glm::vec3(1, 0, 1)}));

    // The earlier state decides which uniforms exist, so extra is dropped. A missing partner
    // counts as zeros, which halves the range from 0 4 to 0 2. Values that are no short list of
    // numbers, such as the array and the five letters, become empty.
    EXPECT_EQ(out.m_buffer.GetSlot(Sections::ShaderUniforms),
              R"({"gain":"3","name":"","odd":"","range":"0 2","tint":"0.5 0.5 0.5"})");
}

TEST_F(WorldStateBlend, AtTheStartEveryWrittenValueIsTheEarlierOnesAndTheRestDefault)
{
    a.Values().shaderVariant = 4;
    a.Values().rotationCount = 1;
    a.Values().surfaceGlobalOpacity = 0.3f;
    a.Values().skyboxID = 7;
    b.Values().rotationCount = 3;
    b.Values().surfaceGlobalOpacity = 0.9f;
    a.m_buffer.SetSlot(Sections::Labels, {Records::PlacedLabelInfo{}});
    a.m_buffer.SetStringSlot(Sections::OpenedProject, "brain");

    const WorldState start = BlendWorldStates(a, 0, b, 1000, 0);
    EXPECT_EQ(start.Values().shaderVariant, 4);
    EXPECT_EQ(start.Values().rotationCount, 1);
    EXPECT_EQ(float{start.Values().surfaceGlobalOpacity}, 0.3f);
    EXPECT_EQ(int32_t{start.Values().skyboxID}, -1) << "not animated, so default";
    EXPECT_EQ(start.m_buffer.GetSlot(Sections::Labels).size(), 1u);
    EXPECT_EQ(start.m_buffer.GetSlot(Sections::OpenedProject), "");
    // One step after the start, the count is already the later state's. It is switched and not
    // blended, since the spin needs the full number of turns from the beginning.
    EXPECT_EQ(BlendWorldStates(a, 0, b, 1000, 1).Values().rotationCount, 3);
}

// Key frames may carry a peer's uniforms: what does not parse is blended as far as it was read.
TEST_F(WorldStateBlend, UniformsNestedTooDeeplyOrCutShortBlendAsFarAsTheyParse)
{
    // 100,000 nested arrays: a parser that recursed once for each level could run out of stack.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    struct Case
    {
        std::string a, b, blended;
    };
    // The nested text yields no gain, so 2 is blended with 0 and gives 1. In the other two cases
    // gain was read completely before the text breaks off, so 2 and 4 still give 3.
    for (const Case& c : {Case{R"({"gain": "2"})", deep, R"({"gain":"1"})"},
                          Case{R"({"gain": "2", "ti)", R"({"gain": "4"})", R"({"gain":"3"})"},
                          Case{R"({"gain": "2"})", R"({"gain": "4", "ti)", R"({"gain":"3"})"}})
    {
        a.m_buffer.SetStringSlot(Sections::ShaderUniforms, c.a);
        b.m_buffer.SetStringSlot(Sections::ShaderUniforms, c.b);
        EXPECT_EQ(BlendWorldStates(a, 0, b, 1000, 500).m_buffer.GetSlot(Sections::ShaderUniforms), c.blended)
            << c.a.substr(0, 20) << " to " << c.b.substr(0, 20);
    }

    a.m_buffer.SetStringSlot(Sections::ShaderUniforms, deep);
    const std::string blended = BlendWorldStates(a, 0, b, 1000, 500).m_buffer.GetSlot(Sections::ShaderUniforms);
    EXPECT_FALSE(blended.starts_with("{\"")) << "no uniforms come of it";
}

TEST_F(WorldStateBlend, StatesAtTimesAreCopiesOfTheirOwn)
{
    KeyFrameTimeline<WorldState> timeline;
    // An empty timeline answers with a default state, recognisable by the skybox -1.
    EXPECT_EQ(int32_t{GetStateAt(timeline, 0).Values().skyboxID}, -1);

    a.Values().skyboxID = 5;
    timeline.Add(0, 0, a);
    WorldState shown = GetStateAt(timeline, 20);
    shown.Values().skyboxID = 6;
    shown.m_buffer.SetStringSlot(Sections::OpenedProject, "brain");
    EXPECT_EQ(int32_t{timeline.GetFrames().at(0).first.Values().skyboxID}, 5);
    EXPECT_EQ(timeline.GetFrames().at(0).first.m_buffer.GetSlot(Sections::OpenedProject), "");
}
} // namespace
