/*
 * Lays out, draws and hit-tests a tree of rectangles. Layout runs from the root down: an actor
 * resolves its anchors against the rectangle its parent handed it, then hands its own to its
 * children. Draw and the hit test use the rectangles left by the last Layout, so Layout has to
 * come first in a frame. Parents own their children, while the pointer back to the parent is a
 * plain one that AddChild sets and Detach clears.
 */
#include "zrframework/zrgui/zrguiactor.h"

#include "zrframework/zrmaterials/zrmaterial.h"
#include "zrframework/zrtreesearch.h"

#include <algorithm>
#include <cmath>

GUIActor::GUIActor() : m_behaviour(std::make_unique<GUIActorBehaviour>()) {}

// Children, parent, hover and press are left out and take their defaults, so a copy starts as a
// lone, untouched root. A field added to the class must be added here by hand, or copies silently
// lose it.
GUIActor::GUIActor(const GUIActor& other)
    : m_proxy(other.m_proxy),
      m_unitsPerPixel(other.m_unitsPerPixel),
      m_pointsPerPixel(other.m_pointsPerPixel),
      m_halfSize(other.m_halfSize),
      m_centre(other.m_centre),
      m_viewOffset(other.m_viewOffset),
      m_clipRect(other.m_clipRect),
      m_name(other.m_name),
      m_action(other.m_action),
      m_argument(other.m_argument),
      m_anchors(other.m_anchors),
      m_parentRect(other.m_parentRect),
      m_behaviour(other.m_behaviour->Clone()),
      m_rotation(other.m_rotation),
      m_time(other.m_time),
      m_visible(other.m_visible),
      m_enabled(other.m_enabled),
      m_checked(other.m_checked)
{
}

GUIActor::~GUIActor() = default;

std::unique_ptr<GUIActor> GUIActor::Clone() const { return std::unique_ptr<GUIActor>(new GUIActor(*this)); }

std::unique_ptr<GUIActor> GUIActor::CloneTree() const
{
    std::unique_ptr<GUIActor> copy = Clone();
    for (const auto& child : m_children)
        copy->AddChild(child->CloneTree());
    return copy;
}

void GUIActor::Setup(const std::string& name, std::unique_ptr<GUIActorBehaviour> behaviour)
{
    m_name = name;
    // Layout and the copy constructor dereference the behaviour unchecked, so null is replaced by
    // a plain one.
    m_behaviour = behaviour ? std::move(behaviour) : std::make_unique<GUIActorBehaviour>();
}

void GUIActor::Layout(const GUIViewport& viewport, float dt, bool recurse)
{
    const glm::vec2 viewHalfSize(viewport.halfHeight * viewport.aspect, viewport.halfHeight);
    if (!m_parent)
        m_parentRect = m_clipRect = GUIRect::Around({0.0f, 0.0f}, viewHalfSize);
    m_unitsPerPixel = viewport.GetUnitsPerPixel();
    m_pointsPerPixel = {viewport.pointsPerPixelX, viewport.pointsPerPixelY};

    const GUIRect rect = ResolveAnchors(m_anchors, m_parentRect, GetUnitsPerPoint());
    m_halfSize = rect.GetHalfSize();
    m_centre = rect.GetCentre();
    m_behaviour->Update(dt, m_proxy, m_halfSize, m_centre, IsHovered(), m_pressed);

    m_time += dt;
    m_proxy.SetTime(m_time);
    // In a view of half size (1.5, 1), an actor centred on the origin with half size (0.5, 0.25)
    // has its lower left corner at (-0.5, -0.25) and so an offset of (1, 1.25).
    const glm::vec2 lowerLeft = m_centre - m_halfSize;
    m_viewOffset = {viewHalfSize.x + lowerLeft.x, viewHalfSize.y - lowerLeft.y};
    if (recurse)
        LayoutChildren(GetRect(), viewport, dt);
}

