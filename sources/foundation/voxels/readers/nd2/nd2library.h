#pragma once

#include <cstddef>
#include <cstdint>

/// The calls that Nd2Reader makes of Nikon's closed library. This class itself is what a system without that library
/// has: it opens no file, and logs why. A binding to the library overrides every call.
class Nd2Library
{
public:
    using File = void*;

    /// Components are interleaved, and rows padded to four bytes.
    struct Picture
    {
        uint8_t* data = nullptr;
        size_t size = 0;
    };

    virtual ~Nd2Library() = default;

    /// Null on failure.
    virtual File Lim_FileOpenForReadUtf8(const char* path);
    virtual void Lim_FileClose(File) {}

    /// JSON texts, or null; they are given back with Lim_FileFreeString.
    virtual char* Lim_FileGetAttributes(File) { return nullptr; }
    virtual char* Lim_FileGetMetadata(File) { return nullptr; }
    virtual void Lim_FileFreeString(char*) {}

    /// The number of loops, and the size and name of each from the outermost in.
    virtual int Lim_FileGetCoordSize(File) { return 0; }
    virtual int Lim_FileGetCoordInfo(File, int /*loop*/, char* /*name*/, size_t /*capacity*/) { return 0; }

    virtual void Lim_InitPicture(Picture&, int /*width*/, int /*height*/, int /*bits*/, int /*components*/) {}
    /// Zero on success.
    virtual int Lim_FileGetImageData(File, int64_t /*sequenceIndex*/, Picture&) { return -1; }
    virtual void Lim_DestroyPicture(Picture&) {}
};
