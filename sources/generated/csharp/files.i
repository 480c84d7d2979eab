// Files, zip archives and hashes.

%header_file("zrframework/zrfilesystem/zrifile.h")

%adopted(ZR::IFile* file)
%header_file("zrframework/zrfilesystem/zrfilehandle.h")

%ignore ZR::MemoryFileAppenable::Open;
%ignore ZR::MemoryFileNoCopy::Open;
%ignore ZR::MemoryFileNoCopy::GetPointer;
%header_file("zrframework/zrfilesystem/zrmemoryfile.h")

%header_file("zrframework/zrfilesystem/zrfilesystem.h")

// Hosts reach the fields of the zip records by their addresses.
%define %field_addresses(RECORD, FIELD, REST...)
%ignore ZR::RECORD::FIELD;
%rename(FIELD) ZR::RECORD::AddressOf ## FIELD;
%extend ZR::RECORD
{
    void* AddressOf ## FIELD() { return &$self->FIELD; }
}
#if #REST != ""
%field_addresses(RECORD, REST)
#endif
%enddef

%field_addresses(ZIPFileHeader, Sig, VersionToExtract, GeneralBitFlag, CompressionMethod, LastModFileTime,
    LastModFileDate, CRC32, CompressedSize, UncompressedSize, FilenameLength, ExtraFieldLength)
%field_addresses(ZIPFileExtendedInformationExtraField, HeaderID, SizeOfExtraField, UncompressedSize, CompressedSize)
%field_addresses(ZIPCDFileHeader, Sig, VersionMadeBy, VersionToExtract, GeneralBitFlag, CompressionMethod,
    LastModFileTime, LastModFileDate, CRC32, CompressedSize, UncompressedSize, FilenameLength, ExtraFieldLength,
    FileCommentLength, DiskNumberStart, InternalFileAttributes, ExternalFileAttributes, Offset)
%field_addresses(ZIPFileCDExtendedInformationExtraField, HeaderID, SizeOfExtraField, UncompressedSize, CompressedSize,
    Offset)
%field_addresses(ZIP64EndOfCD, Sig, SizeOfEOCD, VersionMadeBy, VersionToExtract, DiskNumber, DiskNumberCDStart,
    NbRecordsOnThisDisk, TotalNbRecords, SizeOfCD, OffsetOfStartCD)
%field_addresses(ZIP64EndOfCDLocator, Sig, DiskNumber, OffsetOfEndCD, TotalNbDisks)
%field_addresses(ZIPEndOfCD, Sig, DiskNumber, DiskNumberCDStart, NbRecordsOnThisDisk, TotalNbRecords, SizeOfCD,
    OffsetOfStartCD, FileCommentLength)
%header_file("zrframework/zrfilesystem/zrziprecords.h")

%typemap(check) const char* key ""
%header_file("zrframework/zrfilesystem/zrzipreader.h")

%header_file("zrframework/zrfilesystem/zrzipwriter.h")
%header_file("zrframework/sha256.h")
