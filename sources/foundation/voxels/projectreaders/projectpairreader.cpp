/*
 * Reads two projects through one shared grid. ReadBlock builds the matrix from the grid to the
 * first project, extends it to the second, samples both and merges their channels. GetBounds and
 * the magnitude define the grid, so GetSize and ReadBlock must both follow them. SampleInto does
 * the fetching and halves boxes that would need too many voxels at once. IsOpen guards the reading
 * and the size, since both projects must have voxels and the matrix between them an inverse.
 */
#include "foundation/voxels/projectreaders/projectpairreader.h"

#include "foundation/voxels/conversion/blockaccess.h"
#include "foundation/voxels/voxeldispatch.h"

#include <glm/gtx/transform.hpp>

#include <algorithm>

namespace
{
/// A coarse or oblique grid reaches over many voxels of a project; they are fetched in pieces of at most this many.
constexpr double k_maxFetchedVoxels = 1 << 25;

VoxelBox GetExtent(const ProjectIO::Project& project) { return {glm::ivec3(0), project.GetGeometry().GetExtent()}; }

/// Samples `box` of a grid into `result`, which begins at `origin` of that grid. False if a block is damaged.
bool SampleInto(Raster& result, glm::ivec3 origin, const ProjectIO::Project& project, int frame,
                const glm::dmat4& gridToProject, const VoxelBox& box)
{
    // A box wholly outside the project is not a failure: its part of the result keeps the zeros it
    // was created with.
    const VoxelBox needed = box.Transform(gridToProject).Intersect(GetExtent(project));
    if (needed.IsEmpty())
        return true;

    const glm::ivec3 size = box.GetSize();
    if (needed.GetVolume() > k_maxFetchedVoxels && size != glm::ivec3(1))
    {
        // Halves the longest axis: a box of 4 x 6 x 2 is cut along y into two of 4 x 3 x 2. A
        // single grid voxel cannot be cut and is fetched in one piece, however much it needs.
        const int axis = size.z >= std::max(size.x, size.y) ? 2 : size.y >= size.x;
        VoxelBox lower = box;
        VoxelBox upper = box;
        lower.end[axis] = upper.begin[axis] += size[axis] / 2;
        return SampleInto(result, origin, project, frame, gridToProject, lower) &&
               SampleInto(result, origin, project, frame, gridToProject, upper);
    }

    const Raster voxels =
        GetCustomBlock(project, frame, project.GetPyramidHeight(), needed.begin, needed.GetSize(), true);
    // The fetched raster starts at needed.begin and not at the project's corner, so the matrix is
    // shifted to match.
    if (voxels.Valid())
        result.Place(SampleNearest(voxels, glm::translate(-glm::dvec3(needed.begin)) * gridToProject, box),
                     box.begin - origin);
    return voxels.Valid();
}

Raster Sample(const ProjectIO::Project& project, int frame, const glm::dmat4& gridToProject, const VoxelBox& box)
{
    // Starts from zeros, and gives an empty raster instead of a partly filled one if a piece
    // fails.
    Raster result = Raster::ConstructEmpty(project.GetRasterType(), box.GetSize());
    return result.Valid() && SampleInto(result, box.begin, project, frame, gridToProject, box) ? result : Raster();
}

/// Other changes of type are not possible, and are reported when the channels are combined.
Raster ConvertTo(ProjectIO::DataType type, const Raster& raster)
{
    if (raster.GetComponentType() == type)
        return raster;
    switch (type)
    {
    case ProjectIO::UINT8:
        return raster.ConvertTo8Bit();
    case ProjectIO::UINT16:
        return raster.ConvertTo16Bit();
    case ProjectIO::FLOAT:
        return raster.ConvertToFloat();
    default:
        return raster;
    }
}

/// Of two rasters of one channel.
Raster Maximum(const Raster& a, const Raster& b)
{
    const Raster both = Raster::Combine(a, b);
    if (!both.Valid())
        return {};

    Raster result = Raster::ConstructEmpty(a);
    DispatchComponentType(a.GetComponentType(), [&]<class T>() {
        for (int z = 0; z < a.GetSize().z; ++z)
            for (int y = 0; y < a.GetSize().y; ++y)
            {
                // The two channels are interleaved here, so voxel 3 compares in[6] with in[7].
                const T* in = both.Row<T>(y, z);
                T* out = result.Row<T>(y, z);
                for (int x = 0; x < a.GetSize().x; ++x)
                    out[x] = std::max(in[2 * x], in[2 * x + 1]);
            }
    });
    return result;
}
} // namespace

