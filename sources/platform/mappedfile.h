#pragma once

#include "platform/fs.h"

#include <cstdint>
#include <span>

namespace Platform
{
/// A whole file mapped read-only, as long as it was when mapped. Any number of threads may read it.
class MappedFile
{
public:
    MappedFile() = default;
    explicit MappedFile(const fs::path& path);
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    ~MappedFile();

    /// False if the file could not be mapped. An empty file is valid and has no bytes.
    bool Valid() const { return m_valid; }
    const uint8_t* GetData() const { return m_bytes.data(); }
    size_t GetSize() const { return m_bytes.size(); }
    std::span<const uint8_t> GetBytes() const { return m_bytes; }

private:
    std::span<const uint8_t> m_bytes;
    bool m_valid = false;
};
} // namespace Platform
