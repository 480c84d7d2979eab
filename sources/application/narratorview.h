#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <optional>

class Core;

/// Where a narration being filmed looks from.
struct RecordedView
{
    glm::vec3 position;
    glm::vec3 direction;
    glm::vec3 up;
};

/// The recorded viewer in third person, else the narrator's head (participant 0); none unless a narration is filmed.
std::optional<RecordedView> GetRecordedView(const Core& core);

/// Whether a capture view follows the recorded narrator: a flat film of a narration that plays.
bool ShouldFollowNarrator(const Core& core);

/// Carries the capture's camera after the recorded narrator, eased by "cameraSmoothing" at the capture's frame rate,
/// and lets the volumes refine the data for that head. Frame thread only.
class NarratorFollower
{
public:
    void Follow(Core& core);
    /// The next `Follow` starts at the narrator.
    void Reset() { m_position.reset(); }

private:
    glm::quat m_rotation{1, 0, 0, 0};
    std::optional<glm::vec3> m_position;
};
