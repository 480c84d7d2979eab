/*
 * Checks GeometryRenderer at two levels. The GeometryLists tests read the vertex and index lists
 * without drawing: vertices are added, a commit turns the new ones into shapes, and a reset drops
 * everything or keeps what was marked persistent. The Geometry tests draw every kind of primitive
 * and look at single pixels, for which Render draws the lists and then empties them. They share
 * the table of primitives, so a new kind is tested by adding a row.
 */
#include "geometryrenderer/geometryrenderer.h"

#include "support/graphics/gltest.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>

using testing::ElementsAre;

namespace
{
constexpr glm::ivec4 k_orange(255, 140, 20, 255);
constexpr glm::vec3 k_right(1, 0, 0), k_up(0, 0, 1);

void AddRow(GeometryRenderer& renderer, int count)
{
    for (int index = 0; index < count; ++index)
        renderer.AddVertex({index, 0, 0}, 1, k_orange);
}

TEST(GeometryLists, ACommitTakesOnlyItsOwnVertices)
{
    GeometryRenderer renderer;
    // A lone vertex makes no line and an empty commit adds nothing, so the indices end at 3. Of
    // the four vertices that follow, one triangle takes three and the last is dropped.
    for (const int count : {2, 2, 1, 0})
    {
        AddRow(renderer, count);
        renderer.CommitLines();
    }
    AddRow(renderer, 4);
    renderer.CommitTriangles();
    EXPECT_THAT(renderer.GetLists().lines, ElementsAre(0, 1, 2, 3));
    EXPECT_EQ(renderer.GetLists().planes.size(), 3u);
}

TEST(GeometryLists, PersistentTubesSurviveResetsWithTheirVertices)
{
    GeometryRenderer renderer;
    AddRow(renderer, 3);
    renderer.CommitTube();
    renderer.MarkPersistent();
    for (int frame = 0; frame < 2; ++frame)
    {
        // Each reset removes the sphere of the frame before, so after two frames there is still
        // just one, at index 3 behind the tube's three vertices.
        renderer.Reset(true);
        AddRow(renderer, 1);
        renderer.CommitSpheres();
    }
    EXPECT_THAT(renderer.GetLists().spheres, ElementsAre(0, 1, 2, 3));
    EXPECT_THAT(renderer.GetLists().swcCylinders, ElementsAre(0, 1, 1, 2));

    // A full reset also forgets the persistent mark, so the partial reset after it finds nothing
    // to keep.
    renderer.Reset(false);
    renderer.Reset(true);
    EXPECT_TRUE(renderer.GetLists().vertices.empty() && renderer.GetLists().spheres.empty());
}

// A worker fills the back renderer with a large persistent part while the front takes a frame's additions; once they
// have swapped, the new front takes as much again without moving what the worker filled.
TEST(GeometryLists, RoomMadeForAFramesAdditionsKeepsThemInPlace)
{
    const auto fill = [](GeometryRenderer& renderer) {
        AddRow(renderer, 1024);
        renderer.CommitTube();
        renderer.MarkPersistent();
    };
    const auto addFrame = [](GeometryRenderer& renderer) {
        AddRow(renderer, 300);
        renderer.CommitPoints();
    };

    GeometryRenderer front, back;
    fill(front);
    addFrame(front);
    const GeometryRenderer::ListSizes additions = front.GetAdditions();
    // Only what came after the mark is counted: 300 vertices and 300 points, without the 1024 of
    // the tube.
    EXPECT_THAT(additions, ElementsAre(300, 0, 300, 0, 0, 0, 0, 0, 0, 0, 0));

    fill(back);
    // Must follow the fill, so that the room is added to what is already there: 1024 + 300
    // vertices. The pointers are taken after it, as reserving may itself move the data.
    back.Reserve(additions);
    const GeometryRenderer::Lists& lists = back.GetLists();
    const auto* vertices = lists.vertices.data();
    const auto* points = lists.points.data();
    addFrame(back);
    EXPECT_EQ(lists.vertices.data(), vertices);
    EXPECT_EQ(lists.points.data(), points);
    EXPECT_EQ(lists.vertices.size(), 1324u);
    EXPECT_EQ(lists.spheres.size(), 1024u);
}

TEST(GeometryLists, DashesAreCutAtTheEndAndRecordedBeforeTheirCommit)
{
    struct Recorder : ILineRecorder
    {
        void RecordLines() override
        {
            // These vertices count as uncommitted only until the commit, so DrawLine has to call
            // the recorder first or it would find none.
            for (const GeometryRenderer::Vertex& vertex : renderer.GetUncommittedVertices())
                positions.push_back(vertex.position.x);
        }
        GeometryRenderer renderer;
        std::vector<float> positions;
    } recorder;

    recorder.renderer.DrawLine(&recorder, {0, 0, 0}, {1.2f, 0, 0}, 0.5f, 1, k_orange);
    // Dashes and gaps are both 0.5 long: one dash from 0 to 0.5, the next from 1.0, cut at the
    // line's end at 1.2 instead of reaching 1.5.
    EXPECT_THAT(recorder.positions, testing::Pointwise(testing::FloatEq(), {0.0f, 0.5f, 1.0f, 1.2f}));

    // No dash length, one too small to step by and one longer than an edge all give whole edges:
    // 12 of them with two indices each.
    for (const float dash : {0.0f, 1e-30f, 5.0f})
    {
        recorder.renderer.Reset(false);
        recorder.renderer.DrawBox(nullptr, {0, 0, 0}, {1, 1, 1}, glm::mat4(1), dash, 1, k_orange);
        EXPECT_EQ(recorder.renderer.GetLists().lines.size(), 24u) << dash;
    }
}

// One row of the table: the vertices around a position, their size and the commit that turns them
// into a shape. Empty offsets mean that the shape is made by AddBox.
struct Primitive
{
    const char* name;
    std::vector<glm::vec3> offsets;
    float size;
    std::function<void(GeometryRenderer&)> commit;
    // True for the shapes that tracings are made of; the others ignore the cut planes.
    bool obeysCutPlanes = false;
};

const std::vector<glm::vec3> k_one = {{0, 0, 0}};
// The two ends are opposite each other, so the line passes through the given position and covers
// the centre pixel. Its slant decides which pixels the cut test can read.
const std::vector<glm::vec3> k_two = {{-0.3f, 0.1f, -0.2f}, {0.3f, -0.1f, 0.2f}};
const std::vector<glm::vec3> k_three = {{-0.3f, 0, -0.3f}, {0.3f, 0, -0.3f}, {-0.3f, 0, 0.3f}};

const Primitive k_primitives[] = {
    {"Point", k_one, 0.15f, &GeometryRenderer::CommitPoints},
    {"Line", k_two, 0.05f, &GeometryRenderer::CommitLines},
    {"Cylinder", k_two, 0.1f, &GeometryRenderer::CommitCylinders},
    {"Sphere", k_one, 0.3f, &GeometryRenderer::CommitSpheres, true},
    {"TracingCylinder", k_two, 0.1f, &GeometryRenderer::CommitSWCCylinders, true},
    {"Tube", k_two, 0.1f, &GeometryRenderer::CommitTube, true},
    {"Billboard", k_one, 0.01f, &GeometryRenderer::CommitBillboards},
    {"Plane", k_three, 0, &GeometryRenderer::CommitTriangles},
    {"LitPlane", k_three, 0, &GeometryRenderer::CommitLitTriangles},
    {"AlphaPlane", k_three, 0, [](GeometryRenderer& renderer) { renderer.CommitAlphaTriangles(false); }},
    {"Box", {}, 0.22f, &GeometryRenderer::CommitBoxes},
};

class Geometry : public GLTest
{
protected:
    Geometry()
    {
        m_renderer.CreatePrograms();
        const glm::u8vec4 texels[] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 255, 0, 255}, {255, 255, 0, 255}};
        m_texture->Bind(0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        // Without blending between texels the picture shows pure red or pure yellow, which the
        // texture test compares exactly enough to tell the rows apart.
        ZR::SetTextureSampling(GL_TEXTURE_2D, GL_NEAREST);
        m_renderer.SetTexture(m_texture, {60, 40}, {30, 20});
    }

