#pragma once

#include <cstdint>
#include <string>

namespace ZR
{
/// An entry's name as an archive holds it: in code page 437 if that can spell it, else in UTF-8 and flagged so.
struct StoredZipName
{
    /// A name that is not UTF-8 is taken for Latin-1.
    static StoredZipName Encode(const std::string& name);

    /// The name in UTF-8.
    std::string Decode() const;

    std::string bytes;
    /// Bits of `GeneralBitFlag`.
    uint16_t flags = 0;
};
} // namespace ZR
