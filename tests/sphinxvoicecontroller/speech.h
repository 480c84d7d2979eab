#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// The text as the speech synthesiser says it, in 16-bit samples at 16 kHz, between stretches of silence.
std::vector<int16_t> Speak(const std::string& text, float silenceSeconds = 1);
