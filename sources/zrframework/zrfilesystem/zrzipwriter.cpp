/*
 * Writes a zip archive front to back, without seeking in the output. AddStreamed and AddBuffered
 * work out an entry's checksum and sizes first, since BeginEntry writes them ahead of the data.
 * BeginEntry also queues a central record in m_records, and Finish writes those behind the last
 * entry, followed by the three end records. Append counts all output in m_bytesWritten, from which
 * the stored offsets come. Failures are remembered in m_writeFailed and m_entryRefused, which
 * decide the result of Finish.
 */
#include "zrframework/zrfilesystem/zrzipwriter.h"

#include "zrframework/zrfilesystem/zrfilepieces.h"
#include "zrframework/zrfilesystem/zrzipcodecs.h"
#include "zrframework/zrfilesystem/zrzipnames.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrscramble.h"

#include <zlib.h>

#include <utility>

namespace ZR
{
namespace
{
constexpr uint16_t k_zipVersion = 62;
constexpr uint16_t k_portableZipVersion = 45;
constexpr uint16_t k_zip64FieldId = 1;
/// An extra field's own size does not count its id and that size.
constexpr uint16_t k_extraFieldPrefix = 4;

uint32_t UpdateCrc(uint32_t crc, std::string_view bytes)
{
    // zlib answers a null buffer with the initial checksum, which would discard what has been
    // summed so far. An empty piece may have a null pointer, so it is passed over.
    return bytes.empty() ? crc : crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
}

ZIPFileHeader MakeFileHeader(int method, uint32_t crc, bool scrambled)
{
    // The marker in both sizes sends a reader to the Zip64 field behind the name. Signature,
    // version and name length are left for BeginEntry.
    return {.GeneralBitFlag = scrambled ? k_zipScrambledFlag : uint16_t{0},
            .CompressionMethod = static_cast<uint16_t>(method),
            .CRC32 = crc,
            .CompressedSize = k_zip64Marker,
            .UncompressedSize = k_zip64Marker,
            .ExtraFieldLength = sizeof(ZIPFileExtendedInformationExtraField)};
}

ZIPCDFileHeader MakeCentralHeader(const ZIPFileHeader& local)
{
    return {.Sig = ZIP_ENUMS::CENTRAL_DIRECTORY_FILE_HEADER,
            .VersionMadeBy = k_zipVersion,
            .VersionToExtract = local.VersionToExtract,
            .GeneralBitFlag = local.GeneralBitFlag,
            .CompressionMethod = local.CompressionMethod,
            .CRC32 = local.CRC32,
            .CompressedSize = local.CompressedSize,
            .UncompressedSize = local.UncompressedSize,
            .FilenameLength = local.FilenameLength,
            .ExtraFieldLength = sizeof(ZIPFileCDExtendedInformationExtraField),
            .Offset = k_zip64Marker};
}
} // namespace

ZipWriter::ZipWriter(const FileHandle& file, const char* key) : m_file(file), m_key(key ? key : "") {}

ZipWriter::~ZipWriter() { Finish(); }

void ZipWriter::AddDirectory(const char* name, bool)
{
    std::string directory = name ? name : "";
    if (!directory.empty() && !directory.ends_with('/'))
        directory += '/';
    // The default header has no extra field and zero sizes, so BeginEntry writes just the header
    // and the name.
    if (AcceptsName(directory))
        BeginEntry({}, directory, 0, 0);
}

void ZipWriter::AddFile(const char* name, FileHandle source, int method, bool scrambled)
{
    AddFile(std::string(name ? name : ""), std::move(source), method, scrambled);
}

void ZipWriter::AddFile(const fs::path& name, FileHandle source, int method, bool scrambled)
{
    AddFile(name.string(), std::move(source), method, scrambled);
}

void ZipWriter::AddFile(const std::string& name, FileHandle source, int method, bool scrambled)
{
    if (!AcceptsName(name))
        return;

    const ZipCodec* codec = ZipCodec::Find(method);
    if (!codec && method != ZipStored)
    {
        QZERROR("file has unsupported compression method. %s", name.c_str());
        m_entryRefused = true;
        return;
    }
    // Being too large for the codec is no failure: the file is stored instead, and unless it is to
    // be scrambled it then takes the streamed path below.
    if (codec && source.GetSize() > codec->maxSize)
    {
        QZERROR("Passing maximum %s compression size while zipping %s", codec->name, name.c_str());
        method = ZipStored;
    }

    source.Seek(0);
    const bool isVerbatim = method == ZipStored && !scrambled;
    if (!source.Valid() || !(isVerbatim ? AddStreamed(name, source) : AddBuffered(name, source, method, scrambled)))
    {
        QZERROR("Could not add %s to the zip file %s", name.c_str(), m_file.GetPath().c_str());
        m_entryRefused = true;
    }
}

bool ZipWriter::AcceptsName(const std::string& name)
{
    // The limit applies to the encoded bytes, which FilenameLength counts: 1023 pass and 1024 do
    // not. After Finish every name is refused, since the central directory is already written.
    if (!m_finished && !name.empty() && StoredZipName::Encode(name).bytes.size() <= k_zipMaxNameLength)
        return true;
    QZERROR("Could not add \"%s\" to the zip file %s", name.c_str(), m_file.GetPath().c_str());
    m_entryRefused = true;
    return false;
}

/// Reads the source twice, since its checksum comes before it, but never holds it: it may be larger than the memory.
bool ZipWriter::AddStreamed(const std::string& name, const FileHandle& source)
{
    const uint64_t size = source.GetSize();
    uint32_t crc = 0;
    const auto checksum = [&](std::string_view piece) {
        crc = UpdateCrc(crc, piece);
        return true;
    };
    if (!ReadInPieces(source, size, checksum))
        return false;

    // From here on the entry has its header and central record, so a later failure cannot take it
    // back; AddFile notes it and Finish returns false.
    BeginEntry(MakeFileHeader(ZipStored, crc, false), name, size, size);
    source.Seek(0);
    return ReadInPieces(source, size, [&](std::string_view piece) {
        Append(piece.data(), piece.size());
        return !m_writeFailed;
    });
}

bool ZipWriter::AddBuffered(const std::string& name, const FileHandle& source, int method, bool scrambled)
{
    std::string data;
    if (!source.ReadAll(data))
        return false;
    // Size and checksum are taken before the data is moved from, compressed or scrambled, so both
    // describe the original contents.
    const uint64_t size = data.size();
    const uint32_t crc = UpdateCrc(0, data);

    const ZipCodec* codec = ZipCodec::Find(method);
    std::optional<std::string> stored = codec ? codec->compress(data) : std::move(data);
    if (!stored)
        return false;
    // Scrambling comes after compression, so a reader has to undo the two in reverse order.
    if (scrambled)
        Scramble(stored->data(), stored->size(), m_key.c_str());

    BeginEntry(MakeFileHeader(method, crc, scrambled), name, size, stored->size());
    Append(stored->data(), stored->size());
    return true;
}

/// Writes all that precedes an entry's data, and keeps its central record for the end.
void ZipWriter::BeginEntry(ZIPFileHeader header, const std::string& name, uint64_t size, uint64_t storedSize)
{
    StoredZipName stored = StoredZipName::Encode(name);
    // Done before the record is queued, so that the local header and the central directory hold
    // the same name bytes.
    if (header.GeneralBitFlag & k_zipScrambledFlag)
        Scramble(stored.bytes.data(), stored.bytes.size(), m_key.c_str());

    header.Sig = ZIP_ENUMS::LOCAL_HEADER;
    header.VersionToExtract = m_isPortable ? k_portableZipVersion : k_zipVersion;
    header.GeneralBitFlag |= stored.flags;
    header.FilenameLength = static_cast<uint16_t>(stored.bytes.size());

    // The field's size leaves out its first 4 bytes: 20 - 4 = 16 here and 28 - 4 = 24 in the
    // central one.
    const ZIPFileExtendedInformationExtraField local{k_zip64FieldId, sizeof(local) - k_extraFieldPrefix, size,
                                                     storedSize};
    // m_bytesWritten is still the position where this entry's local header will begin, so this has
    // to come before the first Append.
    const ZIPFileCDExtendedInformationExtraField central{k_zip64FieldId, sizeof(central) - k_extraFieldPrefix, size,
                                                         storedSize, m_bytesWritten};
    m_records.push_back({MakeCentralHeader(header), stored.bytes, central});

    Append(&header, sizeof(header));
    Append(stored.bytes.data(), stored.bytes.size());
    // The length is 20 for a file and 0 for a directory, which gets no extra field here.
    Append(&local, header.ExtraFieldLength);
}

void ZipWriter::WriteCentralDirectory()
{
    const uint64_t start = m_bytesWritten;
    for (const CentralRecord& record : m_records)
    {
        Append(&record.header, sizeof(record.header));
        Append(record.name.data(), record.name.size());
        Append(&record.sizes, sizeof(record.sizes));
    }

    // The size field counts what follows it: 56 - 4 - 8 = 44. The end records are filled in before
    // any is appended, while m_bytesWritten is still the end of the central records; the locator
    // needs that value as the offset of end64.
    const ZIP64EndOfCD end64{.Sig = ZIP_ENUMS::END_OF_CENTRAL_DIRECTORY_64_SIGN,
                             .SizeOfEOCD = sizeof(end64) - sizeof(end64.Sig) - sizeof(end64.SizeOfEOCD),
                             .VersionMadeBy = k_zipVersion,
                             .VersionToExtract = k_zipVersion,
                             .NbRecordsOnThisDisk = m_records.size(),
                             .TotalNbRecords = m_records.size(),
                             .SizeOfCD = m_bytesWritten - start,
                             .OffsetOfStartCD = start};
    const ZIP64EndOfCDLocator locator{
        .Sig = ZIP_ENUMS::END_OF_CENTRAL_DIRECTORY_64_LOCATOR_SIGN, .OffsetOfEndCD = m_bytesWritten, .TotalNbDisks = 1};
    // Size and offset hold the marker whatever their values, so a reader has to follow the locator
    // to end64.
    const ZIPEndOfCD end{.Sig = ZIP_ENUMS::END_OF_CENTRAL_DIRECTORY_SIGN,
                         .NbRecordsOnThisDisk = static_cast<uint16_t>(m_records.size()),
                         .TotalNbRecords = static_cast<uint16_t>(m_records.size()),
                         .SizeOfCD = k_zip64Marker,
                         .OffsetOfStartCD = k_zip64Marker};
    Append(&end64, sizeof(end64));
    Append(&locator, sizeof(locator));
    Append(&end, sizeof(end));
}

void ZipWriter::Append(const void* data, size_t size)
{
    // After one failure nothing more is written and the flag stays set, though the count goes on.
    m_writeFailed = m_writeFailed || !m_file.Write(static_cast<const char*>(data), size);
    m_bytesWritten += size;
}

bool ZipWriter::Finish()
{
    // The flag is set before any writing, so the directory goes out once even when the destructor
    // follows an explicit call.
    if (!std::exchange(m_finished, true))
    {
        WriteCentralDirectory();
        m_writeFailed |= !m_file.FlushChecked();
        if (m_writeFailed)
            QZERROR("Could not write the zip file %s", m_file.GetPath().c_str());
    }
    return !m_writeFailed && !m_entryRefused;
}
} // namespace ZR
