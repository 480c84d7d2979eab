#pragma once

#include <glm/glm.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct StyledCharacter
{
    char32_t codePoint = 0;
    glm::u8vec4 color{0};
    bool bold = false;
    bool italic = false;
    bool isBreakTag = false; ///< A "<n>", which unlike a line feed has no height of its own.
};

/// Bytes that are not UTF-8 are read as Latin-1 if the text is in the local encoding; otherwise there is no result.
std::optional<std::u32string> DecodeText(std::string_view text, bool isLocalEncoding);

/// Applies the tags. Faulty ones are logged; an unknown tag or a stray closing one ends the text, or the enclosing tag.
std::vector<StyledCharacter> ParseMarkup(std::u32string_view text, const glm::u8vec4& color);

/// Breaks `text` with "<n>" so that `measure`, which is given lines without markup, finds none wider than `maxWidth`.
/// No result if a character and a hyphen do not fit. `measure` must never find a text narrower than a prefix of it;
/// then the time taken grows in proportion to the length of the text, however long its words.
std::optional<std::string> WrapWords(std::string_view text, int maxWidth,
                                     const std::function<int(const std::string&)>& measure);
