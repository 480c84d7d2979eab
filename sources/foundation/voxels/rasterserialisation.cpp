// Raster in files: records, exports and mappings.

#include "foundation/voxels/rasterserialisation.h"

#include "foundation/voxels/raster.h"
#include "platform/largememory.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrserialisation.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrverify.h"

#include <glm/vector_relational.hpp>

namespace
{
using ZRSerialisation::Serialiser;

/// An invalid raster is stored without voxels, so it must not claim any.
void WriteHeader(Serialiser& s, const Raster& raster)
{
    // The type is kept even for an invalid raster; a zero extent is what tells ReadVoxels that no
    // voxels follow.
    Raster::DataType type = raster.GetDataType();
    glm::ivec3 size = raster.Valid() ? raster.GetSize() : glm::ivec3(0);
    s(type, size);
}

void WriteVoxels(Serialiser& s, const Raster& raster)
{
    if (raster.Valid())
        s.WriteBytes(raster.GetData(), raster.GetDataSize());
}

// Zero bytes can mean an empty raster or an impossible one, so the extents decide: 0 x 0 x 0 is
// accepted, while -1 x 4 x 4 throws.
Raster ReadVoxels(Serialiser& s, Raster::DataType type, glm::ivec3 size)
{
    const size_t bytes = Raster::GetDataSize(type, size);
    const bool hasNoVoxels = glm::any(glm::equal(size, glm::ivec3(0)));
    if (Raster::GetBytesPerVoxel(type) == 0 || (bytes == 0 && !hasNoVoxels))
        throw std::runtime_error("IO Error. A raster has an impossible type or size");

    // Has to come before the construction, or a damaged header could demand a huge allocation.
    s.RequireRemaining(bytes);
    Raster raster = Raster::ConstructUninitialized(type, size);
    if (raster.Valid())
        s.ReadBytes(raster.GetData(), bytes);
    return raster;
}
} // namespace

// Both directions must keep the same order of fields. When reading, the raster is assigned only
// once all its voxels have arrived, so an exception leaves it untouched.
void Serialise(Serialiser& s, Raster& raster)
{
    if (s.m_isWriting)
    {
        WriteHeader(s, raster);
        WriteVoxels(s, raster);
        return;
    }

    Raster::DataType type{};
    glm::ivec3 size(0);
    s(type, size);
    raster = ReadVoxels(s, type, size);
}

void Raster::Export(std::string path) const
{
    const auto write = [this](ZR::FileHandle& file) {
        Serialiser s(file, Serialiser::Writing);
        WriteHeader(s, *this);
        // Only the low 32 bits are stored: a buffer of 5 GiB is recorded as 1073741824. Import
        // cuts its own figure in the same way before comparing.
        s.WriteUInt(Valid() ? static_cast<uint32_t>(m_dataSize) : 0);
        WriteVoxels(s, *this);
        return true;
    };
    try
    {
        ZR::ReplaceFile(path, write, path + ".tmp");
    }
    catch (const std::runtime_error& error)
    {
        // The caller gets no result, so a failure shows only in the log. Exceptions other than
        // std::runtime_error pass through.
        Print(LogError, "Cannot export a raster to %s: %s", path.c_str(), error.what());
    }
}

void Raster::Import(std::string path)
{
    try
    {
        Serialiser s(ZR::FileSystem::OpenFile(path, ZR::IFile::FILE_READ, ZR::Location::WorkingDir),
                     Serialiser::Reading);
        if (!s.m_file.Valid())
            return;

        DataType type{};
        glm::ivec3 size(0);
        uint32_t byteCount = 0;
        s(type, size, byteCount);
        // An impossible header with a count of zero gets past this test and is refused by
        // ReadVoxels.
        if (byteCount != static_cast<uint32_t>(GetDataSize(type, size)))
            throw std::runtime_error("its byte count does not match its size");
        *this = ReadVoxels(s, type, size);
    }
    catch (const std::runtime_error& error)
    {
        Print(LogError, "Cannot import a raster from %s: %s", path.c_str(), error.what());
    }
}

Raster Raster::ConstructEmptyFileMapped(DataType type, glm::ivec3 size, const std::string& path)
{
    const size_t bytes = GetDataSize(type, size);
    // Covers an empty extent as well as an impossible type or size; no file is touched then.
    if (bytes == 0)
        return {};

    const Platform::ScratchMapping mapping = Platform::MapScratchFile(path, bytes);
    const std::string reason = ZR::DescribeSystemError(mapping.error);
    if (!QZCHECK(mapping.hadFile, "Cannot make the scratch file %s: %s", path.c_str(), reason.c_str()) ||
        !QZCHECK(mapping.bytes, "Cannot map the scratch file %s: %s", path.c_str(), reason.c_str()))
        return {};
    // The raster shares ownership of the mapping itself, so the voxels are written straight into
    // the file's pages.
    return ConstructFromData(type, size, mapping.bytes);
}
