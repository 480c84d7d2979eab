/*
 * Turns colour and opacity anchors into a ramp of 255 texels and binds it as a texture. Every edit
 * changes the stored anchors and then runs Update, which redraws the whole ramp from sorted copies
 * and drops the old texture. Upload makes a new texture only when it is next needed, so several
 * edits in a row cost one upload.
 */
#include "foundation/voxels/renderschemes/transferfunction.h"

#include "foundation/voxels/renderschemes/palettetexture.h"
#include "zrframework/zrgl/zrgl.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr glm::ivec3 k_rampSize{1, TransferFunction::k_rampLength, 1};

template <class Anchors>
Anchors SortedByPosition(Anchors anchors)
{
    // NaN has no place in an ordering and would break the sort, so such anchors go first. Working
    // on a copy keeps the indices that callers use. The stable sort keeps anchors at one position
    // in the order they were added, which decides the side of a step each colour takes.
    std::erase_if(anchors, [](const auto& anchor) { return !std::isfinite(anchor.first); });
    std::ranges::stable_sort(anchors, {}, [](const auto& anchor) { return anchor.first; });
    return anchors;
}

/// From 0 to 255. Beyond the anchors the outermost holds.
template <class Value>
Value Interpolate(const std::vector<std::pair<float, Value>>& sorted, float position)
{
    if (sorted.empty())
        return Value(255);
    const auto next = std::ranges::find_if(sorted, [&](const auto& anchor) { return position <= anchor.first; });
    if (next == sorted.begin() || next == sorted.end())
        return (next == sorted.end() ? sorted.back() : *next).second * 255.0f;

    const auto& [from, value] = *std::prev(next);
    // The divisor is above zero, because from < position <= next->first. Between (0, 0) and (0.5,
    // 1), position 0.25 has weight 0.5 and gives 127.5.
    const float weight = (position - from) / (next->first - from);
    return value * 255.0f + (next->second - value) * 255.0f * weight;
}

// Cuts off the fraction, so 127.5 becomes 127. NaN fails the comparison and gives 0, which avoids
// an undefined conversion.
uint8_t ToByte(float value) { return value > 0 ? uint8_t(std::min(value, 255.0f)) : 0; }

template <class Anchors>
bool Has(const Anchors& anchors, int index)
{
    return index >= 0 && index < int(anchors.size());
}
} // namespace

TransferFunction::TransferFunction() : m_ramp(Raster::ConstructEmpty(Raster::RGBA8, k_rampSize)) {}

TransferFunction::TransferFunction(const ColorAnchors& colors, const OpacityAnchors& opacities)
{
    SetAnchors(colors, opacities);
}

void TransferFunction::SetAnchors(const ColorAnchors& colors, const OpacityAnchors& opacities)
{
    if (m_locked)
        return;
    m_colors = colors;
    m_opacities = opacities;
    Update();
}

void TransferFunction::AddColorAnchor(const glm::vec3& color)
{
    // Edits to single anchors do not look at the lock; only SetAnchors does.
    m_colors.emplace_back(1.0f, color);
    Update();
}

void TransferFunction::AddOpacityAnchor(float opacity, float position)
{
    m_opacities.emplace_back(position, opacity);
    Update();
}

void TransferFunction::RemoveColorAnchor(int index)
{
    if (Has(m_colors, index))
        m_colors.erase(m_colors.begin() + index);
    Update();
}

void TransferFunction::RemoveOpacityAnchor(int index)
{
    if (Has(m_opacities, index))
        m_opacities.erase(m_opacities.begin() + index);
    Update();
}

void TransferFunction::SetColorAnchorColor(int index, const glm::vec3& color)
{
    if (Has(m_colors, index))
        m_colors[index].second = color;
    Update();
}

void TransferFunction::SetColorAnchorPosition(int index, float position)
{
    if (Has(m_colors, index))
        m_colors[index].first = position;
    Update();
}

void TransferFunction::SetOpacityAnchorOpacity(int index, float opacity)
{
    if (Has(m_opacities, index))
        m_opacities[index].second = opacity;
    Update();
}

void TransferFunction::SetOpacityAnchorPosition(int index, float position)
{
    if (Has(m_opacities, index))
        m_opacities[index].first = position;
    Update();
}

void TransferFunction::Update()
{
    const ColorAnchors colors = SortedByPosition(m_colors);
    const OpacityAnchors opacities = SortedByPosition(m_opacities);

    // Copies of this function share the old ramp and its texture, and keep them.
    m_ramp = Raster::ConstructEmpty(Raster::RGBA8, k_rampSize);
    m_texture.reset();
    for (int level = 0; level < k_rampLength; ++level)
    {
        const float position = float(level) * (1.0f / 255);
        const glm::vec4 texel(Interpolate(colors, position), Interpolate(opacities, position));
        // The ramp is filled from the bottom: level 0 goes to row 254 and level 254 to row 0.
        std::ranges::transform(&texel[0], &texel[0] + 4, m_ramp.GetScanLinePtr(k_rampLength - 1 - level, 0), ToByte);
    }
}

void TransferFunction::Upload()
{
    // A texture that is no longer alive is made again from the ramp kept in memory.
    if (!m_texture || !m_texture->IsAlive())
        m_texture = CreatePaletteTexture(m_ramp);
    // Blending stays enabled with this function after the call.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BindPaletteTexture(*m_texture);
}
