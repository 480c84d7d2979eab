#pragma once

#include "zrframework/zrscene/zrrenderproxy.h"

namespace ZR
{
/// A node of a model's tree; it owns its children. Frame thread only.
class SceneNode
{
public:
    /// A root.
    explicit SceneNode(std::string name, bool instanced = false);
    /// A node for the tree of `root`, to be given to `AddChild`.
    SceneNode(std::string name, SceneNode* root);
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;

    /// Takes `child` over, from its parent if it has one.
    void AddChild(SceneNode* child);
    void AddChild(std::unique_ptr<SceneNode> child);
    /// Deletes the children.
    void Clear() { m_children.clear(); }

    int GetChildCount() const { return int(m_children.size()); }
    /// Null past the last child; a negative index throws `std::out_of_range`.
    SceneNode* GetChild(int index) const;
    /// The first node of that name, depth first from this one, or null.
    SceneNode* FindNode(std::string_view name);

    const glm::mat4& GetWorldMatrix();
    /// Replaces the node's own matrix and calls `SetDirty`.
    void SetLocalMatrix(const glm::mat4& matrix);
    /// Has the subtree's world matrices computed anew. Call it after writing to `m_localMatrices`.
    void SetDirty();
    /// True also reaches the descendants; false does not.
    void SetInstanced(bool instanced);
    void SetRoot(SceneNode* root);

    /// Moves the meshes to the graphics card.
    void UploadMeshes(bool recursive);

    SceneNode* m_root;
    SceneNode* m_parent = nullptr;
    std::vector<std::unique_ptr<SceneNode>> m_children;
    bool m_dirty = true;
    glm::vec3 m_boundsMin{1e12f};
    glm::vec3 m_boundsMax{-1e24f};
    bool m_instanced = false;
    std::string m_name;
    /// The node's own, relative to its parent; then one for each further instance.
    std::vector<glm::mat4> m_localMatrices{glm::mat4(1.0f)};
    bool m_visible = true;
    std::vector<RenderProxy> m_proxies;

private:
    std::unique_ptr<SceneNode> TakeChild(SceneNode* child);

    glm::mat4 m_worldMatrix{1.0f};
};
} // namespace ZR
