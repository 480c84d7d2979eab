#pragma once

#include <glm/glm.hpp>

#include <optional>

namespace ZR
{
/// Where the user's room lies in the world: a turn about the vertical z axis, then a translation. Frame thread only.
class VRWorldTransform
{
public:
    void SetRotation(float radians);
    float GetRotation() const { return m_angle; }
    void SetTranslation(const glm::vec3& translation) { m_translation = translation; }
    glm::vec3 GetTranslation() const { return m_translation; }

    /// The viewer's orientation in the room.
    void SetRoomMatrix(const glm::mat4& matrix) { m_roomMatrix = matrix; }
    const glm::mat4& GetRoomMatrix() const { return m_roomMatrix; }

    /// The viewer's orientation in the world.
    glm::mat4 GetMatrix() const { return m_rotation * m_roomMatrix; }

    /// From room to world, and back.
    glm::vec3 TransformPoint(const glm::vec3& point) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& point) const;

    /// These turn and do not translate.
    glm::mat4 TransformMatrix(const glm::mat4& matrix) const { return m_rotation * matrix; }
    glm::mat4 InverseTransformMatrix(const glm::mat4& matrix) const { return m_inverseRotation * matrix; }

    /// The world pose of a device tracked in the room.
    glm::mat4 TransformPose(const glm::mat4& orientation, const glm::vec3& position) const;

    /// Both positions are set in room space and, but for the raw one, read in world space.
    void SetTrackedPosition(const glm::vec3& position) { m_trackedPosition = position; }
    glm::vec3 GetRawTrackedPosition() const { return m_trackedPosition; }
    glm::vec3 GetTrackedPosition() const { return TransformPoint(m_trackedPosition); }
    void SetHeadPosition(const glm::vec3& position) { m_headPosition = position; }
    glm::vec3 GetHeadPosition() const { return TransformPoint(m_headPosition); }

    /// Glide there in a tenth of a second. The two animations share a clock, which either restarts.
    void MoveTo(const glm::vec3& translation);
    void RotateTo(float radians);
    void StopAnimation();
    void Update(float seconds);

private:
    template <typename T>
    struct Animation
    {
        T start;
        T target;
    };

    glm::mat4 m_rotation{1};
    glm::mat4 m_inverseRotation{1};
    float m_angle = 0;
    glm::vec3 m_translation{0};
    glm::mat4 m_roomMatrix{1};
    glm::vec3 m_trackedPosition{0};
    glm::vec3 m_headPosition{0};
    std::optional<Animation<glm::vec3>> m_move;
    std::optional<Animation<float>> m_turn;
    int m_elapsedMilliseconds = 0;
};
} // namespace ZR
