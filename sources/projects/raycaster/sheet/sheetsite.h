#pragma once

#include "projects/raycaster/sheet/sheetfaces.h"

#include <span>
#include <string>

namespace ProjectIO
{
class Project;
}

/// What one box tells of the sheet. Its core is the band an eighth of the thickness away from either face.
struct SheetSite
{
    /// Reads the voxels of the slab, from the first channel of the first frame, at a level that holds about a megabyte.
    static SheetSite Measure(SheetFaces& faces, glm::vec2 slab, ProjectIO::Project project);

    /// In the project's unit.
    float thickness = 0;
    float averageGrayLevel = 0;
    /// The share of the core's voxels that are empty.
    float porosity = 0;
    /// Of the voxels inside the sheet or the slab, as at full resolution.
    double siteGraySum = 0;
    /// In square metres.
    float crossSectionArea = 0;
    double coreVoxelCount = 0;
    double coreGraySum = 0;
    glm::mat4 transform{1};
};

/// Turns gray levels into grams, by the sample's weight or by a density ratio carried over from another sample.
class SheetReport
{
public:
    explicit SheetReport(ProjectIO::Project project);

    /// Grams per gray level and cubic centimetre. Not finite if the project's gray levels sum to nothing.
    double GetDensityRatio() const { return m_sampleWeight / (double(m_graySum) * m_voxelVolume); }

    /// Five lines for a label.
    std::string Describe(const SheetSite& site) const;
    /// In Windows-1252, which is what spreadsheets assume.
    std::string ToCsv(const std::string& projectName, std::span<const SheetSite> sites) const;

private:
    struct Quantities
    {
        double basisWeight; ///< g/m²
        double density;     ///< g/cc
        double capacity;    ///< cc/g
    };

    Quantities Derive(const SheetSite& site) const;

    std::string m_unit;
    /// In cubic centimetres.
    double m_voxelVolume;
    double m_micrometresPerUnit;
    uint64_t m_graySum;
    double m_sampleWeight;
};
