#pragma once

#include <cstdint>

// The records of the zip container, laid out exactly as in the file. See docs/archive-format.md.

namespace ZR
{
struct ZIP_ENUMS
{
    static constexpr int LOCAL_HEADER = 0x04034b50;
    static constexpr int CENTRAL_DIRECTORY_FILE_HEADER = 0x02014b50;
    static constexpr int END_OF_CENTRAL_DIRECTORY_SIGN = 0x06054b50;
    static constexpr int END_OF_CENTRAL_DIRECTORY_64_SIGN = 0x06064b50;
    static constexpr int END_OF_CENTRAL_DIRECTORY_64_LOCATOR_SIGN = 0x07064b50;
};

#pragma pack(push, 1)
/// Precedes each entry's name and data.
struct ZIPFileHeader
{
    uint32_t Sig = 0;
    uint16_t VersionToExtract = 0;
    uint16_t GeneralBitFlag = 0;
    uint16_t CompressionMethod = 0;
    uint16_t LastModFileTime = 0;
    uint16_t LastModFileDate = 0;
    uint32_t CRC32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    uint16_t FilenameLength = 0;
    uint16_t ExtraFieldLength = 0;
};

/// Follows the name in a file's local header.
struct ZIPFileExtendedInformationExtraField
{
    uint16_t HeaderID = 0;
    uint16_t SizeOfExtraField = 0;
    uint64_t UncompressedSize = 0;
    uint64_t CompressedSize = 0;
};

/// An entry of the central directory.
struct ZIPCDFileHeader
{
    uint32_t Sig = 0;
    uint16_t VersionMadeBy = 0;
    uint16_t VersionToExtract = 0;
    uint16_t GeneralBitFlag = 0;
    uint16_t CompressionMethod = 0;
    uint16_t LastModFileTime = 0;
    uint16_t LastModFileDate = 0;
    uint32_t CRC32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    uint16_t FilenameLength = 0;
    uint16_t ExtraFieldLength = 0;
    uint16_t FileCommentLength = 0;
    uint16_t DiskNumberStart = 0;
    uint16_t InternalFileAttributes = 0;
    uint32_t ExternalFileAttributes = 0;
    uint32_t Offset = 0;
};

/// Follows the name in the central directory.
struct ZIPFileCDExtendedInformationExtraField
{
    uint16_t HeaderID = 0;
    uint16_t SizeOfExtraField = 0;
    uint64_t UncompressedSize = 0;
    uint64_t CompressedSize = 0;
    uint64_t Offset = 0;
};

/// Follows the central directory.
struct ZIP64EndOfCD
{
    uint32_t Sig = 0;
    uint64_t SizeOfEOCD = 0;
    uint16_t VersionMadeBy = 0;
    uint16_t VersionToExtract = 0;
    uint32_t DiskNumber = 0;
    uint32_t DiskNumberCDStart = 0;
    uint64_t NbRecordsOnThisDisk = 0;
    uint64_t TotalNbRecords = 0;
    uint64_t SizeOfCD = 0;
    uint64_t OffsetOfStartCD = 0;
};

/// Says where the `ZIP64EndOfCD` is.
struct ZIP64EndOfCDLocator
{
    uint32_t Sig = 0;
    uint32_t DiskNumber = 0;
    uint64_t OffsetOfEndCD = 0;
    uint32_t TotalNbDisks = 0;
};

/// The last bytes of an archive.
struct ZIPEndOfCD
{
    uint32_t Sig = 0;
    uint16_t DiskNumber = 0;
    uint16_t DiskNumberCDStart = 0;
    uint16_t NbRecordsOnThisDisk = 0;
    uint16_t TotalNbRecords = 0;
    uint32_t SizeOfCD = 0;
    uint32_t OffsetOfStartCD = 0;
    uint16_t FileCommentLength = 0;
};
#pragma pack(pop)

#ifndef SWIG
static_assert(sizeof(ZIPFileHeader) == 30);
static_assert(sizeof(ZIPFileExtendedInformationExtraField) == 20);
static_assert(sizeof(ZIPCDFileHeader) == 46);
static_assert(sizeof(ZIPFileCDExtendedInformationExtraField) == 28);
static_assert(sizeof(ZIP64EndOfCD) == 56);
static_assert(sizeof(ZIP64EndOfCDLocator) == 20);
static_assert(sizeof(ZIPEndOfCD) == 22);

enum ZipMethod
{
    ZipStored = 0,
    ZipDeflate = 8,
    ZipLZ4 = 30
};

/// In `GeneralBitFlag`: the name and the stored data are scrambled with the archive's key.
constexpr uint16_t k_zipScrambledFlag = 1;
/// In a 32-bit size or offset: the real value is in the Zip64 record.
constexpr uint32_t k_zip64Marker = 0xFFFFFFFF;
constexpr uint16_t k_zipMaxNameLength = 1023;

/// The default key of "data.zr".
constexpr const char* k_defaultArchiveKey = "vTqLmZrKeWbHxNaYdPsGuC";
#endif
} // namespace ZR
