#pragma once

#include <glm/glm.hpp>

#include <memory>

namespace ZR
{
class RenderProxy;
}

/// Adjusts an actor's rectangle at each layout. A layout file names one in the attribute "actor". The base does
/// nothing.
class GUIActorBehaviour
{
public:
    virtual ~GUIActorBehaviour() = default;

    /// The rectangle is computed afresh before each call, so changes do not add up.
    virtual void Update(float dt, ZR::RenderProxy& proxy, glm::vec2& halfSize, glm::vec2& centre, bool focused,
                        bool pressed);
    /// A new, enabled behaviour of the same class.
    virtual std::unique_ptr<GUIActorBehaviour> Clone() const;

    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

private:
    bool m_enabled = true;
};
