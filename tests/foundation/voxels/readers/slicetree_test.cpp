/*
 * Checks the slice tree against a plain scan over about a thousand made-up slices. MakeCrowd
 * builds the slices and their tree entries, MakeRegion draws a region around one of them, and
 * FindOneByOne lists by brute force what lies inside. The tests then compare that list with what
 * Search hands to its callback. The tree may hand over slices outside the region, so the callbacks
 * apply LiesIn themselves. Each test seeds its own generator, and failures print the number of the
 * round.
 */
#include "foundation/voxels/readers/dicom/slicetree.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gmock/gmock.h>

#include <optional>
#include <random>
#include <set>

namespace
{
const Dicom::Orientation k_axial{{1, 0, 0}, {0, 1, 0}};
const Dicom::Orientation k_coronal{{1, 0, 0}, {0, 0, -1}};
/// As far apart as the rows or columns of slices alike to one another may lie.
constexpr double k_reach = 0.009;

// The two vectors run in parallel: held[i] carries the index i and describes slices[i], so neither
// may be reordered alone.
struct Crowd
{
    std::vector<Dicom::Slice> slices;
    std::vector<Dicom::TreeSlice> held;
};

Dicom::Orientation Turned(const Dicom::Orientation& orientation, const glm::dquat& turn)
{
    // The turn is done in double precision and rounded to float only at the end. Rows and columns
    // take the same turn, so they keep the angle between them.
    return {glm::vec3(turn * glm::dvec3(orientation.rows)), glm::vec3(turn * glm::dvec3(orientation.columns))};
}

/// What one series may hold: an axial stack, a coronal one through it, a stack that turns 0.1 degrees a slice, and
/// localizers anywhere, some of them at one place, in no order.
Crowd MakeCrowd(std::mt19937& random)
{
    std::uniform_real_distribution<float> anywhere(-150, 150);
    const auto direction = [&] {
        return glm::normalize(glm::vec3(anywhere(random), anywhere(random), anywhere(random)));
    };
    Crowd crowd;
    const auto add = [&](const Dicom::Orientation& orientation, glm::vec3 position) {
        Dicom::Slice& slice = crowd.slices.emplace_back();
        slice.orientation = orientation;
        slice.position = position;
    };
    for (int i = 0; i < 300; ++i)
    {
        add(k_axial, {-128, -128, -100 + 0.5f * static_cast<float>(i)});
        add(k_coronal, {-128, -100 + 0.5f * static_cast<float>(i), 128});
        // Row directions move by 0.8 of the turn, about 0.0014 a slice, since the axis is not
        // perpendicular to them. Slices six steps apart (0.0084) are therefore still within
        // k_reach, while seven steps (0.0098) are not.
        const glm::dquat turn = glm::angleAxis(glm::radians(0.1 * i), glm::dvec3(0.6, 0.8, 0));
        add(Turned(k_axial, turn), glm::vec3(turn * glm::dvec3(0, 0, 2.0 * i)));
    }
    for (int i = 0; i < 100; ++i)
    {
        const glm::vec3 rows = direction();
        // The cross product makes the columns perpendicular to the rows. Every tenth localizer
        // sits at (7, 7, 7), which gives ten slices with equal positions but different
        // orientations.
        add({rows, glm::normalize(glm::cross(rows, direction()))},
            i % 10 ? glm::vec3(anywhere(random), anywhere(random), anywhere(random)) : glm::vec3(7, 7, 7));
    }
    // The shuffle has to come before the tree entries are made, because they store the index of
    // each slice in its final order.
    std::ranges::shuffle(crowd.slices, random);
    for (size_t i = 0; i < crowd.slices.size(); ++i)
        crowd.held.push_back({i, *crowd.slices[i].position, Dicom::Directions(crowd.slices[i].orientation)});
    return crowd;
}

/// A region about one of the crowd's slices: along its normal or another, near its orientation or another's, held in
/// `near`, or with none.
Dicom::TreeRegion MakeRegion(const Crowd& crowd, std::mt19937& random, std::vector<Dicom::Directions>& near)
{
    std::uniform_int_distribution<size_t> any(0, crowd.slices.size() - 1);
    std::uniform_real_distribution<double> unit(0, 1);
    const Dicom::Slice& slice = crowd.slices[any(random)];
    const Dicom::Slice& other = crowd.slices[any(random)];
    Dicom::TreeRegion region;
    region.normal = glm::dvec3(Dicom::FindSliceNormal(slice.orientation.rows, slice.orientation.columns));
    if (unit(random) < 0.3)
        region.normal = glm::normalize(glm::dvec3(unit(random) - 0.5, unit(random) - 0.5, unit(random) - 0.5));
    // The chosen slice lies at `from`, and low <= from <= high holds. Multiplying two draws from 0
    // to 1 favours thin regions over ones that reach the full 40 to a side.
    region.from = glm::dot(glm::dvec3(*slice.position), region.normal);
    region.low = region.from - 40 * unit(random) * unit(random);
    region.high = region.from + 40 * unit(random) * unit(random);
    region.reach = k_reach;
    if (unit(random) < 0.8)
        near.emplace_back(slice.orientation);
    // At most 0.4 degrees is about 0.007, less than k_reach, so the other slice stays near its own
    // turned orientation. Both orientations are left out in about 0.2 * 0.7 = 14% of regions, and
    // `near` is then empty.
    if (unit(random) < 0.3)
        near.emplace_back(
            Turned(other.orientation, glm::angleAxis(glm::radians(0.4 * unit(random)), glm::dvec3(0, 0.6, 0.8))));
    region.near = near;
    region.untakenOnly = unit(random) < 0.5;
    return region;
}

// Bounds count as inside, rows and columns must both be near the same entry, and an empty `near`
// admits every orientation. Whether a slice is taken is not looked at here; FindOneByOne adds
// that.
bool LiesIn(const Dicom::Slice& slice, const Dicom::TreeRegion& region)
{
    const double along = glm::dot(glm::dvec3(*slice.position), region.normal);
    const Dicom::Directions directions(slice.orientation);
    const auto isNear = [&](const Dicom::Directions& near) {
        return glm::distance(near.rows, directions.rows) <= region.reach &&
               glm::distance(near.columns, directions.columns) <= region.reach;
    };
    return along >= region.low && along <= region.high &&
           (region.near.empty() || std::ranges::any_of(region.near, isNear));
}

/// Of the crowd, those that lie in the region, looked at one by one.
std::set<size_t> FindOneByOne(const Crowd& crowd, const Dicom::SliceTree& tree, const Dicom::TreeRegion& region)
{
    std::set<size_t> found;
    for (size_t i = 0; i < crowd.slices.size(); ++i)
        if (LiesIn(crowd.slices[i], region) && !(region.untakenOnly && tree.IsTaken(i)))
            found.insert(i);
    return found;
}

TEST(SliceTree, HandsEverySliceOfARegionToItsSearchAndStopsWhereTheSearchHolds)
{
    std::mt19937 random(62);
    const Crowd crowd = MakeCrowd(random);
    Dicom::SliceTree tree(crowd.held, crowd.slices.size());
    // Every third slice is taken, so regions that ask for untaken slices only have something to
    // leave out.
    for (size_t i = 0; i < crowd.slices.size(); i += 3)
        tree.Take(i);
    for (int test = 0; test < 3000; ++test)
    {
        std::vector<Dicom::Directions> near;
        Dicom::TreeRegion region = MakeRegion(crowd, random, near);
        const std::set<size_t> expected = FindOneByOne(crowd, tree, region);
        std::set<size_t> handed;
        // The callback returns true only for an index it has seen before, which would end the
        // search and make it return true.
        EXPECT_FALSE(tree.Search(region, [&](size_t i) { return !handed.insert(i).second; }))
            << "a slice was handed twice";
        // Only inclusion is asked for: slices beyond the expected ones may be handed over, but
        // none of the expected may be missing.
        EXPECT_TRUE(std::ranges::includes(handed, expected)) << test;

        std::optional<size_t> first;
        const bool holds = tree.Search(region, [&](size_t i) {
            EXPECT_FALSE(first) << "the search went on after the first that held";
            // LiesIn ignores taken slices, so a taken one handed over for an untaken-only region
            // would be caught below, as it is not in `expected`.
            if (LiesIn(crowd.slices[i], region))
                first = i;
            return first.has_value();
        });
        EXPECT_EQ(holds, !expected.empty()) << test;
        EXPECT_TRUE(!first || expected.contains(*first)) << test;
    }
}

TEST(SliceTree, FindsTheNearestSliceWhereTheSearchNarrowsItsRegionAsItGoes)
{
    std::mt19937 random(63);
    const Crowd crowd = MakeCrowd(random);
    const Dicom::SliceTree tree(crowd.held, crowd.slices.size());
    for (int test = 0; test < 3000; ++test)
    {
        std::vector<Dicom::Directions> near;
        Dicom::TreeRegion region = MakeRegion(crowd, random, near);
        region.untakenOnly = false;
        // Starting a little past `from` leaves out the chosen slice itself and those level with
        // it; above, the region is open until a slice is found.
        region.low = region.from + 0.01;
        region.high = std::numeric_limits<double>::infinity();
        // The callback lowers region.high during the search, so the brute-force answer needs this
        // copy of the region as it was.
        const Dicom::TreeRegion asked = region;

        std::optional<double> nearest;
        tree.Search(region, [&](size_t i) {
            if (LiesIn(crowd.slices[i], region))
            {
                nearest = glm::dot(glm::dvec3(*crowd.slices[i].position), region.normal);
                // LiesIn reads the narrowed region, so `nearest` can only fall or stay equal.
                // Returning false keeps the search going to the end.
                region.high = *nearest;
            }
            return false;
        });

        std::optional<double> expected;
        // `expected` stays empty if nothing lies in the region. Both sides compute the same dot
        // product, so they can be compared exactly.
        for (const size_t i : FindOneByOne(crowd, tree, asked))
            expected = std::min(glm::dot(glm::dvec3(*crowd.slices[i].position), asked.normal),
                                expected.value_or(std::numeric_limits<double>::infinity()));
        EXPECT_EQ(nearest, expected) << test;
    }
}
} // namespace
