/*
 * Checks that a C# program can play a movie stored in a project. WriteMovie records two key frames
 * that move the volume sideways and closes the project; the host program then runs under Mono as a
 * process of its own and writes an early and a late picture. The test reads both and compares
 * where the bright pixels lie.
 */
#include "foundation/voxels/imagefiles/imagecodecs.h"
#include "keyframes/keyframemanager.h"
#include "keyframes/worldstatetrack.h"
#include "statesync/worldstate.h"
#include "support/application/volumetest.h"
#include "support/data/childprocess.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>

#include <glm/gtx/component_wise.hpp>

namespace
{
/// The mean column of the picture's bright pixels, which show the volume's ball; -1 when there are none.
float BrightColumn(const Picture& picture)
{
    constexpr int k_bright = 100;
    double sum = 0;
    int count = 0;
    // Only the three colour components are compared, since an opaque alpha of 255 would make every
    // pixel bright.
    for (int y = 0; y < picture.size.y; ++y)
        for (int x = 0; x < picture.size.x; ++x)
            if (glm::compMax(glm::ivec3(picture.At(x, y))) > k_bright)
                sum += x, ++count;
    return count ? float(sum / count) : -1.f;
}

Picture ReadPicture(const fs::path& file)
{
    const std::string png = ZR::ReadWholeFile(file).value_or("");
    return ToPicture(DecodePNG({reinterpret_cast<const uint8_t*>(png.data()), png.size()}));
}

class CSharpKeyFrameHost : public VolumeTest
{
protected:
    /// A movie that carries the volume from the viewer's left at 0 ms to their right at 2000 ms, stored through the
    /// key frame track and left in the closed project.
    fs::path WriteMovie()
    {
        Open();
        // Anything else that is bright in the picture would pull the mean column away from the
        // ball.
        HideSurroundings();
        Step(2);
        StateSync::WorldValues& live = GetCore().GetWorldState()->Values();
        // A copy, as live refers to the state that the loop changes. Both frames start from it, so
        // the positions are -0.3 and 0.3 and do not add up.
        const glm::mat4 placed = live.projectTransformation;
        WorldStateTrack& movie = GetCore().GetKeyFrameManager()->GetWorldStateTrack();
        for (const auto& [start, x] : {std::pair{0, -0.3f}, {2000, 0.3f}})
        {
            // Multiplying from the left shifts the volume after it has been placed, so its own
            // rotation and scale do not alter the direction or distance. The state must be set
            // before the key frame is added.
            live.projectTransformation = glm::translate(glm::mat4(1), {x, 0, 0}) * placed;
            movie.AddWorldStateKeyFrame(start, 0, true);
        }
        // Fetched while the volume is still open, since the project is closed on the next line.
        const fs::path file = Volume().GetPathToProjectFile();
        GetCore().CloseProjects();
        return fs::absolute(file);
    }
};

TEST_F(CSharpKeyFrameHost, PlaysAProjectsStoredMovieReadingTheAdvancingTime)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "Mono cannot load an instrumented library";
#endif
    const fs::path project = WriteMovie();
    const fs::path early = fs::absolute("early.png"), late = fs::absolute("late.png");
    const ProcessOutput host =
        RunAndCollect({"mono", KEYFRAME_MOVIE_HOST, project.string(), early.string(), late.string()});
    ASSERT_EQ(host.exitCode, 0) << host.output;
    EXPECT_THAT(host.output, testing::EndsWith("movie checks: 0\n"));
    std::cout << host.output.substr(0, host.output.find('\n')) << '\n';

    const Picture first = ReadPicture(early), second = ReadPicture(late);
    // Saved before the positions are checked, so that a failed run leaves both pictures to look
    // at.
    first.Save("csharp-movie-early");
    second.Save("csharp-movie-late");
    const float from = BrightColumn(first), to = BrightColumn(second);
    // BrightColumn gives -1 for a picture without the ball, which fails here. A late picture
    // without it fails the next check, as the difference turns negative.
    EXPECT_GT(from, 0.f) << "the volume is not in the early picture";
    EXPECT_GT(to - from, 20.f) << "the volume moved from column " << from << " to " << to;
}
} // namespace
