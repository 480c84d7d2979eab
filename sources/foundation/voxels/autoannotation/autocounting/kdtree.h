#pragma once

#include <cstdint>
#include <memory>
#include <vector>

/// A node of a `KDTree`. An empty point marks a missing child.
struct KDNode
{
    uint64_t index = 0;
    std::vector<double> point;
    std::shared_ptr<KDNode> left;
    std::shared_ptr<KDNode> right;
};

/// A k-d tree over points of any one dimension, each known by its position in the list it was built from. Immutable
/// once built, so any thread may search it. Reading a coordinate that a point lacks throws `std::out_of_range`.
class KDTree
{
public:
    using Point = std::vector<double>;

    KDTree() : KDTree(std::vector<Point>{}) {}
    explicit KDTree(std::vector<Point> points);

    /// The indices of the points within `radius` of `point` (at the distance itself included), in search order. An
    /// empty `point` finds nothing.
    std::vector<uint64_t> NeighborhoodIndices(const Point& point, double radius) const;
    std::vector<Point> NeighborhoodPoints(const Point& point, double radius) const;

    /// The squared distance over the coordinates of `a`.
    static double Distance2(const Point& a, const Point& b);

private:
    using Entry = std::pair<Point, uint64_t>;

    std::shared_ptr<KDNode> Build(std::vector<Entry>::iterator begin, std::vector<Entry>::iterator end, size_t axis);
    void Search(const std::shared_ptr<KDNode>& node, const Point& query, double radius2, size_t axis,
                std::vector<const KDNode*>& found) const;

    std::shared_ptr<KDNode> m_root;
    std::shared_ptr<KDNode> m_leaf;
};
