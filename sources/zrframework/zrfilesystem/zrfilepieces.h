#pragma once

#include "zrframework/zrfilesystem/zrfilehandle.h"

#include <algorithm>
#include <memory>
#include <string_view>

namespace ZR
{
/// Hands the next `size` bytes of a file to `bool consume(std::string_view)` without holding them all: a memory file
/// in one piece and in place, a file on disk through a small buffer. False if the file ends first or `consume` fails.
template <class Consumer>
bool ReadInPieces(const FileHandle& file, uint64_t size, Consumer consume)
{
    if (const char* bytes = file.GetPointerConst())
    {
        const size_t start = std::min(file.Tell(), file.GetSize());
        const size_t length = std::min(size, file.GetRemaining());
        file.Seek(start + length);
        return consume(std::string_view(bytes + start, length)) && length == size;
    }

    constexpr uint64_t k_pieceBytes = 1 << 20;
    const auto buffer = std::make_unique_for_overwrite<char[]>(std::min(size, k_pieceBytes));
    for (size_t length = 0; size > 0; size -= length)
    {
        const bool whole = file.Read(buffer.get(), std::min(size, k_pieceBytes), &length);
        if (!consume(std::string_view(buffer.get(), length)) || !whole)
            return false;
    }
    return true;
}
} // namespace ZR
