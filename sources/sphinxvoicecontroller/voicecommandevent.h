#pragma once

#include <string>
#include <vector>

namespace VoiceCmd
{
/// A spoken phrase has matched a pattern.
struct VoiceCommandEvent
{
    int commandId = 0;
    /// The whole match, then the pattern's groups.
    std::vector<std::string> words;
};
} // namespace VoiceCmd