    void Add(const Primitive& primitive, const glm::vec3& at)
    {
        for (const glm::vec3& offset : primitive.offsets)
            m_renderer.AddVertex(at + offset, primitive.size, k_orange);
        if (primitive.offsets.empty())
        {
            const glm::mat4 pose = glm::rotate(glm::translate(glm::mat4(1), at), 0.7f, glm::vec3(1, 0, 1));
            m_renderer.AddBox(glm::scale(pose, glm::vec3(primitive.size)), k_orange);
        }
        primitive.commit(m_renderer);
    }

    // The corners are scaled to 6 units either way, so the wall fills the view. The camera looks
    // along +y: a wall at y = 1 is behind the primitives, one at -1 in front.
    void AddBlueWall(float y)
    {
        for (const glm::vec3& corner : k_three)
            m_renderer.AddVertex(corner * 20.0f + glm::vec3(0, y, 0), 0, {0, 0, 255, 255});
        m_renderer.CommitLitTriangles();
    }

    Picture Render(glm::ivec2 size = {128, 128}, float distance = 2, const glm::mat4& model = glm::mat4(1))
    {
        BeginPicture(size, {0, 0, 0, 1}, true);
        m_renderer.Draw(MakeCamera({0, -distance, 0}, {0, 0, 0}, 40), model);
        // Drops persistent geometry too, so a test has to add its shapes again for each picture.
        m_renderer.Reset(false);
        return ReadPicture();
    }

