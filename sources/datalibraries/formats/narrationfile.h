#pragma once

#include "zrframework/zrfilesystem/zrfilehandle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZRSerialisation
{
class Serialiser;
}

/// A recorded tour, as a ".qzn" file holds it (docs/libraries.md). Copies share the recording and the preview.
struct NarrationFile
{
    struct NarrationFileHeader
    {
        uint16_t formatVersion = 0;
        int32_t minBuildNumber = 0;
    };

    struct Narration
    {
        int32_t narrationDurationSeconds = 0;
        ZR::FileHandle recording = ZR::FileHandle::CreateInMemory();
    };

#ifndef SWIG
    static constexpr uint16_t k_currentVersion = 1;

    void Serialise(ZRSerialisation::Serialiser& s);
#endif

    NarrationFileHeader header;
    std::vector<std::string> projectNames;
    std::vector<std::string> supplementaryFilePaths;
    Narration narration;
    /// See `EncodePreview`.
    ZR::FileHandle preview = ZR::FileHandle::CreateInMemory();
};
