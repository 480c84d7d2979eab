#pragma once

#include <glm/mat4x4.hpp>

#include <functional>
#include <memory>

/// Something in the room that a hand can point at, grab and move. Its owner registers it in the `ObjectScene`; the
/// tools keep its flags and run its callbacks. Frame thread only.
class InteractiveObject
{
public:
    using Callback = std::function<void()>;
    /// Is told whether it is the primary hand.
    using HoverCallback = std::function<void(bool)>;

    virtual ~InteractiveObject() = default;

    virtual glm::mat4 GetTransform() const = 0;
    virtual void SetTransform(const glm::mat4& transform) = 0;
    virtual bool HitTest(const glm::vec3& point, float tolerance) const = 0;
    /// Whether two hands may resize it.
    virtual bool IsScalable() const = 0;
    virtual bool IsMovable() const { return true; }

    /// The rotation's [3][3] must be 1.
    void SetPositionAndRotation(const glm::vec3& position, const glm::mat4& rotation);
    const glm::vec3& GetPosition() const { return m_position; }
    void SetPosition(const glm::vec3& position) { m_position = position; }
    const glm::mat4& GetRotation() const { return m_rotation; }
    void SetRotation(const glm::mat4& rotation) { SetPositionAndRotation(m_position, rotation); }

    bool IsEnabled() const { return m_isEnabled; }
    void SetEnabled(bool enabled) { m_isEnabled = enabled; }
    int GetPriority() const { return m_priority; }
    void SetPriority(int priority) { m_priority = priority; }
    bool IsHovered() const { return m_isHoveredPrimary || m_isHoveredSecondary; }

    /// Marks it held, telling its owner unless it already was.
    void Grab();
    /// Marks it let go, telling its owner if it was held.
    void Release();

    void SetOnGrab(Callback callback) { m_onGrab = std::move(callback); }
    void SetOnRelease(Callback callback) { m_onRelease = std::move(callback); }
    void SetOnDeselect(Callback callback) { m_onDeselect = std::move(callback); }
    void SetOnHoverBegin(HoverCallback callback) { m_onHoverBegin = std::move(callback); }
    void SetOnHoverEnd(HoverCallback callback) { m_onHoverEnd = std::move(callback); }

    glm::mat4 m_rotation{1};
    glm::vec3 m_position{0};
    bool m_isEnabled = true;
    bool m_isGrabbed = false;
    /// Set by a grab, and left for the owner to clear once it has noticed.
    bool m_wasGrabbed = false;
    bool m_isHoveredPrimary = false;
    bool m_isHoveredSecondary = false;
    bool m_vibrateOnHover = true;
    int m_priority = 0;

    /// Any of them may be empty.
    Callback m_onGrab;
    Callback m_onRelease;
    /// The hand that held it last has taken another object.
    Callback m_onDeselect;
    HoverCallback m_onHoverBegin;
    HoverCallback m_onHoverEnd;
};

class InteractivePoint : public InteractiveObject
{
public:
    glm::mat4 GetTransform() const override;
    void SetTransform(const glm::mat4& transform) override;
    bool HitTest(const glm::vec3& point, float tolerance) const override;
    bool IsScalable() const override { return false; }

    float GetRadius() const { return m_radius; }
    void SetRadius(float radius) { m_radius = radius; }

private:
    float m_radius = 0.1f;
};

/// A button that stays in place.
class InteractiveFixedPoint : public InteractivePoint
{
public:
    bool IsMovable() const override { return false; }
};

/// A box that spans from its origin to its size, in its own frame.
class InteractiveCuboid : public InteractiveObject
{
public:
    glm::mat4 GetTransform() const override;
    /// Averages a scale that is not uniform.
    void SetTransform(const glm::mat4& transform) override;
    bool HitTest(const glm::vec3& point, float tolerance) const override;
    bool IsScalable() const override { return true; }

    const glm::vec3& GetSize() const { return m_size; }
    void SetSize(const glm::vec3& size) { m_size = size; }
    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }

private:
    glm::vec3 m_size{0};
    float m_scale = 1;
};

using InteractiveObjectPtr = std::shared_ptr<InteractiveObject>;
using InteractivePointPtr = std::shared_ptr<InteractivePoint>;
using InteractiveCuboidPtr = std::shared_ptr<InteractiveCuboid>;
