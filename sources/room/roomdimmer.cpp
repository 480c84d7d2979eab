/*
 * Moves a clamped progress up or down by the elapsed time and maps it linearly to brightness.
 */
#include "room/roomdimmer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float k_rampSeconds = 3;
}

float RoomDimmer::Update(float seconds, bool isProjectOpen)
{
    // One second with a project open gives progress 1/3 and so brightness 0.8.
    m_progress = std::clamp(m_progress + (isProjectOpen ? seconds : -seconds) / k_rampSeconds, 0.0f, 1.0f);
    return std::lerp(1.0f, k_dim, m_progress);
}
