/*
 * Checks that the crosshair draws red at its position once it is visible and not before. The
 * volume is empty and the surroundings are hidden, so the red pixels counted around a projected
 * point are the crosshair's own.
 */
#include "projects/voxelproject/crosshair.h"
#include "support/application/volumetest.h"

namespace
{
bool IsRed(glm::ivec4 pixel) { return pixel.r > 40 && pixel.r > 3 * pixel.g && pixel.r > 3 * pixel.b; }

class CrosshairTest : public VolumeTest
{
protected:
    CrosshairTest() { HideSurroundings(); }

    /// The red pixels within a few of where the picture shows that local point.
    int RedNear(const Picture& picture, glm::vec3 local)
    {
        const glm::ivec2 centre = PixelOf(local, picture);
        // The square is 13 pixels wide, so up to 169 can count.
        int red = 0;
        for (int y = centre.y - 6; y <= centre.y + 6; ++y)
            for (int x = centre.x - 6; x <= centre.x + 6; ++x)
                red += IsRed(picture.At(x, y));
        return red;
    }
};
} // namespace

TEST_F(CrosshairTest, MarksItsPointOnlyWhileVisible)
{
    VoxelProject& volume = Open(TestVolume{.voxels = [](glm::ivec3, int) { return glm::vec4(0); }});
    Crosshair& crosshair = *volume.GetCrosshair();
    const glm::vec3 point{-8, 0, 6};
    crosshair.SetPosition(point);
    EXPECT_EQ(RedNear(RenderComplete(), point), 0);

    crosshair.SetVisible(true);
    Picture picture = RenderComplete();
    picture.Save("crosshair");
    EXPECT_GT(RedNear(picture, point), 10);
    // The point mirrored through the centre would be red if the signs of the axes were lost.
    EXPECT_EQ(RedNear(picture, -point), 0);
}
