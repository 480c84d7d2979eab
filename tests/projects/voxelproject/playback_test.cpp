/*
 * Checks the logic that decides which time frame is shown, with three frames and made-up times.
 * Along one path Advance takes the elapsed seconds and returns a direction when a step is due,
 * GetNeighbour turns it into a frame and Show makes that current. Along the other, MovePosition
 * shifts a position on a timeline, TakeFrameAtPosition derives the frame, and Show follows again.
 */
#include "projects/voxelproject/playback.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace
{
constexpr int k_frames = 3;
/// Longer than a step at the default 15 frames per second.
constexpr float k_step = 0.07f;

Playback Playing()
{
    Playback playback;
    playback.Show(0, k_frames);
    playback.SetPlaying(true);
    return playback;
}

std::vector<int> Play(Playback& playback, int updates, float seconds, bool areBlocksMissing = false)
{
    std::vector<int> shown;
    for (int i = 0; i < updates; ++i)
    {
        // Advance returns nothing while no step is due, and the frame is then recorded unchanged,
        // so the result has one entry per update.
        if (const auto step = playback.Advance(seconds, areBlocksMissing, k_frames))
            playback.Show(playback.GetNeighbour(*step, k_frames), k_frames);
        shown.push_back(playback.GetFrame());
    }
    return shown;
}
} // namespace

TEST(Playback, LoopsOrRunsBackAndForth)
{
    Playback playback = Playing();
    EXPECT_THAT(Play(playback, 6, k_step), ElementsAre(1, 2, 0, 1, 2, 0));
    EXPECT_EQ(playback.GetNeighbour(Playback::Backward, k_frames), 2);

    playback.ToggleLoop();
    // Without looping there is nothing before frame 0, so the neighbour is frame 0 itself.
    EXPECT_EQ(playback.GetNeighbour(Playback::Backward, k_frames), 0);
    EXPECT_THAT(Play(playback, 6, k_step), ElementsAre(1, 2, 1, 0, 1, 2));
}

TEST(Playback, StepsAtItsRate)
{
    Playback playback = Playing();
    playback.SetRateIndex(1);
    // Steps fall on the third and sixth updates, so a frame lasts more than 0.8 and at most 1.2
    // seconds at this rate.
    EXPECT_THAT(Play(playback, 6, 0.4f), ElementsAre(0, 0, 1, 1, 1, 2));

    // An index past either end comes around at the other.
    for (const auto& [index, rate] : {std::pair{-1, 60.0f}, {9, 0.5f}, {-1000, 60.0f}})
    {
        playback.SetRateIndex(index);
        EXPECT_EQ(playback.GetRate(), rate);
    }
}

TEST(Playback, WaitsForTheBlocksOfAFrame)
{
    Playback playback = Playing();
    // Each update is long enough for a step, so only the missing blocks hold the frame.
    EXPECT_THAT(Play(playback, 2, k_step, true), ElementsAre(0, 0));
    EXPECT_TRUE(playback.IsStalling());

    EXPECT_THAT(Play(playback, 1, k_step), ElementsAre(1));
    // The flag outlasts the first step after the wait and clears with the second.
    EXPECT_TRUE(playback.IsStalling());
    EXPECT_THAT(Play(playback, 1, k_step), ElementsAre(2));
    EXPECT_FALSE(playback.IsStalling());
}

TEST(Playback, ThePositionRunsOnPastTheLastFrameUntilTheMovieEnds)
{
    // Three steps forward from frame 0 of three, looping or not, with the timeline before or past the movie's end.
    struct Case
    {
        bool looping, pastMovieEnd;
        std::vector<int> frames;
        float position;
    };
    // Looping before the movie's end, the position runs on to 3 while the frame is 3 modulo 3 = 0;
    // past the end the position returns to 0 as well. Without looping both stop at 2.
    const Case cases[] = {{true, false, {1, 2, 0}, 3}, {true, true, {1, 2, 0}, 0}, {false, true, {1, 2, 2}, 2}};
    for (const Case& c : cases)
    {
        Playback playback;
        playback.Show(0, k_frames);
        if (!c.looping)
            playback.ToggleLoop();
        std::vector<int> frames;
        for (int step = 0; step < 3; ++step)
        {
            playback.MovePosition(Playback::Forward);
            playback.Show(playback.TakeFrameAtPosition(k_frames, c.pastMovieEnd), k_frames);
            frames.push_back(playback.GetFrame());
        }
        EXPECT_EQ(frames, c.frames) << c.looping << c.pastMovieEnd;
        EXPECT_EQ(playback.GetPosition(), c.position) << c.looping << c.pastMovieEnd;
    }
}

TEST(Playback, AStepBackFromTheFirstFrameWithoutLoopingTakesTwoStepsToUndo)
{
    Playback playback;
    playback.Show(0, k_frames);
    playback.ToggleLoop();
    // The position goes to -1 while the frame stays 0, so the first step forward only brings the
    // position back to 0.
    playback.MovePosition(Playback::Backward);
    playback.Show(playback.TakeFrameAtPosition(k_frames, false), k_frames);
    EXPECT_EQ(playback.GetFrame(), 0);
    EXPECT_EQ(playback.GetPosition(), -1) << "showing the frame already shown keeps the position";

    playback.MovePosition(Playback::Forward);
    playback.Show(playback.TakeFrameAtPosition(k_frames, false), k_frames);
    EXPECT_EQ(playback.GetFrame(), 0);
    playback.MovePosition(Playback::Forward);
    playback.Show(playback.TakeFrameAtPosition(k_frames, false), k_frames);
    EXPECT_EQ(playback.GetFrame(), 1);

    // A frame chosen directly, a whole frame away, moves the position to it.
    playback.Show(2, k_frames);
    EXPECT_EQ(playback.GetPosition(), 2);
}
