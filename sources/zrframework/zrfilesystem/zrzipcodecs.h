#pragma once

#include "zrframework/zrfilesystem/zrziprecords.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ZR
{
/// A way of compressing an entry, whole and in memory.
struct ZipCodec
{
    /// Null for `ZipStored` and for unknown methods.
    static const ZipCodec* Find(int method);

    ZipMethod method;
    const char* name;
    uint64_t maxSize;
    /// No stored byte decodes to more bytes than this, which bounds the size that an archive may claim.
    uint64_t maxExpansion;
    std::optional<std::string> (*compress)(std::string_view data);
    /// True only if `stored` fills `data` exactly.
    bool (*decompress)(std::string_view stored, std::span<char> data);
};
} // namespace ZR
