/*
 * Runs HoldsAskedTools over a table of one or two asked tools and the tools in the right and left
 * hand.
 */
#include "foundation/learningmodules/toolmatch.h"

#include <gtest/gtest.h>

namespace
{
TEST(ToolMatch, EitherHandAndEitherAssignmentOfTwoTools)
{
    struct Case
    {
        const char *first, *second, *right, *left;
        bool holds;
    };
    // An empty second name asks for one tool, which either hand may hold. With two names both must
    // be present, so transformTool in both hands does not make up for labelTool. The last row
    // shows that case matters.
    const Case cases[] = {
        {"transformTool", "", "transformTool", "", true},
        {"transformTool", "", "", "transformTool", true},
        {"transformTool", "", "countingTool", "labelTool", false},
        {"transformTool", "labelTool", "transformTool", "labelTool", true},
        {"transformTool", "labelTool", "labelTool", "transformTool", true},
        {"transformTool", "labelTool", "transformTool", "", false},
        {"transformTool", "labelTool", "transformTool", "transformTool", false},
        {"transformTool", "", "TransformTool", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HoldsAskedTools(c.first, c.second, c.right, c.left), c.holds)
            << c.first << "/" << c.second << " in " << c.right << "/" << c.left;
}
} // namespace
