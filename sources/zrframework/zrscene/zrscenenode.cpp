#include "zrframework/zrscene/zrscenenode.h"

#include "zrframework/zrscene/zrmesh.h"
#include "zrframework/zrtreesearch.h"

#include <algorithm>

namespace ZR
{
SceneNode::SceneNode(std::string name, bool instanced) : m_root(this), m_instanced(instanced), m_name(std::move(name))
{
}

SceneNode::SceneNode(std::string name, SceneNode* root) : m_root(root), m_name(std::move(name)) {}

void SceneNode::AddChild(SceneNode* child)
{
    AddChild(child->m_parent ? child->m_parent->TakeChild(child) : std::unique_ptr<SceneNode>(child));
}

void SceneNode::AddChild(std::unique_ptr<SceneNode> child)
{
    child->m_parent = this;
    child->SetRoot(m_root);
    child->SetDirty();
    m_children.push_back(std::move(child));
}

std::unique_ptr<SceneNode> SceneNode::TakeChild(SceneNode* child)
{
    const auto place = std::ranges::find(m_children, child, &std::unique_ptr<SceneNode>::get);
    std::unique_ptr<SceneNode> taken = std::move(*place);
    m_children.erase(place);
    return taken;
}

SceneNode* SceneNode::GetChild(int index) const
{
    return index >= GetChildCount() ? nullptr : m_children.at(size_t(index)).get();
}

SceneNode* SceneNode::FindNode(std::string_view name)
{
    return FindDepthFirst(*this, [name](const SceneNode& node) { return node.m_name == name; });
}

const glm::mat4& SceneNode::GetWorldMatrix()
{
    if (!m_parent)
        return m_localMatrices[0];
    if (m_dirty)
        m_worldMatrix = m_parent->GetWorldMatrix() * m_localMatrices[0];
    m_dirty = false;
    return m_worldMatrix;
}

void SceneNode::SetLocalMatrix(const glm::mat4& matrix)
{
    m_localMatrices[0] = matrix;
    SetDirty();
}

void SceneNode::SetDirty()
{
    m_dirty = true;
    for (const auto& child : m_children)
        child->SetDirty();
}

void SceneNode::SetInstanced(bool instanced)
{
    m_instanced = instanced;
    if (instanced)
        for (const auto& child : m_children)
            child->SetInstanced(true);
}

void SceneNode::SetRoot(SceneNode* root)
{
    m_root = root;
    for (const auto& child : m_children)
        child->SetRoot(root);
}

void SceneNode::UploadMeshes(bool recursive)
{
    for (const RenderProxy& proxy : m_proxies)
        if (proxy.m_mesh)
            proxy.m_mesh->Upload(true, m_instanced);
    if (recursive)
        for (const auto& child : m_children)
            child->UploadMeshes(true);
}
} // namespace ZR
