#pragma once

#include "geometryrenderer/confettiemitter.h"
#include "statesync/worldvalues.h"

#include <array>
#include <memory>
#include <vector>

class GeometryRenderer;
class InteractiveObject;
class MultiplayerClient;
class NarrationStatus;
struct SceneServices;
struct SessionServices;

namespace StateSync
{
class WorldState;
}

namespace ZR
{
class VRWorldTransform;
}

/// The room's confetti: celebrations, the stream from an object the local user holds, and the streams that the
/// session's users (or a narration played back) announce for their hands. Frame thread only.
class ConfettiManager
{
public:
    /// Draws into the scene's geometry, in the room's place, and follows the session's world state.
    ConfettiManager(const SceneServices& scene, const SessionServices& session, const NarrationStatus& narration);

    /// Two bursts on each border cell of a 7 × 7 grid on the floor, straight up.
    void ShootConfetti();

    std::shared_ptr<InteractiveObject> GetEmitter() const { return m_emitter; }
    /// While set, a burst leaves the object along its −z axis every frame. Null clears it.
    void SetEmitter(std::shared_ptr<InteractiveObject> emitter) { m_emitter = std::move(emitter); }

    /// Right after the multiplayer client's update of the same frame.
    void Update(float seconds);

private:
    /// Starts a burst and draws it where it begins, in this frame.
    void Emit(const glm::vec3& origin, const glm::vec3& direction);
    void EmitFromHeldObject();
    void FollowSharedState(const StateSync::WorldValues& values);
    void FollowUserStream(const StateSync::WorldValues& values, uint32_t slot);
    void Advance(float seconds);

    std::vector<ConfettiEmitter> m_bursts;
    GeometryRenderer& m_geometry;
    const ZR::VRWorldTransform& m_world;
    const MultiplayerClient& m_client;
    const StateSync::WorldState& m_state;
    const NarrationStatus& m_narration;
    std::array<double, StateSync::k_userSlotCount> m_lastUserConfetti{};
    double m_lastPartyTime = 0;
    std::shared_ptr<InteractiveObject> m_emitter;
    std::array<bool, StateSync::k_userSlotCount> m_streamsFromLeftHand{};
    std::array<bool, StateSync::k_userSlotCount> m_streamsFromRightHand{};
};
