/*
 * Computes chair transforms from a mode and a count, and turns a session user's slot into a place
 * at the table. The second part goes from slot to seat, from seat to chair, and reads that chair's
 * transform back from the `RoomManager`, so the room must have arranged its chairs in an `Update`
 * before.
 */
#include "room/seating.h"

#include "room/roommanager.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <numbers>

namespace Room
{
namespace
{
constexpr float k_pi = std::numbers::pi_v<float>;
constexpr int k_maxChairs = 12;
constexpr float k_roundTableRadius = 1.3f;
constexpr float k_seatedHeadHeight = 1.1f;
/// The first seats are across the table, the last ones beside the own user.
constexpr int k_chairOfSeat[] = {2, 8, 6, 9, 5, 7, 4, 0, 3, 1};
constexpr int k_seatCount = std::size(k_chairOfSeat);

glm::mat4 Turn(float radians) { return glm::rotate(glm::mat4(1), radians, {0, 0, 1}); }

glm::mat4 Move(const glm::vec3& offset) { return glm::translate(glm::mat4(1), offset); }

/// `side` is -1 or 1; the chair looks towards y = 0.
glm::mat4 PlaceChair(float x, float side) { return Move({x, side, 0}) * Turn(side * k_pi / 2); }

glm::mat4 GetSeatFrame(int slot, int ownSlot, const RoomManager* room)
{
    // The own user takes no seat, so later slots move up: with own slot 2, slot 3 gets seat 2.
    const int seat = slot > ownSlot ? slot - 1 : slot;
    const glm::vec3 position = GetSeatPosition(seat, room);
    const glm::vec2 toCentre(GetTableCenter() - position);
    // Runs from -1 to 1 and scales the swing, so a head further to the side turns more. The check
    // avoids dividing by zero.
    const float sideways = glm::length(toCentre) > 0 ? toCentre.x / glm::length(toCentre) : 0;
    const float swing = seat < 5 ? 0.375f * k_pi : -0.45f * k_pi;
    return Move(position) * Turn((seat < 6 ? k_pi : 0) + swing * sideways);
}
} // namespace

std::vector<glm::mat4> ArrangeChairs(TableMode mode, int count)
{
    if (mode == FacingChairs)
        return {PlaceChair(0, -1), PlaceChair(0, 1)};

    count = std::clamp(count, 0, k_maxChairs);
    // An odd chair goes to the near side: seven become four and three.
    const int nearSide = (count + 1) / 2;
    std::vector<glm::mat4> chairs;
    for (int i = 0; i < count; ++i)
    {
        // The conference rows start at x = -2, one unit apart. Around the round table, chairs are
        // 30 degrees apart, enough for twelve.
        if (mode == ConferenceTable)
            chairs.push_back(i < nearSide ? PlaceChair(float(i - 2), -1) : PlaceChair(float(i - nearSide - 2), 1));
        else if (mode == RoundTable)
            chairs.push_back(Turn(float(i) * k_pi / 6) * Move({0, -k_roundTableRadius, 0}) * Turn(-k_pi / 2));
    }
    return chairs;
}

glm::vec3 GetTableCenter() { return {0, -0.9f, 1.3f}; }

glm::vec3 GetSeatPosition(int seat, const RoomManager* room)
{
    const std::vector<glm::mat4> chairs = room->GetChairTransforms();
    // Both are checked because a new count takes effect on the transforms only in the next
    // `Update`, and `FacingChairs` ignores it.
    if (room->GetChairCount() != k_seatCount || chairs.size() != k_seatCount)
        return glm::vec3(0);
    // With ten chairs, seat 1 is chair 8, at x = 8 - 5 - 2 = 1 and y = 1.
    const int chair = k_chairOfSeat[seat >= 0 && seat < k_seatCount ? seat : 0];
    return glm::vec3(chairs[chair][3]) + glm::vec3(0, 0, k_seatedHeadHeight);
}

void GetUserSeatTransform(glm::mat4& transform, int slot, int ownSlot, const RoomManager* room)
{
    // Drops the head's real position but keeps its rotation.
    transform[3] = {0, 0, 0, 1};
    PlaceAtUserSeat(transform, slot, ownSlot, room);
}

void PlaceAtUserSeat(glm::mat4& transform, int slot, int ownSlot, const RoomManager* room)
{
    transform = GetSeatFrame(slot, ownSlot, room) * transform;
}
} // namespace Room
