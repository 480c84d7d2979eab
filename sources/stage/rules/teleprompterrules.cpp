/*
 * Pure calculations for the teleprompter: how far a text may scroll, where the panel's corners
 * lie, which font style a size setting means, and whether a script's bytes are UTF-8. Nothing is
 * kept between calls. The limit from GetScrollLimit is meant to be passed to Advance, in the same
 * unit as the scroll offset.
 */
#include "stage/rules/teleprompterrules.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cstdint>

namespace TeleprompterRules
{
namespace
{
constexpr float k_pixelScale = 2 * 0.0025f;
constexpr float k_limitScale = 0.99865615f;
constexpr float k_limitOffset = 1.8553454f;
constexpr std::array<std::string_view, k_fontSizeCount> k_fontStyles = {"Large", "Medium",  "Regular",
                                                                        "Small", "Smaller", "Smallest"};

struct LeadByte
{
    // A byte is of this kind when `byte & mask` equals `value`; the bits outside the mask belong
    // to the code point.
    uint8_t mask, value;
    int continuations;
    char32_t smallest;
};
constexpr LeadByte k_leadBytes[] = {
    {0x80, 0x00, 0, 0},
    {0xE0, 0xC0, 1, 0x80},
    {0xF0, 0xE0, 2, 0x800},
    {0xF8, 0xF0, 3, 0x10000},
};
constexpr char32_t k_largest = 0x10FFFF;
constexpr char32_t k_surrogatesBegin = 0xD800, k_surrogatesEnd = 0xDFFF;

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }
} // namespace

float GetScrollLimit(float contentHeight, float viewportScale)
{
    // At scale 1, 1000 pixels give 1000 * 0.005 * 0.99865615 - 1.8553454, about 3.14. Below about
    // 372 pixels the limit is negative, and Advance then leaves an offset of 0 where it is.
    return contentHeight * (viewportScale * k_pixelScale) * k_limitScale - k_limitOffset;
}

Scroll Advance(Scroll scroll, float seconds, float speed, float limit)
{
    const float previous = scroll.offset;
    if (scroll.isAuto)
        scroll.offset = previous + seconds * speed;
    // The step that would reach the limit is dropped whole, not cut to fit: from 3.13 with a step
    // of 0.02 and a limit of 3.14, the offset stays 3.13.
    if (scroll.offset >= limit)
        return {previous, false};
    return scroll;
}

PanelCorners GetPanelCorners(const glm::vec3& centre, const glm::vec3& head, float height)
{
    constexpr float k_halfWidth = 2.0f / 3;
    const glm::vec3 toHead = glm::normalize(head - centre);
    // Z is up. `right` is level and points to the viewer's right, and `up` is the cross product of
    // `toHead` and `right`. The head must not be at the centre or straight above or below it,
    // where `right` has no direction.
    const glm::vec3 right = glm::normalize(glm::vec3(-toHead.y, toHead.x, 0)) * k_halfWidth;
    const glm::vec3 up = glm::normalize(glm::vec3(-toHead.z * toHead.x, -toHead.z * toHead.y,
                                                  toHead.x * toHead.x + toHead.y * toHead.y)) *
                         (0.5f * height);
    return {centre - up - right, centre + right - up, centre + up - right};
}

std::string_view GetFontStyle(int size) { return k_fontStyles[std::clamp<int>(size, 0, k_fontStyles.size() - 1)]; }

bool IsValidUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();)
    {
        const uint8_t lead = text[i];
        const LeadByte* kind =
            std::ranges::find_if(k_leadBytes, [&](const LeadByte& k) { return (lead & k.mask) == k.value; });
        // Also rejects a sequence cut off by the end of the text, which keeps the reads below in
        // bounds.
        if (kind == std::end(k_leadBytes) || text.size() - i <= size_t(kind->continuations))
            return false;
        char32_t code = lead & ~kind->mask & 0xFF;
        for (int c = 1; c <= kind->continuations; ++c)
        {
            const uint8_t byte = text[i + c];
            if (!IsContinuation(byte))
                return false;
            code = code << 6 | (byte & 0x3F);
        }
        // The bytes C0 80 decode to 0, less than the 0x80 that two bytes are for, and are rejected
        // as overlong.
        if (code < kind->smallest || code > k_largest || (code >= k_surrogatesBegin && code <= k_surrogatesEnd))
            return false;
        i += 1 + kind->continuations;
    }
    return true;
}
} // namespace TeleprompterRules
