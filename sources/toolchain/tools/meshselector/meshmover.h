#pragma once

#include "toolchain/toolcomponent.h"

#include <glm/glm.hpp>

class VoxelProject;

/// Drags the selected mesh of the loaded project, or else of the attached one, with the controller: from the start of
/// a grab the mesh keeps its pose relative to the hand, and each frame's pose is stored and shared. The mesh selector
/// starts and ends the grabs. Frame thread only.
class MeshMover : public ToolComponent
{
public:
    enum class Target
    {
        None,
        Main,     ///< The selected mesh of the loaded project.
        Attached, ///< That of the attached project.
    };

    using ToolComponent::ToolComponent;

    void StartGrab(const ControllerPtr& controller);
    /// Always ends the grab, whatever is selected by then.
    void EndGrab(const ControllerPtr& controller);
    void Update(float seconds) override;
    void OnPutAway() override;

    Target GetTarget() const { return m_target; }

private:
    struct Grab
    {
        glm::mat4 pose{1}; ///< The controller's, in the project, when the grab began.
        glm::mat4 result{1};
    };

    /// The project whose selected mesh a grab of `target` moves, if it has one.
    VoxelProject* FindProject(Target target) const;
    glm::mat4 GetPose(const ControllerPtr& controller, Target target) const;
    void ComputeDrag(const ControllerPtr& controller);
    void ApplyDrag(Target target, const glm::mat4& result) const;

    Target m_target = Target::None;
    Grab m_main, m_attached;
    glm::vec3 m_lastHapticPosition{0};

    /// Shared by the movers of both hands: the grabbed mesh's transform, the set's times its own, at the grab's start.
    static inline glm::mat4 s_grabStartMain{1};
    static inline glm::mat4 s_grabStartAttached{1};
};
