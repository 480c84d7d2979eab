#pragma once

#include "foundation/voxels/raster.h"

#include <glm/vec4.hpp>

#include <array>
#include <span>
#include <vector>

/// How the blocks of one level are drawn: for each channel, a look-up from the value a voxel stores to the value that
/// is shaded. Values are those the ray caster samples, 0 to 1. Plain data; any thread.
///
/// A voxel of a coarser level stores the mean of the voxels beneath it, while light and opacity grow faster than the
/// value. Drawn from the mean, thin bright matter fades and rims darken; a coarser level's map gives back the value
/// that, shaded, shows about what the voxels beneath it would. Measurements, slices and masks keep the stored values.
class ValueMap
{
public:
    /// Entries are evenly spaced from a stored 0 to `GetEnd`.
    static constexpr int k_entries = 256;

    /// Draws every value as it is stored.
    ValueMap() = default;
    /// `drawn` holds `k_entries` values of each channel; it is made non-decreasing. A channel whose end is not above 0
    /// is drawn as stored.
    ValueMap(const glm::vec4& end, std::vector<glm::vec4> drawn);

    bool IsIdentity() const { return m_drawn.empty(); }
    /// Per channel, the stored value of the last entry. Beyond it, values are drawn in its proportion. Zero for a
    /// channel, or all, drawn as stored.
    const glm::vec4& GetEnd() const { return m_end; }
    /// The entries, channel by channel in the four components. Empty for the identity.
    std::span<const glm::vec4> GetEntries() const { return m_drawn; }

    /// Between entries the value is interpolated linearly, as a texture of them would be sampled.
    glm::vec4 Apply(const glm::vec4& stored) const;
    /// The least stored value that is drawn at `drawn` or more.
    glm::vec4 Invert(const glm::vec4& drawn) const;

private:
    float ApplyToChannel(int channel, float stored) const;
    float InvertChannel(int channel, float drawn) const;

    glm::vec4 m_end{0};
    std::vector<glm::vec4> m_drawn;
};

/// The kind of specimen that a channel shows, which decides what the voxels beneath a coarse one are taken to show.
enum class Specimen
{
    /// Thin bright matter in the dark, as fibres and cells in fluorescence: a coarse voxel must carry its brightest
    /// parts.
    Sparse,
    /// Matter that fills the volume, as tissue in a scan: only its rims need help.
    Solid
};

/// By channel.
using Specimens = std::array<Specimen, 4>;

/// A channel is sparse when little of the root block, which holds the whole volume, is bright in it against the
/// channel's own highest value. A channel that is not there counts as sparse.
Specimens JudgeSpecimens(const Raster& root);

/// One map for each level from the root (0) to the finest (`height`), which is drawn as stored, measured from a
/// sample of blocks of the finest level. A node of `treeK` 8 halves its block on every axis; of 4, it keeps z.
std::vector<ValueMap> MeasureValueMaps(std::span<const Raster> finest, int height, int treeK,
                                       const Specimens& specimens);
