#pragma once

#include "geometryrenderer/geometryrenderer.h"

class Core;

/// Draws the other users of a session as heads, with badges for an open menu, a muted microphone and the presenter.
class ParticipantRenderer
{
public:
    explicit ParticipantRenderer(Core& core);

    /// For Core's camera. Bit n of `slots` stands for the user in slot n; heads too near the viewer are left out.
    void Draw(uint32_t slots, int ownSlot, const glm::vec3& viewer);
    /// The user themself with the avatar model they chose, as a camera that films them shows them.
    void DrawOwnAvatar(const glm::mat4& head, float mouth);

private:
    void AddUser(int slot, int ownSlot, const glm::vec3& viewer);
    void DrawModel(int slot, const glm::mat4& head, float mouth, int emotion, const glm::ivec3& color);
    void AddBadges(int slot, const glm::mat4& head, const glm::ivec3& color);
    void AddIcon(const char* texture, const glm::mat4& head, glm::vec2 topLeft, float size);

    Core& m_core;
    /// Not Core's, which would keep the heads of one view for the next.
    GeometryRenderer m_geometry;
};