    // Accepts the orange of the shapes and the red and yellow of the texture, but neither the blue
    // wall nor the black background.
    static bool IsWarm(glm::ivec4 pixel) { return pixel.r > 100 && pixel.r > pixel.b; }

    GeometryRenderer m_renderer{10};
    ZR::TexturePtr m_texture = ZR::Texture::Create();
};

TEST_F(Geometry, EveryPrimitiveShowsHidesBehindOthersAndIsCutIfItIsATracing)
{
    for (const Primitive& primitive : k_primitives)
    {
        SCOPED_TRACE(primitive.name);
        // Cut planes outlast a reset. The one set for the previous primitive would remove this
        // one, which is placed at the origin.
        m_renderer.ClearCutPlanes();
        Add(primitive, {0, 0, 0});
        AddBlueWall(1);
        const Picture inFront = Render();
        EXPECT_TRUE(IsWarm(inFront.Center()));

        Add(primitive, {0, 0, 0});
        AddBlueWall(-1);
        EXPECT_EQ(Render().Count(IsWarm), 0);

        // The plane is in model space, and so moves with the model.
        m_renderer.SetCutPlanes({{1, 0, 0, -5}}, 1);
        Add(primitive, {5, 0, 0});
        const Picture cut = Render({128, 128}, 2, glm::translate(glm::mat4(1), -5.0f * k_right));
        EXPECT_EQ(IsWarm(cut.At(58, 68)), !primitive.obeysCutPlanes);
        EXPECT_TRUE(IsWarm(cut.At(70, 60)));
    }

    m_renderer.ClearCutPlanes();
    for (int index = 0; const Primitive& primitive : k_primitives)
    {
        // Four to a row, with the row from integer division. The eleven primitives leave the last
        // place free, which the dashed box takes.
        Add(primitive, (index % 4 - 1.5f) * k_right + (1.0f - index / 4) * k_up);
        ++index;
    }
    m_renderer.DrawBox(nullptr, {1.2f, -0.3f, -1.3f}, {1.8f, 0.3f, -0.7f}, glm::mat4(1), 0.07f, 0.008f, k_orange);
    Render({800, 600}, 4.8f).Save("primitives");
}