void GUIActor::LayoutChildren(const GUIRect& area, const GUIViewport& viewport, float dt)
{
    for (const auto& child : m_children)
    {
        child->m_parentRect = area;
        child->m_clipRect = m_clipRect;
        child->Layout(viewport, dt, true);
    }
}

void GUIActor::Draw(const glm::mat4& projection, bool recurse)
{
    // Returning here skips the children too, even one that reaches out of this rectangle into the
    // clip area.
    if (!m_visible || !GetRect().Touches(m_clipRect))
        return;

    if (m_proxy.GetMesh() && m_proxy.GetMaterial())
    {
        UpdateMaterial(*m_proxy.GetMaterial());
        m_proxy.Render(projection, glm::vec3(0.0f));
    }
    if (recurse)
    {
        for (const auto& child : m_children)
            child->Draw(projection, true);
    }
}

void GUIActor::UpdateMaterial(ZR::MaterialInstance& material)
{
    // The matrix columns are the quad's turned half axes and its centre. With half size (2, 1) and
    // a quarter turn, m_rotation is (0, 1), across is (0, 2) and up is (-1, 0), so the corner (1,
    // 1) lands at the centre plus (-1, 2).
    const glm::vec2 across = m_halfSize.x * m_rotation;
    const glm::vec2 up = m_halfSize.y * glm::vec2(-m_rotation.y, m_rotation.x);
    material.Set("u_local2dTransform", glm::mat3(glm::vec3(across, 0), glm::vec3(up, 0), glm::vec3(m_centre, 1)));
    material.Set("u_texture", 0);
    material.Set("u_texture2", 1);
    material.Set("u_focus", float(IsHovered()));
    material.Set("u_pressed", float(m_pressed));
    material.Set("u_checked", float(m_checked));
    material.Set("u_enabled", float(m_enabled));
    material.Set("u_halfSizePt", m_halfSize / GetUnitsPerPoint());
}

void GUIActor::Subscribe(ZR::EventManager* manager, uint8_t mask)
{
    for (const auto& child : m_children)
        child->Subscribe(manager, mask);
}

void GUIActor::Unsubscribe()
{
    for (const auto& child : m_children)
        child->Unsubscribe();
}

void GUIActor::SetInteractive(bool interactive)
{
    for (const auto& child : m_children)
        child->SetInteractive(interactive);
}

void GUIActor::SetEnabled(bool enabled)
{
    // The flag is set on the whole subtree, so enabling a parent also enables descendants that
    // were disabled on their own.
    MarkEnabled(enabled);
    SetInteractive(enabled);
}

void GUIActor::MarkEnabled(bool enabled)
{
    m_enabled = enabled;
    for (const auto& child : m_children)
        child->MarkEnabled(enabled);
}

void GUIActor::SetClipRect(const glm::vec2& leftTop, const glm::vec2& rightBottom)
{
    m_clipRect = {leftTop.x, leftTop.y, rightBottom.x, rightBottom.y};
    for (const auto& child : m_children)
        child->SetClipRect(leftTop, rightBottom);
}

bool GUIActor::IsShown() const { return m_visible && (!m_parent || m_parent->IsShown()); }

bool GUIActor::IsHit(const glm::vec2& point) const
{
    return GetRect().Contains(point) && m_clipRect.Contains(point) && IsShown();
}

GUIActor* GUIActor::AddChild(std::unique_ptr<GUIActor> child)
{
    child->m_parent = this;
    // The vector holds pointers, so the returned address stays valid when it grows, until the
    // child is destroyed.
    return m_children.emplace_back(std::move(child)).get();
}

void GUIActor::DeleteChildren() { m_children.clear(); }

GUIActor* GUIActor::GetChild(int index) const
{
    return index >= 0 && index < GetChildCount() ? m_children[index].get() : nullptr;
}

GUIActor* GUIActor::FindActor(const std::string& name)
{
    return ZR::FindDepthFirst(*this, [&name](const GUIActor& actor) { return actor.m_name == name; });
}

