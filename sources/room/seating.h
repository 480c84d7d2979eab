#pragma once

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <vector>

class RoomManager;

namespace Room
{
/// The values are sent to peers.
enum TableMode : uint8_t
{
    NoTable,
    ConferenceTable,
    RoundTable,
    FacingChairs
};

/// Where the chairs stand, at most twelve. A chair looks along its own -x.
std::vector<glm::mat4> ArrangeChairs(TableMode mode, int count);

// In mirror mode the other users of a session are shown around the conference table, wherever their heads really are.

/// Where the own user sits.
glm::vec3 GetTableCenter();
/// At head height; the origin unless the room has ten chairs.
glm::vec3 GetSeatPosition(int seat, const RoomManager* room);
/// Turns a head towards the own user and puts it at its user's seat.
void GetUserSeatTransform(glm::mat4& transform, int slot, int ownSlot, const RoomManager* room);
/// The same for something that is placed relative to the head, and keeps its offset.
void PlaceAtUserSeat(glm::mat4& transform, int slot, int ownSlot, const RoomManager* room);
} // namespace Room
