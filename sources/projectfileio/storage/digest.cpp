/*
 * Computes SHA-256 digests of byte ranges and of whole projects, and turns a digest into its
 * fixed-size text block and back.
 */
#include "projectfileio/storage/digest.h"

#include "zrframework/sha256.h"
#include "zrframework/zrstrings.h"

#include <charconv>

namespace ProjectIO
{
Digest ComputeDigest(const void* bytes, size_t size)
{
    SHA256 hash;
    hash.Append(bytes, size);
    Digest digest;
    hash.final(digest.data());
    return digest;
}

Digest ComputeProjectDigest(const MainHeader& header, const std::function<Digest(int, int)>& digestOfBlock)
{
    SHA256 hash;
    hash.Append(&header, sizeof(header));
    const int64_t nodeCount = GetNodeCount(header.pyramidHeight);
    for (int frame = 0; frame < header.frameCount; ++frame)
    {
        for (int node = 0; node < nodeCount; ++node)
            hash.Append(digestOfBlock(frame, node).data(), sizeof(Digest));
    }
    Digest digest;
    hash.final(digest.data());
    return digest;
}

std::string ToHashBlock(const Digest& digest)
{
    std::string block;
    // Each byte gives two digits, so `i` runs to 128 and the modulo walks the 32 bytes four times
    // to fill 256 characters.
    for (size_t i = 0; block.size() < k_hashBlockSize; ++i)
        block += ZR::Format("%02x", digest[i % digest.size()]);
    return block;
}

std::optional<Digest> FromHashBlock(const std::string& hashBlock)
{
    if (hashBlock.size() != k_hashBlockSize)
        return std::nullopt;
    Digest digest{};
    for (size_t i = 0; i < digest.size(); ++i)
        std::from_chars(&hashBlock[2 * i], &hashBlock[2 * i + 2], digest[i], 16);
    // The results of `from_chars` are not looked at above. Encoding the digest again catches a bad
    // digit, an upper-case one and copies that differ, because the text then no longer matches.
    return ToHashBlock(digest) == hashBlock ? std::optional(digest) : std::nullopt;
}
} // namespace ProjectIO
