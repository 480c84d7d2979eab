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
    EXPECT_EQ(playback.GetNeighbour(Playback::Backward, k_frames), 0);
    EXPECT_THAT(Play(playback, 6, k_step), ElementsAre(1, 2, 1, 0, 1, 2));
}

TEST(Playback, StepsAtItsRate)
{
    Playback playback = Playing();
    playback.SetRateIndex(1);
    EXPECT_THAT(Play(playback, 6, 0.4f), ElementsAre(0, 0, 1, 1, 1, 2));

    for (const auto& [index, rate] : {std::pair{-1, 60.0f}, {9, 0.5f}, {-1000, 60.0f}})
    {
        playback.SetRateIndex(index);
        EXPECT_EQ(playback.GetRate(), rate);
    }
}

TEST(Playback, WaitsForTheBlocksOfAFrame)
{
    Playback playback = Playing();
    EXPECT_THAT(Play(playback, 2, k_step, true), ElementsAre(0, 0));
    EXPECT_TRUE(playback.IsStalling());

    EXPECT_THAT(Play(playback, 1, k_step), ElementsAre(1));
    EXPECT_TRUE(playback.IsStalling());
    EXPECT_THAT(Play(playback, 1, k_step), ElementsAre(2));
    EXPECT_FALSE(playback.IsStalling());
}