TEST_F(Geometry, ASphereHasItsRadiusInViewUnitsWhateverTheModelScale)
{
    m_renderer.AddVertex({0, 0, 0}, 0.3f, k_orange);
    m_renderer.CommitSpheres();
    // The outline is where the view rays touch the sphere, at an angle of asin(0.3 / 2), which is
    // a little wider than 0.3 / 2 suggests. With a half view angle of 20 degrees the radius is
    // about 26.7 pixels and the area about 2236.
    const float radius = 64 * std::tan(std::asin(0.3f / 2)) / std::tan(glm::radians(20.0f));
    const Picture picture = Render({128, 128}, 2, glm::scale(glm::mat4(1), glm::vec3(0.001f)));
    EXPECT_NEAR(picture.CountLit(), glm::pi<float>() * radius * radius, 40);
}

TEST_F(Geometry, TexturesHaveTheirFirstRowAtTheBottomOfABillboardAndAlongAPlanesFirstSide)
{
    // The billboard and the plain plane in the table; moving rows there changes these indices. The
    // first texture row is red, so red must appear low in the picture and yellow high.
    for (const int index : {6, 7})
    {
        Add(k_primitives[index], {0, 0, 0});
        const Picture picture = Render();
        EXPECT_TRUE(IsNear(picture.At(64, 74), {255, 0, 0, 255}));
        EXPECT_TRUE(IsNear(picture.At(80, 54), {255, 255, 0, 255}));
    }
}

TEST_F(Geometry, AnAlphaPlaneCanIgnoreDepth)
{
    // The wall is nearer to the camera than the plane, so orange can only show if the depth test
    // is skipped.
    AddBlueWall(-1);
    Add({"", k_three, 0, [](GeometryRenderer& renderer) { renderer.CommitAlphaTriangles(true); }}, {0, 0, 0});
    EXPECT_TRUE(IsWarm(Render().Center()));
}

// A worker's fill is marked persistent, and the frames until its next fill keep it while dropping their own additions.
TEST_F(Geometry, WhatIsMarkedPersistentDrawsUntilAResetThatDropsIt)
{
    constexpr glm::vec3 k_transient = 0.5f * k_right;
    // Half a unit at distance 2 is 64 * 0.5 / (2 * tan 20°) = 44 pixels, and 64 + 44 = 108. The
    // persistent shape ends well before that.
    constexpr glm::ivec2 k_transientPixel{108, 64};
    for (const Primitive& primitive : k_primitives)
    {
        SCOPED_TRACE(primitive.name);
        Add(primitive, {0, 0, 0});
        m_renderer.MarkPersistent();
        for (int frame = 0; frame < 2; ++frame)
        {
            Add(primitive, k_transient);
            m_renderer.Reset(true);
        }
        const Picture kept = Render();
        EXPECT_TRUE(IsWarm(kept.Center()));
        EXPECT_FALSE(IsWarm(kept.At(k_transientPixel.x, k_transientPixel.y)));
        // Render has already reset the lists completely after the picture before, so the
        // persistent shape must be gone as well.
        EXPECT_EQ(Render().Count(IsWarm), 0) << "after a reset that keeps nothing";
    }

    for (int index = 0; const Primitive& primitive : k_primitives)
    {
        Add(primitive, (index % 4 - 1.5f) * k_right + (1.0f - index / 4) * k_up);
        ++index;
    }
    m_renderer.MarkPersistent();
    // Added after the mark, so the reset drops it and the saved picture shows the primitives
    // without the dashed box.
    m_renderer.DrawBox(nullptr, {1.2f, -0.3f, -1.3f}, {1.8f, 0.3f, -0.7f}, glm::mat4(1), 0.07f, 0.008f, k_orange);
    m_renderer.Reset(true);
    Render({800, 600}, 4.8f).Save("persistent-primitives");
}
} // namespace
