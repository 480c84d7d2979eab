#pragma once

#include "foundation/voxels/readers/dicom/slicestack.h"

#include <glm/vec3.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace Dicom
{
/// The directions of an orientation's rows and columns made unit, as slices are weighed by them.
struct Directions
{
    explicit Directions(const Orientation& orientation);

    glm::vec3 rows;
    glm::vec3 columns;
};

/// Where a search of a SliceTree looks: among the slices that lie from `low` to `high` along `normal` and, where
/// `near` holds any directions, whose rows and columns each lie within `reach` of those of one of them, as the
/// distance between unit vectors. Those nearest to `from` along the normal are looked at first. A search may narrow
/// the region as it goes.
struct TreeRegion
{
    glm::dvec3 normal{0, 0, 1};
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    double from = 0;
    /// Held by the caller while it searches.
    std::span<const Directions> near;
    double reach = 0;
    /// Passes by the slices that are taken.
    bool untakenOnly = false;
};

/// A slice as a SliceTree holds it: by its index among the caller's, where it is measured and how it is turned.
struct TreeSlice
{
    size_t index = 0;
    glm::vec3 place{0};
    Directions directions;
};

/// Slices in a tree of boxes around where they lie and around the directions of their rows and columns, so that of
/// thousands of slices those that may lie in a region are found without looking at the others, whatever other stacks
/// and localizers lie among them. A search is handed every slice of the region and some beside it, as boxes tell no
/// more; the caller weighs each. Not thread-safe.
class SliceTree
{
public:
    /// Of slices whose indices lie below `count`.
    SliceTree(const std::vector<TreeSlice>& slices, size_t count);

    /// Calls `visit` with the index of each slice that may lie in `region`, which it may narrow, until it returns
    /// true, and returns whether it did.
    template <class Visit>
    bool Search(TreeRegion& region, Visit visit) const
    {
        if (m_nodes.empty())
            return false;
        const std::optional<Interval> along = Meet(m_nodes.front(), region);
        return along && SearchFrom(0, region, visit);
    }

    /// Marks a slice as taken, for the searches that pass by such slices.
    void Take(size_t slice);
    bool IsTaken(size_t slice) const { return m_isTaken[slice]; }

private:
    struct Box
    {
        glm::dvec3 low{std::numeric_limits<double>::infinity()};
        glm::dvec3 high{-std::numeric_limits<double>::infinity()};

        void Add(glm::dvec3 point);
        /// The square of how far a point lies outside.
        double MeasureSquareFrom(glm::dvec3 point) const;
    };

    /// From where to where along a normal.
    struct Interval
    {
        double low = 0;
        double high = 0;

        bool Meets(const TreeRegion& region) const { return high >= region.low && low <= region.high; }
        double MeasureFrom(double at) const { return std::max({low - at, at - high, 0.0}); }
    };

    struct Node
    {
        /// The middle of the box of its slices' places, half its size, and more than the rounding of the products of
        /// its places and a unit normal.
        glm::dvec3 middle{0};
        glm::dvec3 half{0};
        double rounding = 0;
        Box rows;
        Box columns;
        /// Its slices, in `m_slices`.
        uint32_t begin = 0;
        uint32_t end = 0;
        /// None for a leaf; the root is no node's child.
        std::array<uint32_t, 2> children{};
        uint32_t parent = 0;
        int64_t untaken = 0;
    };

    /// Along which coordinate a node's slices go to its two children.
    struct Split
    {
        enum class Of
        {
            Places,
            Rows,
            Columns,
        };
        Of of = Of::Places;
        int axis = 0;
    };

    uint32_t Build(uint32_t begin, uint32_t end, uint32_t parent);
    static Split ChooseSplit(const Node& node);
    /// Where along the region's normal the node's slices lie, where any of them may lie in the region.
    static std::optional<Interval> Meet(const Node& node, const TreeRegion& region);

    /// Of a node that may hold slices of the region.
    template <class Visit>
    bool SearchFrom(uint32_t index, TreeRegion& region, Visit& visit) const
    {
        const Node& node = m_nodes[index];
        if (node.children[0] == 0)
        {
            for (uint32_t i = node.begin; i < node.end; ++i)
                if (const size_t slice = m_slices[i].index; !(region.untakenOnly && m_isTaken[slice]) && visit(slice))
                    return true;
            return false;
        }
        struct Child
        {
            uint32_t index = 0;
            Interval along;
        };
        std::array<Child, 2> children;
        size_t count = 0;
        for (const uint32_t child : node.children)
            if (const std::optional<Interval> along = Meet(m_nodes[child], region))
                children[count++] = {child, *along};
        if (count == 2 && children[1].along.MeasureFrom(region.from) < children[0].along.MeasureFrom(region.from))
            std::swap(children[0], children[1]);
        for (size_t i = 0; i < count; ++i)
            if (children[i].along.Meets(region) && SearchFrom(children[i].index, region, visit))
                return true;
        return false;
    }

    /// In the order of the leaves.
    std::vector<TreeSlice> m_slices;
    std::vector<Node> m_nodes;
    /// Of each slice by its index: the leaf that holds it.
    std::vector<uint32_t> m_leafOf;
    std::vector<bool> m_isTaken;
};
} // namespace Dicom
