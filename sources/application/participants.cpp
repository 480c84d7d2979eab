/*
 * Draws the other users of a session, and the user's own avatar on request. Draw walks a bit mask
 * of slots; AddUser decides whether and where a head appears, picks a model or a simple avatar and
 * adds the badges. Models go to the avatar manager, whereas simple avatars, antennas and badges
 * gather in one geometry renderer, which is reset first and drawn at the end.
 */
#include "application/participants.h"

#include "audio/scene/audioscene.h"
#include "avatarmanager/avatarmanager.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "room/seating.h"
#include "statesync/worldstate.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <glm/gtc/quaternion.hpp>

#include <bit>

namespace
{
constexpr float k_personalSpace = 0.5f;
constexpr int k_lastSlotAtTable = 10;
/// At the table a head keeps only a tenth of its own turn.
constexpr float k_tableSteadying = 0.9f;
/// The voice level at which a mouth is open.
constexpr float k_loudestVoice = 8192;

// The mask comes last because shifting a negative value drags the sign along: 0xFF102030 gives
// (16, 32, 48).
glm::ivec3 RgbOfArgb(int32_t argb) { return glm::ivec3(argb >> 16, argb >> 8, argb) & 0xFF; }

glm::mat4 Steady(const glm::mat4& head)
{
    // The level pose is a quarter turn about x, which stands the head's y axis up along the
    // world's z. The cast back to a matrix drops the position, so AddUser reads it beforehand.
    const glm::quat level = glm::angleAxis(glm::half_pi<float>(), glm::vec3(1, 0, 0));
    return glm::mat4_cast(glm::slerp(glm::quat_cast(head), level, k_tableSteadying));
}
} // namespace

ParticipantRenderer::ParticipantRenderer(Core& core) : m_core(core) { m_geometry.CreatePrograms(); }

void ParticipantRenderer::Draw(uint32_t slots, int ownSlot, const glm::vec3& viewer)
{
    m_geometry.Reset(false);
    // Clears the lowest set bit each time: 1010 in binary visits slots 1 and 3, then ends at 0.
    for (; slots != 0; slots &= slots - 1)
    {
        if (const int slot = std::countr_zero(slots); slot != ownSlot)
            AddUser(slot, ownSlot, viewer);
    }
    m_geometry.DrawIdentity(*m_core.GetCamera());
}

void ParticipantRenderer::AddUser(int slot, int ownSlot, const glm::vec3& viewer)
{
    const auto& world = m_core.GetWorldState()->Values();
    glm::mat4 head = world.headTransforms[slot];
    const glm::vec3 toViewer = viewer - glm::vec3(head[3]);
    const bool atTable = world.isMirrorModeEnabled;
    // At the table, slots above 10 are not shown. Elsewhere a head less than 0.5 from the viewer
    // is left out.
    if (atTable ? slot > k_lastSlotAtTable : glm::length(toViewer) < k_personalSpace)
        return;

    // The third column points out of the back of the head, so a negative product means that the
    // viewer is in front.
    const bool facesViewer = atTable || glm::dot(toViewer, glm::vec3(head[2])) < 0;
    if (atTable)
    {
        head = Steady(head);
        Room::GetUserSeatTransform(head, slot, ownSlot, m_core.GetRoom());
    }

    const glm::ivec3 color = RgbOfArgb(world.userColors[slot]);
    const int emotion = world.inactiveUsers[slot] ? int(GeometryRenderer::Inactive) : world.userEmotions[slot];
    // A level of 4096 gives 0.5; voices louder than 8192 go beyond 1 here.
    const float mouth = float(m_core.GetAudioScene()->GetUserAmplitude(slot)) / k_loudestVoice;
    if (m_core.GetAvatarManager()->HasUserAvatar(slot))
        DrawModel(slot, head, mouth, emotion, color);
    else
        m_geometry.DrawAvatar(color, head, mouth, facesViewer, emotion);
    AddBadges(slot, head, color);
}

void ParticipantRenderer::DrawOwnAvatar(const glm::mat4& head, float mouth)
{
    m_geometry.Reset(false);
    DrawModel(AvatarManager::k_ownSlot, head, mouth, ConfigManager::GetIntVariable("avatarEmotion"),
              RgbOfArgb(ConfigManager::GetIntVariable("avatarColorARGB")));
    m_geometry.DrawIdentity(*m_core.GetCamera());
}

/// A model has no antenna of its own to wave at a party.
void ParticipantRenderer::DrawModel(int slot, const glm::mat4& head, float mouth, int emotion, const glm::ivec3& color)
{
    m_core.GetAvatarManager()->Draw(m_core.GetCamera(), slot, head, mouth, Avatar::Emotion(emotion));
    if (emotion == Avatar::Party)
        m_geometry.DrawAvatarAntenna(color, head);
}

void ParticipantRenderer::AddBadges(int slot, const glm::mat4& head, const glm::ivec3& color)
{
    const auto& world = m_core.GetWorldState()->Values();
    if (world.areMenusOpen >> slot & 1)
    {
        for (const float x : {-0.1f, 0.0f, 0.1f})
            m_geometry.AddVertex(head * glm::vec4(x, 0.2f, 0, 1), 0.015f, {color, 127});
        m_geometry.CommitSpheres();
    }
    if (world.mutedUsers >> slot & 1)
        AddIcon("micOffRed.pvr", head, {-0.05f, 0.25f}, 0.1f);
    // Slot 0 gets no star even when it presents.
    if (slot != 0 && int(world.GetPresenter()) == slot)
        AddIcon("starGold.pvr", head, {-0.1f, 0.225f}, 0.05f);
}

void ParticipantRenderer::AddIcon(const char* texture, const glm::mat4& head, glm::vec2 topLeft, float size)
{
    // The corners lie in the head's own axes: a top left of (-0.05, 0.25) with size 0.1 spans x
    // from -0.05 to 0.05 and y from 0.15 to 0.25.
    for (const glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(size, 0), glm::vec2(0, -size)})
        m_geometry.AddVertex(head * glm::vec4(topLeft + corner, -0.02f, 1), 0, glm::ivec4(0));
    m_geometry.SetTexture(ZR::TextureManager::GetInstance()->GetTexture(texture, true));
    m_geometry.CommitAlphaTriangles(false);
}
