#include "projectfileio/database/snapshot.h"

#include "projectfileio/dbaccessor.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrfilesystem/zrzipreader.h"
#include "zrframework/zrfilesystem/zrzipwriter.h"

#include <leveldb/iterator.h>
#include <zlib.h>

#include <stdexcept>

namespace ProjectIO
{
namespace
{
using Chunk = std::vector<std::pair<std::string, std::string>>;

constexpr size_t k_chunkBytes = 64 << 20;

/// Takes entries until the chunk is full.
ZR::FileHandle EncodeChunk(leveldb::Iterator& entries)
{
    Chunk chunk;
    for (size_t bytes = 0; entries.Valid() && bytes < k_chunkBytes; entries.Next())
    {
        chunk.emplace_back(entries.key().ToString(), entries.value().ToString());
        bytes += entries.key().size() + entries.value().size();
    }
    if (!entries.status().ok())
        throw std::runtime_error(entries.status().ToString());

    const ZR::FileHandle file = ZR::FileHandle::CreateInMemory();
    ZRSerialisation::Write(file, chunk);
    file.Seek(0);
    return file;
}

std::optional<Chunk> DecodeChunk(ZR::ZipReader& archive, const std::string& name)
{
    const ZR::FileHandle file = archive.OpenFile(name);
    const std::string_view bytes = file.GetView();
    if (archive.GetFileCrc(name) != crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()))
        return std::nullopt;
    try
    {
        Chunk chunk;
        ZRSerialisation::Read(file, chunk);
        return chunk;
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

bool WriteArchive(const ZR::FileHandle& file, leveldb::Iterator& entries)
{
    ZR::ZipWriter archive(file);
    entries.SeekToFirst();
    for (int number = 0; number == 0 || entries.Valid(); ++number)
        archive.AddFile(std::to_string(number), EncodeChunk(entries), ZR::ZipDeflate);
    return archive.Finish();
}

bool WriteScrambledArchive(ZR::FileHandle& file, leveldb::Iterator& entries, const ScrambleKey& key)
{
    ZR::FileHandle clear = ZR::FileHandle::CreateInMemory();
    if (!WriteArchive(clear, entries))
        return false;
    key.Apply(clear.GetPointer(), clear.GetSize());
    return file.Write(clear.GetPointerConst(), clear.GetSize());
}

ZR::FileHandle OpenArchive(const fs::path& path, const std::optional<ScrambleKey>& key)
{
    if (!key)
        return ZR::FileSystem::OpenFile(path, ZR::IFile::FILE_READ, ZR::Location::WorkingDir);

    std::string bytes = ZR::ReadWholeFile(path).value_or("");
    key->Apply(bytes.data(), bytes.size());
    return ZR::FileHandle::CopyOf(bytes);
}
} // namespace

void WriteSnapshot(const fs::path& path, leveldb::Iterator& entries, const std::optional<ScrambleKey>& key)
{
    ZR::FileHandle file = ZR::FileSystem::OpenFile(path, ZR::IFile::FILE_WRITE, ZR::Location::WorkingDir);
    if (!file.Valid() || !(key ? WriteScrambledArchive(file, entries, *key) : WriteArchive(file, entries)) ||
        !file.Sync())
        throw std::runtime_error("Can not write " + path.string());
}

bool ReadSnapshot(const fs::path& path, const std::optional<ScrambleKey>& key,
                  const std::function<void(const std::string&, const std::string&)>& visit)
{
    if (!fs::is_regular_file(path))
        return false;
    ZR::ZipReader archive(OpenArchive(path, key));
    if (!archive.IsValid())
        return false;

    const size_t chunkCount = archive.GetDirectory("")->m_files.size();
    for (size_t number = 0; number < chunkCount; ++number)
    {
        const std::optional<Chunk> chunk = DecodeChunk(archive, std::to_string(number));
        if (!chunk)
            return false;
        for (const auto& [entryKey, value] : *chunk)
            visit(entryKey, value);
    }
    return chunkCount > 0;
}
} // namespace ProjectIO
