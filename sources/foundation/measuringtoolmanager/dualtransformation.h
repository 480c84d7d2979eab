#pragma once

#include "interactiveobject/interactiveobject.h"

#include <glm/glm.hpp>

/// An object that hands move in the room and that also travels with a project. Its second pose is the one in the
/// project's local coordinates; its owner keeps the two in step.
template <class Base>
class DualTransformation : public Base
{
public:
    void SetTransform(const glm::mat4& transform) override
    {
        Base::SetTransform(transform);
        if (m_onTransformChanged)
            m_onTransformChanged();
    }

    void SetTransformChangedCallback(InteractiveObject::Callback callback)
    {
        m_onTransformChanged = std::move(callback);
    }

    /// The rotation's [3][3] must be 1.
    void SetSecondTransformation(const glm::vec3& position, const glm::mat4& rotation);
    const glm::vec3& GetSecondPosition() const { return m_secondPosition; }

protected:
    glm::mat4 m_secondRotation{1};
    glm::vec3 m_secondPosition{0};

private:
    InteractiveObject::Callback m_onTransformChanged;
};

/// The place where a length's value is shown.
class InteractivePointDualTransformation : public DualTransformation<InteractivePoint>
{
public:
    explicit InteractivePointDualTransformation(int index) : m_index(index) {}

    /// The number under which the length is stored.
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }

private:
    int m_index;
};

/// The scale bar.
class InteractiveCuboidDualTransformation : public DualTransformation<InteractiveCuboid>
{
public:
    float GetSecondScale() const { return m_secondScale; }
    void SetSecondScale(float scale) { m_secondScale = scale; }
    /// From the unit cube to the project's local coordinates.
    glm::mat4 GetSecondMatrix() const;

private:
    float m_secondScale = 1;
};
