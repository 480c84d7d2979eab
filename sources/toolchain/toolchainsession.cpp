// The toolchain in a session. Only the names of the tools and the poses of the hands travel: everyone draws the other
// users' tools with instances of their own.

#include "configsettings/configmanager.h"
#include "core.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "room/seating.h"
#include "statesync/worldstate.h"
#include "toolchain/toolchain.h"
#include "zrframework/zrcamera/vrworldtransform.h"

namespace
{
constexpr int k_lastSeatedSlot = 10;
constexpr float k_overShoulderDistance = 0.4f;
// Sent for a hand without a controller. The receiver tests for exact equality and draws nothing
// for it.
constexpr glm::mat4 k_untracked(1);

/// Each user's, for the left hand and then the right.
class SharedToolNames
{
public:
    explicit SharedToolNames(const StateSync::WorldState& state)
        : m_names{state.m_buffer.GetSlot(StateSync::Sections::FirstToolNames),
                  state.m_buffer.GetSlot(StateSync::Sections::SecondToolNames)}
    {
    }

    std::string Get(int slot, bool rightHand) const
    {
        // The cast turns a negative slot into a huge index, so it gets the empty name, like a slot
        // past the end.
        return size_t(slot) < m_names[rightHand].size() ? m_names[rightHand][slot] : "";
    }

private:
    std::array<StateSync::UserStrings, 2> m_names;
};

bool IsLookingOverShoulder(const glm::vec3& viewer, const glm::mat4& head)
{
    const glm::vec3 offset = viewer - glm::vec3(head[3]);
    // The viewer must be on the +z side of the head and near it. For an unturned head at the
    // origin, a viewer at (0, 0, 0.3) counts, while one at (0, 0, -0.3) or (0, 0, 0.5) does not.
    return glm::dot(offset, glm::vec3(head[2])) > 0 && glm::length(offset) < k_overShoulderDistance;
}

// Takes a world pose back into the controller's own space, from which
// `GetControllerTipWorldPosition` maps to the world again.
void SetWorldPose(Controller& controller, const ZR::VRWorldTransform& world, const glm::mat4& pose)
{
    controller.SetPosition(world.InverseTransformPoint(pose[3]));
    controller.SetTransform(world.InverseTransformMatrix(glm::mat3(pose)));
}
} // namespace

void Toolchain::ShareToolNames()
{
    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    client.UpdateToolNames(GetLeftToolName(), GetRightToolName());
    client.UpdateHardwareType(uint8_t(Hands::GetHeadsetType(*m_core)));
    if (GetLeftToolName() == "CutplaneTool" || GetRightToolName() == "CutplaneTool")
        client.UpdateCutplaneAngleOffset(ConfigManager::GetFloatVariable("cutplaneAngleOffset"));
}

void Toolchain::ShareHands()
{
    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    if (!client.IsActiveState())
        return;

    const auto getPose = [this](const ControllerPtr& controller) {
        if (!controller)
            return k_untracked;
        glm::mat4 pose = Hands::GetWorldPose(*m_core, *controller);
        // In mirror mode poses travel relative to the table's centre; the receiver passes them to
        // `Room::PlaceAtUserSeat`. Subtracting 0 from w leaves it at 1.
        if (Hands::IsMirrorMode(*m_core))
            pose[3] -= glm::vec4(Room::GetTableCenter(), 0);
        return pose;
    };
    client.UpdateHandleTransforms(getPose(GetLeftController()), getPose(GetRightController()));

    // A session that has just been joined knows nothing of tools that were chosen before.
    const int slot = client.GetUserId();
    const SharedToolNames names(*m_core->GetWorldState());
    const auto isMissing = [&](bool right) { return GetHeldTool(right) && names.Get(slot, right).empty(); };
    // The names are sent again each frame until they appear in the user's own slot. A negative id
    // is ruled out first, since its names would seem missing forever.
    if (slot >= 0 && (isMissing(false) || isMissing(true)))
        ShareToolNames();
}

void Toolchain::DrawRemoteTools(const ZR::Camera& camera)
{
    const MultiplayerClient& client = *m_core->GetMultiplayerClient();
    // A narration replays its narrator's tools, as slot 0.
    const bool isReplaying = m_core->GetNarrationPlayer()->IsReplaying();
    if (client.GetState() != MultiplayerClient::Connected && client.GetState() != MultiplayerClient::Paused &&
        !isReplaying)
        return;

    const ZR::VRWorldTransform& world = *m_core->GetVRWorldTransform();
    const StateSync::WorldValues& shared = m_core->GetWorldState()->Values();
    const SharedToolNames names(*m_core->GetWorldState());
    const bool seated = shared.isMirrorModeEnabled;

    const auto drawHand = [&](int slot, bool right) {
        // A copy, because seating changes the pose in place.
        glm::mat4 pose = right ? shared.rightHandleTransforms[slot] : shared.leftHandleTransforms[slot];
        const ToolPtr tool = m_toolFactory.GetRemoteTool(names.Get(slot, right), right);
        // Tested before seating, after which an untracked pose could no longer be told by its
        // value.
        if (!tool || pose == k_untracked)
            return;
        if (seated)
            Room::PlaceAtUserSeat(pose, slot, client.GetUserId(), m_core->GetRoom());

        // One controller, and one instance of each tool and hand, serve all the other users.
        // Posing, handing over and drawing must therefore be finished for one user before the next
        // begins.
        SetWorldPose(*m_remoteController, world, pose);
        m_remoteController->isRightHand = right;
        tool->SetController(m_remoteController);
        DrawTool(*tool, camera);

        const RemoteUser user{slot, shared.hardwareTypes[slot], shared.cutplaneAngleOffsets[slot]};
        tool->ForEachComponent([&](ToolComponent& component) { component.DrawForRemoteUser(user); });
    };

    // The last seated slot is included, so 11 slots are visited when seated.
    const int slotCount = seated ? k_lastSeatedSlot + 1 : int(StateSync::k_userSlotCount);
    for (int slot = 0; slot < slotCount; ++slot)
    {
        const bool isNarrator = isReplaying && slot == 0;
        // The shift comes before the mask. If the client slots are 5, bits 0 and 2 are set, so for
        // user 0 only slot 2 counts as another user.
        const bool isOtherUser = slot != client.GetUserId() && (client.GetClientSlots() >> slot & 1);
        // Neither the narrator nor seated users are hidden, however near the viewer is.
        const bool isHidden =
            !isNarrator && !seated && IsLookingOverShoulder(world.GetHeadPosition(), shared.headTransforms[slot]);
        if ((isNarrator || isOtherUser) && !isHidden)
        {
            drawHand(slot, false);
            drawHand(slot, true);
        }
    }
}
