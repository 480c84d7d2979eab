/*
 * Serves a list of image files as one volume, decoding a file for each plane that is read. Open
 * has to run first: it sets the size and type that ReadPlane then demands of every later plane.
 * Load turns any decoding failure into a log entry and an invalid raster, so neither caller has to
 * catch.
 */
#include "foundation/voxels/readers/imagesequencereader.h"

#include "foundation/voxels/readers/readersupport.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrverify.h"

void ImageSequenceReader::Open(const std::vector<std::string>& paths)
{
    m_paths = paths;
    m_size = glm::ivec3(0);
    if (paths.empty())
        return Print(LogError, "Cannot open an image series without files");

    const Raster first = Load(paths.front());
    ProjectIO::RasterTypeToDataTypeAndChannel(first.GetDataType(), m_dataType, m_channels);
    if (first.Valid())
        m_size = {first.GetSize().x, first.GetSize().y, paths.size()};
}

Raster ImageSequenceReader::ReadPlane(glm::ivec3 offset, glm::ivec3 size) const
{
    if (!QZCHECK(m_size.z > 0 && IsWholePlane(offset, size), "%s", m_partialReadMessage))
        return {};

    // With 10 files, plane 12 reads file 2.
    const std::string& path = m_paths[static_cast<size_t>(offset.z) % m_paths.size()];
    const Raster plane = Load(path);
    // Only the first file was decoded on opening, so a plane that does not match it is first
    // noticed here.
    if (plane.Valid() && (plane.GetSize() != size || plane.GetDataType() != GetRasterType()))
    {
        Readers::LogReadFailure(path, "its size or type differs from the first plane's");
        return {};
    }
    return plane;
}

Raster ImageSequenceReader::Load(const std::string& path) const
{
    try
    {
        const std::optional<std::string> file = ZR::ReadWholeFile(path);
        if (!file)
            throw std::runtime_error("the file cannot be opened");
        return m_decode({reinterpret_cast<const uint8_t*>(file->data()), file->size()});
    }
    catch (const std::exception& error)
    {
        Readers::LogReadFailure(path, error.what());
        return {};
    }
}