std::unique_ptr<GUIActor> GUIActor::DetachActor(const std::string& name)
{
    return Detach([&name](const GUIActor& actor) { return actor.m_name == name; });
}

std::unique_ptr<GUIActor> GUIActor::DetachChild(const GUIActor* actor)
{
    return Detach([actor](const GUIActor& candidate) { return &candidate == actor; });
}

// Searches depth first among the descendants, so this actor itself is not a candidate, and the
// first match leaves with its whole subtree.
std::unique_ptr<GUIActor> GUIActor::Detach(const std::function<bool(const GUIActor&)>& matches)
{
    for (auto child = m_children.begin(); child != m_children.end(); ++child)
    {
        if (matches(**child))
        {
            // Ownership moves out before the erase, which would otherwise destroy the actor.
            // Clearing the parent then makes it a root for Layout and IsShown.
            std::unique_ptr<GUIActor> detached = std::move(*child);
            m_children.erase(child);
            detached->m_parent = nullptr;
            return detached;
        }
        if (std::unique_ptr<GUIActor> detached = (*child)->Detach(matches))
            return detached;
    }
    return nullptr;
}

void GUIActor::ForEachChild(const std::function<void(GUIActor*)>& function)
{
    // The function may change m_children and so invalidate its iterators, hence the loop over a
    // snapshot. Each pointer is looked up again, by address alone, before use: removed children
    // are skipped, and those added meanwhile are not visited.
    std::vector<GUIActor*> children;
    for (const auto& child : m_children)
        children.push_back(child.get());

    for (GUIActor* child : children)
    {
        const auto isChild = [child](const auto& owned) { return owned.get() == child; };
        if (std::ranges::any_of(m_children, isChild))
            function(child);
    }
}

void GUIActor::CallOnChild(int index, const std::function<void(GUIActor*)>& function)
{
    if (GUIActor* child = GetChild(index))
        function(child);
}

void GUIActor::ShowOnlyChild(const std::string& name, bool hideOthers, const glm::vec4& color)
{
    for (const auto& child : m_children)
    {
        // The named child keeps its own visibility: if it was hidden, it stays hidden.
        if (child->m_name != name)
            child->m_visible = !hideOthers;
    }
    SetColor(hideOthers ? glm::vec4(0.0f) : color);
}

void GUIActor::AddParameter(GUIAnchorKind kind, GUIAnchorUnit unit, float value)
{
    m_anchors.push_back({kind, unit, value});
}

void GUIActor::SetParameter(GUIAnchorKind kind, GUIAnchorUnit unit, float value)
{
    const auto anchor = std::ranges::find(m_anchors, kind, &GUIAnchor::kind);
    if (anchor != m_anchors.end())
        *anchor = {kind, unit, value};
}

const GUIAnchor* GUIActor::FindParameter(GUIAnchorKind kind) const
{
    const auto anchor = std::ranges::find(m_anchors, kind, &GUIAnchor::kind);
    // Points into m_anchors, so adding or clearing parameters can invalidate it.
    return anchor != m_anchors.end() ? &*anchor : nullptr;
}

void GUIActor::SetColor(const glm::vec4& color) { m_proxy.SetColor(color); }

void GUIActor::SetTexture(std::shared_ptr<ZR::Texture> texture)
{
    if (!m_proxy.GetMaterial())
        return;

    // Clones share the instance, so the texture list is changed in a copy that only this actor
    // then uses. A null texture leaves the list empty.
    auto material = std::make_shared<ZR::MaterialInstance>(*m_proxy.GetMaterial());
    material->m_textures.clear();
    if (texture)
        material->m_textures.push_back(std::move(texture));
    m_proxy.SetMaterial(std::move(material));
}

void GUIActor::SetRotation(float radians) { m_rotation = {std::cos(radians), std::sin(radians)}; }
