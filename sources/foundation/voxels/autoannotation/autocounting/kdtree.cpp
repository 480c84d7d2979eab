/*
 * Builds a balanced k-d tree by splitting at the median of one axis after another, and answers
 * radius queries by walking it. Both queries run the same `Search` and then gather one field of
 * the nodes found, so their results match position by position. `Search` must cycle through the
 * axes in the order that `Build` used, which needs queries of the points' dimension.
 */
#include "foundation/voxels/autoannotation/autocounting/kdtree.h"

#include <algorithm>

namespace
{
/// One field of each node, in the nodes' order.
template <class Field>
std::vector<Field> Gather(const std::vector<const KDNode*>& nodes, Field KDNode::*field)
{
    std::vector<Field> values;
    values.reserve(nodes.size());
    for (const KDNode* node : nodes)
        values.push_back(node->*field);
    return values;
}
} // namespace

KDTree::KDTree(std::vector<Point> points) : m_leaf(std::make_shared<KDNode>())
{
    std::vector<Entry> entries;
    entries.reserve(points.size());
    // The median split reorders the entries, so each carries its place in the caller's list.
    for (size_t i = 0; i < points.size(); ++i)
        entries.emplace_back(std::move(points[i]), i);
    // `Build` hands out `m_leaf`, so it can run only once that member is set.
    m_root = Build(entries.begin(), entries.end(), 0);
}

std::shared_ptr<KDNode> KDTree::Build(std::vector<Entry>::iterator begin, std::vector<Entry>::iterator end, size_t axis)
{
    // Reached only for an empty list, since the recursion skips empty halves. `Search` stops at
    // the empty point of this root.
    if (begin == end)
        return std::make_shared<KDNode>();

    const size_t dimension = begin->first.size();
    const size_t length = size_t(end - begin);
    const auto median = begin + length / 2;
    // Only the median needs its final place. Points equal to it on this axis may land on either
    // side.
    if (length > 1)
        std::nth_element(begin, median, end,
                         [axis](const Entry& a, const Entry& b) { return a.first.at(axis) < b.first.at(axis); });

    auto node = std::make_shared<KDNode>();
    node->index = median->second;
    node->point = median->first;
    // A point without coordinates would otherwise cause a remainder by zero.
    const size_t next = dimension == 0 ? 0 : (axis + 1) % dimension;
    const bool hasChildren = dimension != 0;
    node->left = hasChildren && median != begin ? Build(begin, median, next) : m_leaf;
    node->right = hasChildren && median + 1 != end ? Build(median + 1, end, next) : m_leaf;
    return node;
}

void KDTree::Search(const std::shared_ptr<KDNode>& node, const Point& query, double radius2, size_t axis,
                    std::vector<const KDNode*>& found) const
{
    // An empty point has no axis to split on: it lies near nothing.
    if (!node || node->point.empty() || query.empty())
        return;
    if (Distance2(node->point, query) <= radius2)
        found.push_back(node.get());

    const double dx = node->point.at(axis) - query.at(axis);
    const size_t next = (axis + 1) % query.size();
    Search(dx > 0 ? node->left : node->right, query, radius2, next, found);
    // The far side can hold a match only if the splitting plane is within the radius. With radius
    // 2, a node at 10 and a query at 7, 9 exceeds 4 and that side is skipped. A `dx` of 0 searches
    // both sides, which finds points that tie with the node.
    if (dx * dx <= radius2)
        Search(dx > 0 ? node->right : node->left, query, radius2, next, found);
}

std::vector<uint64_t> KDTree::NeighborhoodIndices(const Point& point, double radius) const
{
    std::vector<const KDNode*> found;
    Search(m_root, point, radius * radius, 0, found);
    return Gather(found, &KDNode::index);
}

std::vector<KDTree::Point> KDTree::NeighborhoodPoints(const Point& point, double radius) const
{
    std::vector<const KDNode*> found;
    Search(m_root, point, radius * radius, 0, found);
    return Gather(found, &KDNode::point);
}

double KDTree::Distance2(const Point& a, const Point& b)
{
    // Further coordinates of `b` are ignored, while a shorter `b` throws.
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (a[i] - b.at(i)) * (a[i] - b.at(i));
    return sum;
}
