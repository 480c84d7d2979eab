#pragma once

#include <cstdarg>
#include <string>

struct tiff;

/// An open libtiff handle, which keeps the library's complaints instead of printing them. For one thread at a time.
class TIFFFile
{
public:
    /// `mode` is TIFFOpen's. Throws std::runtime_error if the file cannot be opened.
    TIFFFile(const std::string& path, const char* mode);
    ~TIFFFile();
    TIFFFile(const TIFFFile&) = delete;
    TIFFFile& operator=(const TIFFFile&) = delete;

    operator tiff*() const { return m_handle; }

    /// Unless `succeeded`, throws std::runtime_error with `what` and the library's last error.
    void Check(bool succeeded, const std::string& what) const;

private:
    static int OnError(tiff* handle, void* self, const char* module, const char* format, va_list arguments);

    std::string m_error;
    tiff* m_handle = nullptr;
};
