#pragma once

#include "zrframework/zrgui/zrguiactorbehaviour.h"
#include "zrframework/zrgui/zrguianchors.h"
#include "zrframework/zrscene/zrrenderproxy.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ZR
{
class EventManager;
class Texture;
} // namespace ZR

/// A rectangle placed by anchors within its parent, and the owner of its children. See docs/layouts.md.
///
/// The owner of a root subscribes it once, then calls Layout and Draw each frame and flushes the text engine. A tree
/// must be destroyed before the event manager it was subscribed to. Frame thread only.
class GUIActor
{
public:
    static constexpr int k_pointerCount = 2;

    GUIActor();
    GUIActor& operator=(const GUIActor&) = delete;
    virtual ~GUIActor();

    virtual void Draw(const glm::mat4& projection, bool recurse = true);
    /// The tree's widgets hear the pointer events that share a bit with `mask`, and post their own with it.
    virtual void Subscribe(ZR::EventManager* manager, uint8_t mask = 0xFF);
    virtual void Unsubscribe();
    virtual void Layout(const GUIViewport& viewport, float dt, bool recurse = true);
    /// Switches pointer input of the tree on or off without changing its look.
    virtual void SetInteractive(bool interactive);

    /// Returns the child.
    GUIActor* AddChild(std::unique_ptr<GUIActor> child);
    void DeleteChildren();
    /// Depth first, this actor included; null if there is none.
    GUIActor* FindActor(const std::string& name);
    /// Null also if the actor is of another class.
    template <typename T>
    T* FindActor(const std::string& name)
    {
        return dynamic_cast<T*>(FindActor(name));
    }
    /// Takes the first such descendant out of the tree; null if there is none.
    std::unique_ptr<GUIActor> DetachActor(const std::string& name);
    std::unique_ptr<GUIActor> DetachChild(const GUIActor* actor);
    /// The function may add and remove children.
    void ForEachChild(const std::function<void(GUIActor*)>& function);
    void CallOnChild(int index, const std::function<void(GUIActor*)>& function);
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    /// Null if out of range.
    GUIActor* GetChild(int index) const;
    GUIActor* GetParent() const { return m_parent; }
    /// A deep copy, not subscribed, that shares meshes and material instances with this tree.
    std::unique_ptr<GUIActor> CloneTree() const;

    void Setup(const std::string& name, std::unique_ptr<GUIActorBehaviour> behaviour = nullptr);
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }
    GUIActorBehaviour& GetBehaviour() { return *m_behaviour; }

    /// What a widget's events carry.
    void SetAction(const std::string& action) { m_action = action; }
    const std::string& GetAction() const { return m_action; }
    void SetArgument(const std::string& argument) { m_argument = argument; }
    const std::string& GetArgument() const { return m_argument; }

    void AddParameter(GUIAnchorKind kind, GUIAnchorUnit unit, float value);
    /// Changes the first anchor of that kind, if there is one.
    void SetParameter(GUIAnchorKind kind, GUIAnchorUnit unit, float value);
    /// The first anchor of that kind, or null.
    const GUIAnchor* FindParameter(GUIAnchorKind kind) const;
    void ClearParameters() { m_anchors.clear(); }

    void SetMaterial(const ZR::RenderProxy& proxy) { m_proxy = proxy; }
    ZR::RenderProxy& GetRenderProxy() { return m_proxy; }
    /// sRGB, 0 to 1.
    virtual void SetColor(const glm::vec4& color);
    /// Shows `texture` on this actor alone, whichever clones share its material.
    void SetTexture(std::shared_ptr<ZR::Texture> texture);
    /// Turns the quad, but not the children or the area that pointers hit, counter-clockwise about its centre.
    void SetRotation(float radians);

    /// A hidden tree is neither drawn nor hit.
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }
    /// A disabled tree is greyed out and ignores pointers.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    /// The tick of a check box; buttons show it as "selected". Posts nothing.
    void SetChecked(bool checked) { m_checked = checked; }
    bool GetChecked() const { return m_checked; }
    /// Hides or shows every other child, and makes this actor transparent or gives it `color`.
    void ShowOnlyChild(const std::string& name, bool hideOthers, const glm::vec4& color);

    /// Of this actor and its descendants, until the next layout.
    void SetClipRect(const glm::vec2& leftTop, const glm::vec2& rightBottom);

    /// As of the last layout, in GUI units.
    glm::vec2 GetCentre() const { return m_centre; }
    glm::vec2 GetHalfSize() const { return m_halfSize; }
    GUIRect GetRect() const { return GUIRect::Around(m_centre, m_halfSize); }
    /// What of the view this actor may draw on.
    const GUIRect& GetClipRect() const { return m_clipRect; }
    glm::vec2 GetUnitsPerPoint() const { return m_unitsPerPixel / m_pointsPerPixel; }

    bool IsHovered() const { return m_hovered[0] || m_hovered[1]; }
    bool IsHovered(int pointer) const { return m_hovered.at(pointer); }
    bool IsPressed() const { return m_pressed; }

protected:
    /// Copies all but the children and the place in the tree.
    GUIActor(const GUIActor& other);
    virtual std::unique_ptr<GUIActor> Clone() const;

    /// Gives the material the state that its shader shows. Called before each draw, since clones share the instance.
    virtual void UpdateMaterial(ZR::MaterialInstance& material);

    void LayoutChildren(const GUIRect& area, const GUIViewport& viewport, float dt);
    /// Visible, and so are all its ancestors.
    bool IsShown() const;
    /// Shown, and the point is inside both the rectangle and the clip rectangle.
    bool IsHit(const glm::vec2& point) const;

    ZR::RenderProxy m_proxy;
    glm::vec2 m_unitsPerPixel{0.01f};
    glm::vec2 m_pointsPerPixel{1.0f};
    glm::vec2 m_halfSize{0.0f};
    glm::vec2 m_centre{0.0f};
    glm::vec2 m_viewOffset{0.0f}; ///< The lower left corner, from the view's top left corner, y down.
    GUIRect m_clipRect;
    std::array<bool, k_pointerCount> m_hovered{};
    bool m_pressed = false;

private:
    std::unique_ptr<GUIActor> Detach(const std::function<bool(const GUIActor&)>& matches);
    void MarkEnabled(bool enabled);

    std::string m_name, m_action, m_argument;
    std::vector<GUIAnchor> m_anchors;
    GUIRect m_parentRect;
    GUIActor* m_parent = nullptr;
    std::vector<std::unique_ptr<GUIActor>> m_children;
    std::unique_ptr<GUIActorBehaviour> m_behaviour;
    glm::vec2 m_rotation{1.0f, 0.0f}; ///< Cosine and sine.
    float m_time = 0.0f;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_checked = false;
};

/// An actor class whose clone is a plain copy of itself: `class Label : public Cloneable<Label, GUIActor>`.
template <class Actor, class Base>
class Cloneable : public Base
{
protected:
    using Base::Base;

    std::unique_ptr<GUIActor> Clone() const override
    {
        return std::make_unique<Actor>(static_cast<const Actor&>(*this));
    }
};
