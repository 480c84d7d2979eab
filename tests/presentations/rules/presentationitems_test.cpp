/*
 * Pins down how a presentation's running order maps to positions, item counts, kinds and elapsed
 * seconds. MakePresentation builds the small in-memory presentations for the last two tests, while
 * the first passes bare orders to MoveTo. No state is shared between the tests, so they can run in
 * any order.
 */
#include "presentations/rules/presentationitems.h"

#include <gtest/gtest.h>

namespace
{
using Kind = PresentationFile::PresentationItemType;
constexpr Kind N = PresentationFile::NARRATION;
constexpr Kind L = PresentationFile::LEARNING_MODULE;

// Names the narrations n0, n1 and so on, and adds no learning modules. Nothing matches `order`
// against `durations`, so a test can make the two disagree on purpose.
PresentationFile MakePresentation(uint16_t version, std::vector<Kind> order, std::vector<int> durations)
{
    PresentationFile presentation;
    presentation.header.formatVersion = version;
    presentation.presentationOrder = std::move(order);
    for (size_t i = 0; i < durations.size(); ++i)
        presentation.narrations.push_back({"n" + std::to_string(i), durations[i]});
    return presentation;
}

TEST(PresentationItems, MovingCountsTheEntriesOfEachKindBefore)
{
    // Index 3 has N, L, N before it, hence two narrations and one module. Index 5, one past the
    // end, gives all zeros just as -1 does.
    const std::vector<Kind> order = {N, L, N, L, N};
    const std::tuple<int, int, int, int> cases[] = {
        // index, presentation, narration, learning module
        {0, 0, 0, 0}, {3, 3, 2, 1}, {4, 4, 2, 2}, {5, 0, 0, 0}, {-1, 0, 0, 0},
    };
    for (const auto& [index, presentationIndex, narrationIndex, moduleIndex] : cases)
    {
        const PresentationItems::Position position = PresentationItems::MoveTo(order, index);
        EXPECT_EQ(position.presentationIndex, presentationIndex) << index;
        EXPECT_EQ(position.narrationIndex, narrationIndex) << index;
        EXPECT_EQ(position.learningModuleIndex, moduleIndex) << index;
    }
    // A kind that is neither of the two moves neither count.
    const PresentationItems::Position past = PresentationItems::MoveTo({N, Kind(7), L}, 2);
    EXPECT_EQ(past.narrationIndex, 1);
    EXPECT_EQ(past.learningModuleIndex, 0);
}

TEST(PresentationItems, OnlyFormatThreeAndLaterFollowTheirOrder)
{
    // Three items come from the three narrations; the two-entry order is ignored.
    const PresentationFile old = MakePresentation(2, {L, L}, {1, 2, 3});
    EXPECT_EQ(PresentationItems::CountItems(old), 3u);
    EXPECT_EQ(PresentationItems::CurrentKind(old, {1, 1, 0}), N);

    const PresentationFile ordered = MakePresentation(3, {L, Kind(7)}, {});
    EXPECT_EQ(PresentationItems::CountItems(ordered), 2u);
    EXPECT_EQ(PresentationItems::CurrentKind(ordered, {0, 0, 0}), L);
    EXPECT_EQ(PresentationItems::CurrentKind(ordered, {1, 0, 1}), 7);
    // Index 2 is past the two entries, and only what the answer must not be is fixed.
    EXPECT_NE(PresentationItems::CurrentKind(ordered, {2, 0, 1}), N);
    EXPECT_NE(PresentationItems::CurrentKind(ordered, {2, 0, 1}), L);

    // The order may name more items than the lists hold.
    EXPECT_EQ(PresentationItems::CurrentLearningModule(ordered, {0, 0, 0}), nullptr);
    EXPECT_EQ(PresentationItems::CurrentNarration(ordered, {0, 0, 0}), nullptr);
}

TEST(PresentationItems, DurationsAddUpTheNarrationsBefore)
{
    // The L adds no seconds: n2 starts at 10 + 20 = 30. An unknown name gives 0, the same as the
    // first narration.
    const PresentationFile presentation = MakePresentation(3, {N, L, N, N}, {10, 20, 30});
    EXPECT_EQ(PresentationItems::TotalDurationSeconds(presentation.narrations), 60u);
    EXPECT_EQ(PresentationItems::SecondsBefore(presentation.narrations, "n0"), 0);
    EXPECT_EQ(PresentationItems::SecondsBefore(presentation.narrations, "n1"), 10);
    EXPECT_EQ(PresentationItems::SecondsBefore(presentation.narrations, "n2"), 30);
    EXPECT_EQ(PresentationItems::SecondsBefore(presentation.narrations, "unknown"), 0);
}
} // namespace
