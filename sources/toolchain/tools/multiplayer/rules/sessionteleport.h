#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <optional>

/// Where the world must lie for the user to stand in another user's place, looking their way. The world's vertical axis
/// is z; a head looks along its -z.
namespace SessionTeleport
{
/// The world's turn about z, in radians, that makes the viewer's horizontal direction in the room that of the other
/// head: from 0 for the same direction to pi for the opposite one. Nothing when either looks straight up or down, or
/// when the head is not finite.
std::optional<float> FacingTurn(const glm::mat4& otherHead, const glm::mat4& roomMatrix);

/// The translation that puts the viewer's head, now at `ownHead`, on the other head's position.
glm::vec3 MoveOnto(const glm::vec3& translation, const glm::vec3& ownHead, const glm::mat4& otherHead);

/// A head transform that can be teleported to.
bool IsFinite(const glm::mat4& head);
} // namespace SessionTeleport
