/*
 * Measures one box of a sheet against the project's voxels and turns the result into grams,
 * densities and text. SheetSite::Measure has the faces measured, then visits the voxels of a
 * SlabRegion and sorts them by a ray cast through the closed sheet. SheetReport holds the factors
 * for the whole project, which Derive combines with a site's sums for both the label and the CSV.
 * The site's gray sum is scaled to full resolution, while the core's sums serve only for ratios
 * and stay unscaled.
 */
#include "projects/raycaster/sheet/sheetsite.h"

#include "foundation/voxels/conversion/blockaccess.h"
#include "foundation/voxels/voxeldispatch.h"
#include "projectfileio/project.h"
#include "zrframework/zrcollision/zrcollisionmesh.h"
#include "zrframework/zrstrings.h"

#include <glm/gtx/component_wise.hpp>

#include <cinttypes>
#include <map>

namespace
{
constexpr double k_regionBytes = 1'000'000;
constexpr float k_coreMargin = 0.125f;

/// Nothing for a unit that is not known; lengths in it are then left as they are.
std::optional<double> GetMetresPerUnit(const std::string& unit)
{
    static const std::map<std::string, double> units = {
        {"nm", 1e-9}, {"μm", 1e-6}, {"mm", 1e-3}, {"cm", 1e-2}, {"m", 1}};
    const auto found = units.find(unit);
    return found != units.end() ? std::optional(found->second) : std::nullopt;
}

/// The voxels around the part of a box between two heights.
class SlabRegion
{
public:
    SlabRegion(const glm::mat4& box, glm::vec2 heights, ProjectIO::Project& project)
        : m_voxelSize(project.GetVoxelSize()), m_centre(glm::vec3(project.GetProjectDimensionsInUnitVoxels()) / 2.0f)
    {
        glm::vec3 low(INFINITY), high(-INFINITY);
        // Bits 0 and 1 of `corner` choose x and z, and bit 2 the height: corner 5 is x = 1, z = -1
        // at the second height. Project coordinates have their origin at the volume's centre, so
        // that is added to get voxel indices.
        for (int corner = 0; corner < 8; ++corner)
        {
            const glm::vec4 local(corner & 1 ? 1 : -1, heights[corner >> 2], corner & 2 ? 1 : -1, 1);
            const glm::vec3 voxel = glm::vec3(box * local) / m_voxelSize + m_centre;
            low = glm::min(low, glm::floor(voxel));
            high = glm::max(high, glm::ceil(voxel));
        }

        const Raster::DataType type = ProjectIO::DataTypeAndChannelToRasterType(
            project.GetDataType(), ProjectIO::Channels(project.GetChannelCount()));
        int depth = project.GetPyramidHeight();
        double bytes = glm::compMul(glm::dvec3(high - low)) * double(Raster::GetBytesPerVoxel(type));
        // A level down halves the resolution on three axes, hence the 8: 27 MB takes two levels,
        // to about 0.42 MB, with a step of 4. At depth 0 the block is read whatever its size.
        for (; bytes > k_regionBytes && depth > 0; bytes /= 8, --depth)
            m_step *= 2;

        // A box may reach past the volume, where it is empty; but one from a peer could be of any size.
        m_offset = glm::floor(glm::clamp(low, -2.0f * m_centre, 4.0f * m_centre) / m_step);
        const glm::vec3 end = glm::floor(glm::clamp(high, -2.0f * m_centre, 4.0f * m_centre) / m_step);
        m_voxels = GetCustomBlock(project, 0, depth, m_offset, end - m_offset, true);
    }

    /// How many voxels of full resolution each stands for.
    double GetWeight() const { return std::pow(m_step, 3); }

    /// Visits each voxel's centre, in the project, and its gray level.
    void ForEach(const std::function<void(const glm::vec3&, double)>& visit) const
    {
        if (!m_voxels.Valid())
            return;

        const glm::ivec3 size = m_voxels.GetSize();
        DispatchVoxelType(m_voxels.GetDataType(), [&]<class T, int Channels>() {
            // Rows are counted through y first and then z. The pointer advances by the channel
            // count, so `*voxel` stays on the first channel.
            for (int row = 0; row < size.y * size.z; ++row)
            {
                glm::ivec3 at(0, row % size.y, row / size.y);
                for (const T* voxel = m_voxels.Row<T>(at.y, at.z); at.x < size.x; ++at.x, voxel += Channels)
                    visit(((m_offset + glm::vec3(at) + 0.5f) * m_step - m_centre) * m_voxelSize, double(*voxel));
            }
        });
    }

private:
    glm::vec3 m_voxelSize;
    glm::vec3 m_centre;
    glm::vec3 m_offset;
    float m_step = 1;
    Raster m_voxels;
};
} // namespace

