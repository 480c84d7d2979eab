/*
 * Checks that a finished fill stays in view while the next one is still being made on another
 * thread. The buffer hands its back renderer to the fill function, and BeginFrame brings the
 * result to the front once it is done. The test holds the second fill on a promise, so the front
 * has to keep the first fill through several frames while dropping what each frame added itself.
 */
#include "projects/geometrydoublebuffer.h"

#include "support/graphics/gltest.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>

#include <chrono>
#include <future>
#include <thread>

namespace
{
constexpr glm::ivec4 k_green(40, 220, 60, 255);

bool IsGreen(glm::ivec4 pixel) { return pixel.g > 100 && pixel.g > pixel.r && pixel.g > pixel.b; }

/// A fill as large ones commit theirs: a point, a line and a box, none of them a tracing.
void FillWithPointLineAndBox(GeometryRenderer& renderer)
{
    renderer.AddVertex({0, 0, 0}, 0.2f, k_green);
    renderer.CommitPoints();
    renderer.AddVertex({-0.5f, 0, 0.5f}, 0.05f, k_green);
    renderer.AddVertex({0.5f, 0, 0.5f}, 0.05f, k_green);
    renderer.CommitLines();
    // The translation is applied before the scale, so the box's origin lands at z = -5 * 0.1 =
    // -0.5, below the point, as the line lies above it.
    renderer.AddBox(glm::translate(glm::scale(glm::mat4(1), glm::vec3(0.1f)), glm::vec3(0, 0, -5)), k_green);
    renderer.CommitBoxes();
}

class GeometryFills : public GLTest
{
protected:
    Picture Draw(GeometryRenderer& renderer)
    {
        BeginPicture({128, 128}, {0, 0, 0, 1}, true);
        renderer.Draw(MakeCamera({0, -2, 0}, {0, 0, 0}, 60), glm::mat4(1));
        return ReadPicture();
    }
};

TEST_F(GeometryFills, AFillDrawsInEveryFrameUntilTheNextIsDone)
{
    // Declared before the buffers and so destroyed after them, as the fill function refers to
    // these locals.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> fills = 0; // The second waits for the end of the test.
    GeometryDoubleBuffer buffers([&](GeometryRenderer* renderer) {
        // The old count is compared: the first fill sees 0 and runs through, later ones wait.
        if (fills++ > 0)
            released.wait();
        FillWithPointLineAndBox(*renderer);
    });

    // The first frame hands the back renderer to the first fill; a later one swaps it to the front.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (buffers.GetFront()->GetLists().points.empty() && std::chrono::steady_clock::now() < deadline)
    {
        buffers.BeginFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A copy, because the frames below go on changing the renderer's own lists.
    const GeometryRenderer::Lists filled = buffers.GetFront()->GetLists();
    // The list holds indices of vertices, and the point's was the first added.
    EXPECT_THAT(filled.points, testing::ElementsAre(0)) << "the first fill reached the front";

    for (int frame = 0; frame < 3; ++frame)
    {
        buffers.BeginFrame();
        buffers.GetFront()->AddVertex({0.8f, 0, 0}, 0.1f, k_green);
        buffers.GetFront()->CommitPoints();
    }
    buffers.BeginFrame();
    const GeometryRenderer::Lists& lists = buffers.GetFront()->GetLists();
    EXPECT_EQ(lists.points, filled.points) << "the fill's point, without the frames' own";
    EXPECT_EQ(lists.lines, filled.lines);
    EXPECT_EQ(lists.boxIndices, filled.boxIndices);
    EXPECT_EQ(lists.boxes.size(), 1u);
    // The camera looks from y = -2 at the origin, where the fill's point lies.
    const Picture picture = Draw(*buffers.GetFront());
    EXPECT_TRUE(IsGreen(picture.Center()));

    release.set_value();
    picture.Save("geometry-fill-between-swaps");
}
} // namespace
