/*
 * Makes masks from closed meshes and trims them by the thresholds of the active render. Thresholds
 * travel as fractions of the data type's range and become voxel values only in `ClearOutside`, so
 * the same pair serves 8-bit and 16-bit data.
 */
#include "foundation/roimanager/regions/maskoperations.h"

#include "foundation/voxels/conversion/voxelbox.h"
#include "projectfileio/dbaccessor.h"
#include "zrframework/zrcollision/zrcollisionmesh.h"

#include <algorithm>
#include <limits>
#include <span>

namespace
{
/// All voxels up to the next crossing are on the same side, so a row takes one ray for each crossing, not each voxel.
void FillRow(const ZR::CollisionMesh& mesh, const glm::vec3& origin, const glm::vec3& step, std::span<uint16_t> row,
             uint16_t label)
{
    float distance = 0;
    int crossings = 0;
    // An odd number of crossings ahead means the voxel is inside. Say the surface is crossed at
    // 2.3 and 7.5: from voxel 0 there are two crossings, so three voxels are skipped; from voxel 3
    // there is one at distance 4.5, so voxels 3 to 7 are filled; from voxel 8 nothing is hit and
    // the loop ends.
    for (size_t x = 0; x < row.size() && mesh.Raycast(origin + float(x) * step, step, distance, crossings);)
    {
        // Distances count in steps, that is, in voxels. The lower limit of 1 keeps the loop moving
        // when the surface lies on the voxel itself, and the upper one keeps the run within the
        // row.
        const auto run = size_t(std::clamp(std::ceil(distance), 1.0f, float(row.size() - x)));
        if (crossings % 2 == 1)
            std::ranges::fill(row.subspan(x, run), label);
        x += run;
    }
}

glm::vec2 ParseLogarithms(const std::string& text)
{
    // `end` receives the index after the first number, where the second is then parsed from. "-4
    // 0" gives about 0.018 and 1.
    size_t end = 0;
    const float lower = std::stof(text, &end);
    return glm::exp(glm::vec2(lower, std::stof(text.substr(end))));
}

template <class T>
void ClearOutside(Raster& mask, const Raster& data, glm::vec2 thresholds)
{
    // Both limits are kept. A lower threshold of 0.5 becomes 127.5 in 8-bit data, so 127 is
    // cleared and 128 stays.
    const glm::vec2 range = thresholds * float(std::numeric_limits<T>::max());
    VoxelBox{.end = mask.GetSize()}.ForEach([&](glm::ivec3 voxel) {
        const float value = data.Row<T>(voxel.y, voxel.z)[voxel.x];
        if (!(value >= range.x) || value > range.y)
            mask.Row<T>(voxel.y, voxel.z)[voxel.x] = 0;
    });
}
} // namespace

Raster FillInsideOfMesh(const ZR::CollisionMesh& mesh, const glm::mat4& voxelToMesh, glm::ivec3 size, uint16_t label,
                        const std::atomic<bool>& isCancelled)
{
    Raster mask = Raster::ConstructEmpty(Raster::R16, size);
    // Cancelling is noticed between slices only, and the mask still has its full size then, so
    // callers have to check the flag themselves. The matrix's first column is the step in mesh
    // space from one voxel to the next along x.
    for (int z = 0; z < size.z && !isCancelled; ++z)
        for (int y = 0; y < size.y; ++y)
            FillRow(mesh, voxelToMesh * glm::vec4(0, y, z, 1), voxelToMesh[0],
                    {mask.Row<uint16_t>(y, z), size_t(size.x)}, label);
    return mask;
}

std::optional<glm::vec2> ReadStoredThresholds(const ProjectIO::DBAccessor& db)
{
    const std::string prefix = db.ScopedKey("renders::" + db.GetString(db.ScopedKey("activeRenderer")) + "::");
    std::vector<std::pair<std::string, std::string>> settings;
    db.GetStringsWithPrefix(prefix, settings);
    for (const auto& [key, text] : settings)
    {
        // The first such key decides, and takes precedence over the slider's value below.
        if (key.ends_with(":u_threshold"))
            return ParseLogarithms(text);
    }

    // Under the parameter's name, in place of its uniform's, the scale is the slider's: its lower end stands for zero.
    const std::string slider = db.GetString(prefix + "Threshold");
    if (slider.empty())
        return std::nullopt;
    const float lowest = std::exp(-4.0f);
    // Maps the slider's -4 to 0 and its 0 to 1; -2 becomes (0.135 - 0.018) / 0.982, about 0.12.
    return (ParseLogarithms(slider) - lowest) / (1 - lowest);
}

void ClearMaskOutside(Raster& mask, const Raster& data, glm::vec2 thresholds)
{
    // `ClearOutside` addresses both rasters with the same voxel index and the same element type.
    if (!mask.Valid() || !data.Valid() || mask.GetSize() != data.GetSize() || mask.GetDataType() != data.GetDataType())
        return;

    if (mask.GetDataType() == Raster::R8)
        ClearOutside<uint8_t>(mask, data, thresholds);
    else if (mask.GetDataType() == Raster::R16)
        ClearOutside<uint16_t>(mask, data, thresholds);
}
