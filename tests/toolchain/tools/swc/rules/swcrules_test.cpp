/*
 * Checks the rules for settings text and numbers that need no running program. A setting is parsed
 * into an ordered list of id and name pairs, where bad entries are skipped and repeated ids kept,
 * and the lookups by index and by id run on that list. The snapping of a Sholl radius is plain
 * arithmetic beside it.
 */
#include "foundation/swcmanager/skeleton/swctypes.h"
#include "toolchain/tools/swc/rules/swcrules.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::Pair;

TEST(SWCRules, NodeTypesPassOverEntriesWithoutALeadingNumber)
{
    struct Case
    {
        const char* setting;
        std::vector<int> ids;
        int first;
    };
    // In the last row the blank before 5 is allowed, 99999999999 is dropped as too large for an
    // int, and the final 5 is dropped for want of a colon.
    const Case cases[] = {
        {"0:Undefined;1:Soma;2:Axon", {0, 1, 2}, 0},
        {"x:Soma", {}, 0},
        {"3:", {3}, 3},
        {";;", {}, 0},
        {"x:Soma;4:Apical; 5:Fork;99999999999:Huge;5", {4, 5}, 4},
    };
    for (const Case& c : cases)
    {
        const SWCRules::NodeTypes types = SWCTypes::Parse(c.setting);
        std::vector<int> ids;
        for (const auto& [id, name] : types)
            ids.push_back(id);
        EXPECT_EQ(ids, c.ids) << c.setting;
        EXPECT_EQ(SWCRules::FirstNodeType(types), c.first) << c.setting;
    }
    EXPECT_THAT(SWCTypes::Parse("1:Soma;2:Axon"), ElementsAre(Pair(1, "Soma"), Pair(2, "Axon")));
}

TEST(SWCRules, NodeTypesAreFoundByIndexAndById)
{
    const SWCRules::NodeTypes types = SWCTypes::Parse("1:Soma;3:Dendrite;3:Again");
    EXPECT_EQ(SWCRules::NodeTypeAt(types, 1)->second, "Dendrite");
    EXPECT_EQ(SWCRules::NodeTypeAt(types, 3), nullptr);
    EXPECT_EQ(SWCRules::NodeTypeAt(types, -1), nullptr);
    EXPECT_EQ(SWCRules::IndexOfNodeType(types, 3), 2) << "the last of that id";
    EXPECT_EQ(SWCRules::IndexOfNodeType(types, 7), 0);
}

TEST(SWCRules, TheShollRadiusSnapsToTheNearestMultipleOfTheInterval)
{
    struct Case
    {
        float distance;
        int interval, radius;
    };
    // Halves go up, as 2.5 intervals give 30, and an interval of zero or less rounds to whole
    // units, so 7.6 gives 8.
    const Case cases[] = {{24.9f, 10, 20}, {25.0f, 10, 30}, {4.9f, 10, 0}, {7.4f, 3, 6}, {7.6f, 0, 8}, {7.6f, -5, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(SWCRules::SnapShollRadius(c.distance, c.interval), c.radius) << c.distance << ' ' << c.interval;
}
