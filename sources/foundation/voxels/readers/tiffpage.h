#pragma once

#include "foundation/voxels/raster.h"

#include <optional>
#include <string>
#include <vector>

class TIFFFile;

// The pages of a TIFF file. Damage throws std::runtime_error, an unsupported layout TIFFReader::TIFFException.

/// What all planes of a volume must agree on.
struct TIFFLayout
{
    int width = 0;
    int height = 0;
    int samplesPerPixel = 1;
    int bitsPerSample = 8;
    bool isSigned = false;
    ProjectIO::DataType dataType = ProjectIO::UINT8;

    bool operator==(const TIFFLayout&) const = default;
};

struct TIFFResolution
{
    glm::vec3 voxelSize{1};
    std::string unit;
};

/// A page of a file.
struct TIFFPageEntry
{
    /// Where its directory lies.
    uint64_t offset = 0;
    /// Whether it is a reduced-resolution copy of another page, such as the preview or thumbnail that many writers
    /// add: no plane of any volume.
    bool isReduced = false;
};

/// Every page, in the file's order. A chain that loops or leaves the file is an error, not a shorter stack.
std::vector<TIFFPageEntry> IndexTIFFPages(TIFFFile& file);

/// Where the planes lie: every page but the reduced-resolution ones, unless all are such, which a writer that marks
/// its planes so makes. Whatever counts or reads a file's planes takes them from here.
std::vector<uint64_t> SelectTIFFPlanes(const std::vector<TIFFPageEntry>& pages);

/// The planes of SelectTIFFPlanes, the first of which becomes the current page.
std::vector<uint64_t> EnterTIFFPlanes(TIFFFile& file, const std::vector<TIFFPageEntry>& pages);
std::vector<uint64_t> EnterTIFFPlanes(TIFFFile& file);

/// Of the current page.
TIFFLayout ReadTIFFLayout(TIFFFile& file);
/// What the resolution tags say of a pixel.
struct TIFFResolutionTags
{
    /// Its width and height in the tags' unit; none if they give no usable resolution.
    std::optional<glm::dvec2> pixelSize;
    /// That unit in metres, for inches and centimetres; none if the tags name no unit of length.
    std::optional<double> metresPerUnit;

    /// The voxel size that the tags give on their own, z as x: without a unit of length, in a unit that they do not
    /// name.
    TIFFResolution Resolve() const;
};

/// Of the current page.
TIFFResolutionTags ReadTIFFResolutionTags(TIFFFile& file);

/// The text of the current page's description, empty if it has none. A description that cannot be read is damage.
std::string ReadTIFFDescription(TIFFFile& file);

/// A size given in metres, in the unit of m, mm, μm and nm that suits its x and y.
TIFFResolution ExpressInMetricUnit(const glm::dvec3& metres);

/// The listed samples, one to four, of the current page, whose layout is given.
Raster ReadTIFFPixels(TIFFFile& file, const TIFFLayout& layout, const std::vector<int>& channels);
