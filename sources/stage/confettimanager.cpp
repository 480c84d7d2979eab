/*
 * Creates confetti bursts at the held object, around a grid for a shared party signal, and at
 * other users' hands, then updates them until they finish. Shared times are compared with the last
 * ones seen, so a changed value acts once and not in every frame. `Update` emits first and
 * advances last, so new bursts already move in the same frame.
 */
#include "stage/confettimanager.h"

#include "application/sceneservices.h"
#include "geometryrenderer/geometryrenderer.h"
#include "interactiveobject/interactiveobject.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationstatus.h"
#include "statesync/worldstate.h"
#include "zrframework/zrcamera/vrworldtransform.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int k_gridCells = 7;
constexpr int k_burstsPerCell = 2;
// The rows sit a little further apart than the columns.
constexpr glm::vec2 k_cellSpacing(0.6666667f, 0.67f);
// Seven columns run from x = -2 to about 2, and seven rows from y = -2 to 2.02.
constexpr glm::vec2 k_gridCorner(-2, -2);
constexpr glm::vec3 k_up(0, 0, 1);

bool IsOnBorder(int cell) { return cell == 0 || cell == k_gridCells - 1; }

/// A value from a peer that is not a number counts as none, so it cannot differ from itself every frame.
double Finite(double value) { return std::isfinite(value) ? value : 0; }
} // namespace

ConfettiManager::ConfettiManager(const SceneServices& scene, const SessionServices& session,
                                 const NarrationStatus& narration)
    : m_geometry(*scene.geometry),
      m_world(*scene.world),
      m_client(*session.client),
      m_state(*session.world),
      m_narration(narration)
{
}

void ConfettiManager::Emit(const glm::vec3& origin, const glm::vec3& direction)
{
    ConfettiEmitter& burst = m_bursts.emplace_back(origin, direction);
    burst.Update(m_geometry, 0);
}

void ConfettiManager::ShootConfetti()
{
    for (int i = 0; i < k_gridCells; ++i)
        for (int j = 0; j < k_gridCells; ++j)
        {
            // Skips the inner 25 of 49 cells: the remaining 24 give 48 bursts per call.
            if (!IsOnBorder(i) && !IsOnBorder(j))
                continue;
            const glm::vec2 cell = glm::vec2(i, j) * k_cellSpacing + k_gridCorner;
            for (int burst = 0; burst < k_burstsPerCell; ++burst)
                Emit({cell, 0}, k_up);
        }
}

void ConfettiManager::Update(float seconds)
{
    EmitFromHeldObject();
    // User streams emit from in here, so they add bursts only in frames where this holds.
    if (m_state.m_isDirty || m_narration.IsPlaying())
        FollowSharedState(m_state.Values());
    Advance(seconds);
}

void ConfettiManager::EmitFromHeldObject()
{
    if (!m_emitter)
        return;
    const glm::mat4 rotation = m_world.TransformMatrix(m_emitter->GetRotation());
    // The third column is the object's z axis; confetti leaves along its negative.
    Emit(m_world.TransformPoint(m_emitter->GetPosition()), -glm::vec3(rotation[2]));
}

void ConfettiManager::FollowSharedState(const StateSync::WorldValues& values)
{
    const double party = Finite(values.partyMode);
    // Zero is neither acted on nor remembered: once 5 has fired, going to 0 and back to 5 fires
    // nothing more.
    if (party != m_lastPartyTime && party != 0)
    {
        m_lastPartyTime = party;
        ShootConfetti();
    }
    for (uint32_t slot = 0; slot < StateSync::k_userSlotCount; ++slot)
        FollowUserStream(values, slot);
}

void ConfettiManager::FollowUserStream(const StateSync::WorldValues& values, uint32_t slot)
{
    const StateSync::Confetti& entry = values.confetti[slot];
    const double value = Finite(entry.time);
    // A change to zero ends a stream, and the flag tells which hand's stream starts or ends. This
    // is tracked for the local slot too, before the return below.
    if (value != m_lastUserConfetti[slot])
    {
        (entry.flag ? m_streamsFromRightHand : m_streamsFromLeftHand)[slot] = value != 0;
        m_lastUserConfetti[slot] = value;
    }

    // The local user's own stream leaves the held object instead.
    if (m_client.GetState() == MultiplayerClient::Connected && m_client.GetUserId() == static_cast<int>(slot))
        return;
    const auto emitFrom = [this](const glm::mat4& hand) { Emit(glm::vec3(hand[3]), -glm::vec3(hand[2])); };
    // The right hand wins if both streams are on.
    if (m_streamsFromRightHand[slot])
        emitFrom(values.rightHandleTransforms[slot]);
    else if (m_streamsFromLeftHand[slot])
        emitFrom(values.leftHandleTransforms[slot]);
}

void ConfettiManager::Advance(float seconds)
{
    // `Update` returns true for a burst that is to be removed.
    std::erase_if(m_bursts, [&](ConfettiEmitter& burst) { return burst.Update(m_geometry, seconds); });
}
