/*
 * Serves part of a project as a source by moving each requested offset to the box's corner and
 * reading there at the finest level; an empty box yields an empty raster and neutral voxel
 * metadata.
 */
#include "foundation/voxels/projectreaders/projectboxreader.h"

#include "foundation/voxels/conversion/blockaccess.h"

ProjectBoxReader::ProjectBoxReader(ProjectIO::Project project, std::optional<VoxelBox> box)
    : m_project(project), m_box{glm::ivec3(0), project.GetGeometry().GetExtent()}
{
    // Whatever reaches outside the project is cut off.
    if (box)
        m_box = m_box.Intersect(*box);
}

Raster ProjectBoxReader::ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame)
{
    if (m_box.IsEmpty())
        return {};
    const Raster block =
        GetCustomBlock(m_project, frame, m_project.GetPyramidHeight(), m_box.begin + offset, size, true);
    if (m_includedChannels.empty())
        return block;

    // Channels come out in the order of m_includedChannels: {2, 0} puts the project's third
    // channel first.
    std::vector<Raster> channels;
    for (int channel : m_includedChannels)
        channels.push_back(block.ExtractChannel(channel));
    return Raster::Combine(channels);
}

ProjectIO::Channels ProjectBoxReader::GetChannelsCount() const
{
    return m_includedChannels.empty() ? m_project.GetChannelCount()
                                      : static_cast<ProjectIO::Channels>(m_includedChannels.size());
}

glm::vec3 ProjectBoxReader::GetVoxelDimensions() { return m_box.IsEmpty() ? glm::vec3(1) : m_project.GetVoxelSize(); }

std::string ProjectBoxReader::GetVoxelUnit() const { return m_box.IsEmpty() ? "" : m_project.GetVoxelUnit(); }