SheetSite SheetSite::Measure(SheetFaces& faces, glm::vec2 slab, ProjectIO::Project project)
{
    // MeasureThickness also sets `meanNormal`, which the ray casts below depend on, so it must
    // come first.
    SheetSite site{.thickness = faces.MeasureThickness(), .transform = faces.box};
    // The box's columns are half edges, hence the factor of 4: lengths of 3 and 2 mm give 24 mm²,
    // which the next line turns into 0.000024 m².
    const double area = 4.0 * glm::length(glm::vec3(faces.box[0])) * glm::length(glm::vec3(faces.box[2]));
    site.crossSectionArea = float(area * std::pow(GetMetresPerUnit(project.GetVoxelUnit()).value_or(1), 2));

    ZR::CollisionMesh sheet;
    sheet.Build(faces.GetVertices(), faces.GetClosedSurface());
    // Fractions from the top become heights in the box: 0.2 and 0.7 give 0.6 and -0.4.
    const glm::vec2 heights = 1.0f - 2.0f * slab;
    const glm::mat4 toBox = glm::inverse(faces.box);
    const auto isInSlab = [&](const glm::vec3& point) {
        const glm::vec3 local = toBox * glm::vec4(point, 1);
        return std::abs(local.x) <= 1 && std::abs(local.z) <= 1 && local.y <= heights.x && local.y >= heights.y;
    };

    const SlabRegion region(faces.box, heights, project);
    double emptyCount = 0;
    region.ForEach([&](const glm::vec3& point, double gray) {
        float toBottom = 0;
        int crossings = 0;
        // A ray that starts inside a closed surface crosses it an odd number of times, one from
        // outside an even number.
        const bool inSheet = sheet.Raycast(point, faces.meanNormal, toBottom, crossings) && crossings % 2 == 1;
        // The slab adds voxels that lie outside the faces; one that is in both still counts once.
        if (inSheet || isInSlab(point))
            site.siteGraySum += gray * region.GetWeight();
        // For a thickness of 80 the core runs from 10 to 70 before the bottom face.
        if (inSheet && toBottom >= k_coreMargin * site.thickness && toBottom <= (1 - k_coreMargin) * site.thickness)
        {
            site.coreGraySum += gray;
            ++site.coreVoxelCount;
            emptyCount += gray == 0;
        }
    });

    // The count is a double, so a core without voxels gives NaN here.
    site.averageGrayLevel = float(site.coreGraySum / site.coreVoxelCount);
    site.porosity = float(emptyCount / site.coreVoxelCount);
    return site;
}

SheetReport::SheetReport(ProjectIO::Project project)
    : m_unit(project.GetVoxelUnit()), m_graySum(project.GetTotalGrayLevelEstimate(0))
{
    const std::optional<double> metres = GetMetresPerUnit(m_unit);
    // Metres times 100 are centimetres: a cubic voxel with edges of 1 μm holds 1e-12 cubic
    // centimetres.
    m_voxelVolume = glm::compMul(glm::dvec3(project.GetVoxelSize())) * (metres ? std::pow(*metres * 100, 3) : 1);
    m_micrometresPerUnit = metres ? *metres * 1e6 : 1;
    // Needs `m_graySum` and `m_voxelVolume` to be set already. A carried-over ratio is turned into
    // a weight here, from which GetDensityRatio gets the same ratio back.
    m_sampleWeight = project.GetUseDensityRatio()
                         ? double(m_graySum) * project.GetGrayLevelDensityRatio() * m_voxelVolume
                         : project.GetSampleWeight();
}

SheetReport::Quantities SheetReport::Derive(const SheetSite& site) const
{
    // With a sample of 2 g and a gray sum of 1,000,000, a site sum of 50,000 stands for 0.1 g; on
    // 0.001 m² that makes 100 g/m².
    const double basisWeight = m_sampleWeight / double(m_graySum) * site.siteGraySum / site.crossSectionArea;
    // Micrometres times square metres are cubic centimetres.
    return {.basisWeight = basisWeight,
            .density = GetDensityRatio() * site.coreGraySum / site.coreVoxelCount,
            .capacity = site.thickness * m_micrometresPerUnit * site.porosity / basisWeight};
}

std::string SheetReport::Describe(const SheetSite& site) const
{
    const Quantities derived = Derive(site);
    return ZR::Format("Average Thickness: %f %s\nBasis Weight: %f %s\nAverage Porosity: %f\n"
                      "Volumetric Density: %f g/cc\nCapacity: %f %s",
                      site.thickness, m_unit.c_str(), derived.basisWeight, m_unit.empty() ? "g/unknown unit²" : "g/m²",
                      site.porosity, derived.density, derived.capacity, m_unit.empty() ? "unknown unit/g" : "cc/g");
}

std::string SheetReport::ToCsv(const std::string& projectName, std::span<const SheetSite> sites) const
{
    std::string csv;
    if (m_unit.empty())
    {
        csv =
            "Filename, Site Number, Basis Weight (g/unknown unit), Average Thickness (unknown Unit), Average Porosity, "
            "Volumetric Density (g/unknown unit), Capacity (unknown unit/g), , Average Gray Level, Gray Level Sum, "
            "Cross-Sectional Area (unknown Unit),Site Gray Level / Cross-Sectional Area, Sample Weight (g), "
            "Sample Gray Level Sum\n";
    }
    else
    {
        // The micro sign and the square are single bytes here. A hex escape takes in any hex
        // digits that follow, so text beginning with one would need a literal of its own.
        csv = "Filename, Site Number, Basis Weight (g/m\xB2), Average Thickness (" +
              (m_unit == "μm" ? "\xB5m" : m_unit) +
              "), Average Porosity, Volumetric Density (g/cc), Capacity (cc/g), , Average Gray Level, "
              "Site Gray Level Sum, Cross-Sectional Area (m\xB2), Site Gray Level / Cross-Sectional Area, "
              "Sample Weight (g), Sample Gray Level Sum\n";
    }

    int number = 0;
    for (const SheetSite& site : sites)
    {
        const Quantities derived = Derive(site);
        // The order must follow both headers, including the blank column after the capacity.
        csv += ZR::Format("%s, %d, %g, %g, %g, %g, %g, , %g, %g, %g, %g, %g, %" PRIu64 "\n", projectName.c_str(),
                          ++number, derived.basisWeight, site.thickness, site.porosity, derived.density,
                          derived.capacity, site.averageGrayLevel, site.siteGraySum, site.crossSectionArea,
                          site.siteGraySum / site.crossSectionArea, m_sampleWeight, m_graySum);
    }
    return csv;
}
