/*
 * Checks which of two volumes a grab takes hold of, given their flags, the lock and what lies at
 * the tip. A table lists the situations with the expected choice, and one test runs
 * ChooseGrabTargets over its rows. The callback passed in stands for probing the meshes at the
 * tip, and it records its calls so that needless probing fails the test too.
 */
#include "toolchain/tools/transformation/rules/grabtargets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Project = GrabSituation::Project;

constexpr Project k_closed{};
constexpr Project k_whole{.isOpen = true};
constexpr Project k_wholeAtTip{.isOpen = true, .isTipInBox = true};
constexpr Project k_surfaces{.isOpen = true, .isSurfacesOnly = true};
constexpr Project k_surfacesSelected{.isOpen = true, .isSurfacesOnly = true, .hasSelectedMesh = true};

// The last character stands for the loaded volume and the first for the attached one, so "01" is
// the loaded volume alone.
const GrabTargets k_none, k_loaded("01"), k_attached("10"), k_both("11");

struct Case
{
    const char* name;
    Project loaded, attached;
    bool isLocked;
    // What the probe would answer for each volume. It affects the choice only in rows where
    // probing is expected; elsewhere a misleading value such as k_both shows that it is not
    // consulted.
    GrabTargets meshesAtTip;
    GrabTargets expected;
};

// The rows also fix precedence: with a mesh of each volume at the tip, or a selected mesh in each,
// the attached volume wins.
const Case k_cases[] = {
    {"nothing open", k_closed, k_closed, false, k_none, k_none},
    {"one volume, anywhere", k_whole, k_closed, false, k_none, k_loaded},
    {"one volume's surfaces", k_surfaces, k_closed, false, k_none, k_loaded},
    {"the volume at the tip", k_wholeAtTip, k_wholeAtTip, false, k_none, k_loaded},
    {"the attached volume at the tip", k_whole, k_wholeAtTip, false, k_none, k_attached},
    {"neither volume at the tip", k_whole, k_whole, false, k_none, k_both},
    {"locked together", k_wholeAtTip, k_whole, true, k_none, k_both},
    {"only the loaded volume's surfaces", k_surfaces, k_wholeAtTip, false, k_both, k_loaded},
    {"only the attached volume's surfaces", k_wholeAtTip, k_surfaces, false, k_both, k_attached},
    {"a selected mesh of the loaded volume", k_surfacesSelected, k_surfaces, false, k_attached, k_loaded},
    {"selected meshes in both: the attached one's", k_surfacesSelected, k_surfacesSelected, false, k_none, k_attached},
    {"a mesh of each at the tip: the attached one's", k_surfaces, k_surfaces, false, k_both, k_attached},
    {"a mesh of the loaded volume at the tip", k_surfaces, k_surfaces, false, k_loaded, k_loaded},
    {"no mesh at the tip", k_surfaces, k_surfaces, false, k_none, k_both},
    {"surfaces ignore the lock", k_surfaces, k_surfaces, true, k_loaded, k_loaded},
};
} // namespace

TEST(GrabTargets, FollowTheFlagsTheTipAndTheSelection)
{
    for (const Case& test : k_cases)
    {
        std::vector<GrabProject> asked;
        const GrabSituation situation{.projects = {test.loaded, test.attached}, .isLocked = test.isLocked};
        const GrabTargets chosen = ChooseGrabTargets(situation, [&](GrabProject project) {
            asked.push_back(project);
            return test.meshesAtTip[project];
        });
        EXPECT_EQ(chosen, test.expected) << test.name;

        // The meshes are probed only when whole surfaces of both volumes are in question.
        const bool probes = test.loaded.isSurfacesOnly && test.attached.isSurfacesOnly &&
                            !test.loaded.hasSelectedMesh && !test.attached.hasSelectedMesh;
        // Both volumes are asked even if the first already has a mesh at the tip, hence exactly
        // two calls or none.
        EXPECT_EQ(asked.size(), probes ? 2u : 0u) << test.name;
    }
}
