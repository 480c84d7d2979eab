#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class Core;

/// The microphone meter that the recording tools draw at the tip: five bars side by side along `across`, 2.5 cm apart,
/// growing along `forward` with the capture loudness and never longer than 10 cm. Each bar is its own line, recorded
/// for the session. Frame thread only.
void DrawLevelMeter(Core& core, const glm::vec3& tip, const glm::vec3& across, const glm::vec3& forward,
                    const glm::ivec4& footColor, const glm::ivec4& tipColor);

/// The length of the meter's bar `bar` (0 to 4) at the loudness `amplitude`; the quietest counts as 1.
float GetLevelMeterBarLength(int bar, int amplitude);