ProjectPairReader::ProjectPairReader(ProjectIO::Project first, ProjectIO::Project second,
                                     const glm::mat4& secondToFirst)
    : m_first(first), m_second(second), m_secondToFirst(secondToFirst)
{
}

bool ProjectPairReader::IsOpen() const
{
    // A determinant that is zero, infinite or NaN is refused, because ReadBlock inverts the
    // matrix.
    return !GetExtent(m_first).IsEmpty() && !GetExtent(m_second).IsEmpty() &&
           std::isnormal(glm::determinant(m_secondToFirst));
}

VoxelBox ProjectPairReader::GetBounds() const
{
    return m_isStitching ? GetExtent(m_first).Unite(GetExtent(m_second).Transform(m_secondToFirst))
                         : GetExtent(m_first);
}

Raster ProjectPairReader::ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame)
{
    if (!IsOpen())
        return {};

    const VoxelBox box = VoxelBox::At(offset, size);
    // At a magnitude of 2 and a lower bound of x = -10, grid position 6 is 6 / 2 - 10 = -7 in the
    // first project.
    const glm::dmat4 gridToFirst =
        glm::translate(glm::dvec3(GetBounds().begin)) * glm::scale(glm::dvec3(1.0 / m_magnitude));
    const Raster first = Sample(m_first, frame, gridToFirst, box);
    const Raster second =
        ConvertTo(GetDataType(), Sample(m_second, frame, glm::inverse(m_secondToFirst) * gridToFirst, box));
    if (!first.Valid() || !second.Valid())
        return {};

    std::vector<Raster> channels;
    for (int channel = 0; channel < first.GetChannelCount(); ++channel)
        channels.push_back(first.ExtractChannel(channel));
    // Of three and two channels, stitching gives three, the first two being maxima; appending
    // gives four and drops the last. GetChannelsCount must keep to the same rule.
    for (int channel = 0; channel < second.GetChannelCount(); ++channel)
    {
        if (m_isStitching && channel < first.GetChannelCount())
            channels[channel] = Maximum(channels[channel], second.ExtractChannel(channel));
        else if (std::ssize(channels) < ProjectIO::FourChannels)
            channels.push_back(second.ExtractChannel(channel));
    }
    return Raster::Combine(channels);
}

glm::ivec3 ProjectPairReader::GetSize() const
{
    if (!IsOpen())
        return glm::ivec3(0);
    return VoxelBox{glm::ivec3(0), GetBounds().GetSize()}.Transform(glm::scale(glm::dvec3(m_magnitude))).GetSize();
}

// A frame has to exist in both projects to be read.
int ProjectPairReader::GetFrameCount() const { return std::min(m_first.GetFrameCount(), m_second.GetFrameCount()); }

ProjectIO::Channels ProjectPairReader::GetChannelsCount() const
{
    const int first = m_first.GetChannelCount();
    const int second = m_second.GetChannelCount();
    return static_cast<ProjectIO::Channels>(std::clamp<int>(m_isStitching ? std::max(first, second) : first + second,
                                                            ProjectIO::SingleChannel, ProjectIO::FourChannels));
}

glm::vec3 ProjectPairReader::GetVoxelDimensions()
{
    return IsOpen() ? m_first.GetVoxelSize() / m_magnitude : glm::vec3(1);
}

std::string ProjectPairReader::GetVoxelUnit() const { return IsOpen() ? m_first.GetVoxelUnit() : ""; }

// NaN and infinity are ignored too, as ReadBlock divides by the magnitude. A new value changes the
// size and the meaning of block offsets, so do not set it while blocks are being read.
void ProjectPairReader::SetSampleMagnitude(float magnitude)
{
    if (magnitude > 0 && std::isfinite(magnitude))
        m_magnitude = magnitude;
}
