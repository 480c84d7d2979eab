#pragma once

/// The room's brightness: it dims over three seconds while a project is open, and comes back after.
class RoomDimmer
{
public:
    static constexpr float k_dim = 0.4f;

    float Update(float seconds, bool isProjectOpen);
    /// After a spell of manual brightness: starts from the far end of the ramp.
    void Restart(bool isProjectOpen) { m_progress = isProjectOpen ? 0 : 1; }

private:
    /// From bright, 0, to dim, 1.
    float m_progress = 0;
};
