#include "foundation/voxels/readers/dicom/slicetree.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>

namespace Dicom
{
namespace
{
/// So many slices a leaf holds at most.
constexpr uint32_t k_leafSlices = 4;
/// Boxes whose directions lie further apart than this, as unit vectors, some 1.1 degrees, are split by the
/// directions, and the others by where their slices lie, so that slices in other orientations at one place, as a
/// localizer among a stack, go apart first.
constexpr double k_oneOrientation = 0.02;
/// Of how far a box lies from the origin, far more than doubles' rounding of the product of a place in it and a normal.
constexpr double k_rounding = 1e-6;
} // namespace

Directions::Directions(const Orientation& orientation)
    : rows(glm::normalize(orientation.rows)), columns(glm::normalize(orientation.columns))
{
}

void SliceTree::Box::Add(glm::dvec3 point)
{
    low = glm::min(low, point);
    high = glm::max(high, point);
}

double SliceTree::Box::MeasureSquareFrom(glm::dvec3 point) const
{
    const glm::dvec3 outside = glm::max(glm::max(low - point, point - high), glm::dvec3(0));
    return glm::dot(outside, outside);
}

SliceTree::SliceTree(const std::vector<TreeSlice>& slices, size_t count)
    : m_slices(slices), m_leafOf(count), m_isTaken(count)
{
    if (!m_slices.empty())
        Build(0, static_cast<uint32_t>(m_slices.size()), 0);
}

uint32_t SliceTree::Build(uint32_t begin, uint32_t end, uint32_t parent)
{
    const uint32_t index = static_cast<uint32_t>(m_nodes.size());
    Node& node = m_nodes.emplace_back();
    node.begin = begin;
    node.end = end;
    node.parent = parent;
    node.untaken = end - begin;
    Box places;
    for (uint32_t i = begin; i < end; ++i)
    {
        places.Add(m_slices[i].place);
        node.rows.Add(m_slices[i].directions.rows);
        node.columns.Add(m_slices[i].directions.columns);
        m_leafOf[m_slices[i].index] = index;
    }
    node.middle = (places.low + places.high) / 2.0;
    node.half = (places.high - places.low) / 2.0;
    node.rounding = k_rounding * (1 + glm::length(node.middle));
    if (end - begin <= k_leafSlices)
        return index;

    const Split split = ChooseSplit(node);
    const auto coordinate = [&](const TreeSlice& slice) {
        switch (split.of)
        {
        case Split::Of::Places:
            return slice.place[split.axis];
        case Split::Of::Rows:
            return slice.directions.rows[split.axis];
        case Split::Of::Columns:
            return slice.directions.columns[split.axis];
        }
        return 0.0f;
    };
    // Directions are split at the middle of their box, so that slices of one orientation stay together, and no more
    // often than a few times each before the box is one orientation; places at their median, so that the tree stays
    // shallow.
    const auto first = m_slices.begin() + begin, last = m_slices.begin() + end;
    uint32_t middle = begin + (end - begin) / 2;
    if (split.of == Split::Of::Places)
        std::nth_element(first, m_slices.begin() + middle, last,
                         [&](const TreeSlice& a, const TreeSlice& b) { return coordinate(a) < coordinate(b); });
    else
    {
        const Box& box = split.of == Split::Of::Rows ? node.rows : node.columns;
        const double centre = (box.low[split.axis] + box.high[split.axis]) / 2;
        middle = static_cast<uint32_t>(
            std::partition(first, last, [&](const TreeSlice& slice) { return coordinate(slice) < centre; }) -
            m_slices.begin());
    }
    const uint32_t lower = Build(begin, middle, index);
    const uint32_t upper = Build(middle, end, index);
    m_nodes[index].children = {lower, upper};
    return index;
}

SliceTree::Split SliceTree::ChooseSplit(const Node& node)
{
    const auto widest = [](glm::dvec3 span) {
        const int axis = span.x >= span.y && span.x >= span.z ? 0 : span.y >= span.z ? 1 : 2;
        return std::pair(axis, span[axis]);
    };
    const auto [rowsAxis, rowsSpan] = widest(node.rows.high - node.rows.low);
    const auto [columnsAxis, columnsSpan] = widest(node.columns.high - node.columns.low);
    if (std::max(rowsSpan, columnsSpan) > k_oneOrientation)
        return rowsSpan >= columnsSpan ? Split{Split::Of::Rows, rowsAxis} : Split{Split::Of::Columns, columnsAxis};
    return {Split::Of::Places, widest(node.half).first};
}

void SliceTree::Take(size_t slice)
{
    if (m_isTaken[slice])
        return;
    m_isTaken[slice] = true;
    for (uint32_t node = m_leafOf[slice];; node = m_nodes[node].parent)
    {
        --m_nodes[node].untaken;
        if (node == 0)
            break;
    }
}

std::optional<SliceTree::Interval> SliceTree::Meet(const Node& node, const TreeRegion& region)
{
    if (region.untakenOnly && node.untaken == 0)
        return std::nullopt;
    const double reach = region.reach * region.reach;
    const auto isNear = [&](const Directions& near) {
        return node.rows.MeasureSquareFrom(near.rows) <= reach && node.columns.MeasureSquareFrom(near.columns) <= reach;
    };
    if (!region.near.empty() && std::ranges::none_of(region.near, isNear))
        return std::nullopt;
    const double at = glm::dot(node.middle, region.normal);
    const double spread = glm::dot(node.half, glm::abs(region.normal)) + node.rounding;
    const Interval along{at - spread, at + spread};
    return along.Meets(region) ? std::optional(along) : std::nullopt;
}
} // namespace Dicom
