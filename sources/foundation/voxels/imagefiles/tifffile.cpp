/*
 * Opens a TIFF with message handlers bound to this one handle, so libtiff's errors collect in the
 * owning object and become part of the exception that a failed Check throws.
 */
#include "foundation/voxels/imagefiles/tifffile.h"

#include <tiffio.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace
{
// Nonzero tells libtiff that the message has been dealt with, so its global handlers stay silent.
constexpr int k_handled = 1;
}

TIFFFile::TIFFFile(const std::string& path, const char* mode)
{
    const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                               TIFFOpenOptionsFree);
    if (!options)
        throw std::bad_alloc();
    // Errors can arrive during the open as well as later, each through this pointer, so the object
    // must not move while the handle lives.
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, this);
    // Microscopes fill their files with private tags, and each one draws a warning.
    TIFFOpenOptionsSetWarningHandlerExtR(
        options.get(), [](TIFF*, void*, const char*, const char*, va_list) { return k_handled; }, nullptr);
    m_handle = TIFFOpenExt(path.c_str(), mode, options.get());
    Check(m_handle != nullptr, "cannot open it as TIFF");
}

TIFFFile::~TIFFFile() { TIFFClose(m_handle); }

void TIFFFile::Check(bool succeeded, const std::string& what) const
{
    if (!succeeded)
        throw std::runtime_error(m_error.empty() ? what : what + " (" + m_error + ")");
}

int TIFFFile::OnError(tiff*, void* self, const char*, const char* format, va_list arguments)
{
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
    // Replaces the previous message, so Check quotes the latest one.
    static_cast<TIFFFile*>(self)->m_error = message;
    return k_handled;
}
