#pragma once

#include "foundation/voxels/raycasting/volumebox.h"
#include "projectfileio/geometry.h"

#include <boost/container/static_vector.hpp>

#include <algorithm>

/// A node and its box, in the volume's object coordinates.
struct TreeNode
{
    int id = 0;
    VolumeBox box;
};

/// The shape of a project's tree of blocks. The children of node n are n K + 1 to n K + K; bits 0, 1 and 2 of a child's
/// place among them choose the upper half in x, y and z. A quadtree does not divide z.
class BlockTree
{
public:
    using Children = boost::container::static_vector<TreeNode, 8>;

    /// A tree without nodes.
    BlockTree() = default;
    BlockTree(int treeK, int height)
        : m_treeK(treeK), m_height(height), m_nodeCount(int(ProjectIO::GetNodeCount(height, treeK)))
    {
    }

    int GetTreeK() const { return m_treeK; }
    /// The levels below the root.
    int GetHeight() const { return m_height; }
    int GetNodeCount() const { return m_nodeCount; }
    bool Contains(int64_t id) const { return id >= 0 && id < m_nodeCount; }

    /// The root is its own parent.
    int ParentOf(int id) const { return (id - 1) / m_treeK; }
    int ChildOf(int id, int place) const { return id * m_treeK + 1 + place; }
    bool HasChildren(int id) const { return Contains(int64_t(id) * m_treeK + 1); }

    int LevelOf(int id) const
    {
        int level = 0;
        for (; id > 0; id = ParentOf(id))
            ++level;
        return level;
    }

    /// None for a node of the finest level.
    Children ChildrenOf(const TreeNode& node) const
    {
        Children children;
        for (int place = 0; HasChildren(node.id) && place < m_treeK; ++place)
        {
            TreeNode& child = children.emplace_back(TreeNode{ChildOf(node.id, place), node.box});
            for (int axis = 0; 1 << axis < m_treeK; ++axis)
                (place >> axis & 1 ? child.box.min : child.box.max)[axis] = node.box.Centre()[axis];
        }
        return children;
    }

    /// In this order no child hides one before it from `eye`.
    Children ChildrenFrontToBack(const TreeNode& node, const glm::vec3& eye) const
    {
        const glm::bvec3 upper = glm::greaterThan(eye, node.box.Centre());
        const int nearest = (upper.x | upper.y << 1 | upper.z << 2) & (m_treeK - 1);

        const Children byPlace = ChildrenOf(node);
        Children ordered;
        for (int step = 0; step < int(byPlace.size()); ++step)
            ordered.push_back(byPlace[nearest ^ step]);
        return ordered;
    }

private:
    int m_treeK = ProjectIO::k_treeK;
    int m_height = 0;
    int m_nodeCount = 0;
};
