/*
 * Compresses and expands whole zip entries in memory, using zlib for deflate and the LZ4 library
 * for LZ4. `ZipCodec::Find` picks a row of `k_codecs`, which joins a method's limits to its two
 * functions, and callers work through that row. Both deflate directions run on `Pump`, which hands
 * zlib its buffers in portions.
 */
#include "zrframework/zrfilesystem/zrzipcodecs.h"

#define ZLIB_CONST
#include <lz4.h>
#include <lz4hc.h>
#include <zlib.h>

#include <algorithm>
#include <climits>

namespace ZR
{
namespace
{
constexpr int k_compressionLevel = 9;
// Negative window bits ask zlib for raw deflate data without its own header and checksum, as zip
// entries hold it.
constexpr int k_rawDeflateWindowBits = -15;
constexpr int k_deflateMemoryLevel = 9;

/// Runs zlib, whose counts are 32 bits wide, over buffers of any size. True if the stream ended.
bool Pump(z_stream& stream, int (*step)(z_streamp, int), int lastFlush, std::string_view input, std::span<char> output)
{
    stream.next_in = reinterpret_cast<const Bytef*>(input.data());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    int result = Z_OK;
    // zlib returns Z_BUF_ERROR when it can make no progress, so cut-off input or a full output
    // ends the loop.
    while (result == Z_OK)
    {
        // The totals run on across rounds, so what is left is worked out afresh. With 5 GiB of
        // input the first round offers 4294967295 bytes under Z_NO_FLUSH; `lastFlush` is passed
        // only once all the rest fits into one round.
        const size_t inputLeft = input.size() - stream.total_in;
        stream.avail_in = static_cast<uInt>(std::min<size_t>(inputLeft, UINT_MAX));
        stream.avail_out = static_cast<uInt>(std::min<size_t>(output.size() - stream.total_out, UINT_MAX));
        result = step(&stream, stream.avail_in == inputLeft ? lastFlush : Z_NO_FLUSH);
    }
    return result == Z_STREAM_END;
}

std::optional<std::string> Deflate(std::string_view data)
{
    z_stream stream{};
    if (deflateInit2(&stream, k_compressionLevel, Z_DEFLATED, k_rawDeflateWindowBits, k_deflateMemoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // `deflateBound` gives the worst case, so the output cannot run out; the string is then cut to
    // what was produced.
    std::string stored(deflateBound(&stream, data.size()), '\0');
    const bool ended = Pump(stream, &deflate, Z_FINISH, data, stored);
    stored.resize(stream.total_out);
    deflateEnd(&stream);
    return ended ? std::optional(std::move(stored)) : std::nullopt;
}

bool Inflate(std::string_view stored, std::span<char> data)
{
    z_stream stream{};
    if (inflateInit2(&stream, k_rawDeflateWindowBits) != Z_OK)
        return false;
    // For 100 expected bytes, a stream that ends after 90 fails the size test, and one that holds
    // 110 fills the output before its end is reached.
    const bool filled = Pump(stream, &inflate, Z_NO_FLUSH, stored, data) && stream.total_out == data.size();
    inflateEnd(&stream);
    return filled;
}

std::optional<std::string> CompressLZ4(std::string_view data)
{
    // An empty result means failure further down, so empty input is answered here.
    if (data.empty())
        return std::string();
    // The data must be within the codec's `maxSize`, or the cast to int would not hold it.
    const int size = static_cast<int>(data.size());
    const int capacity = LZ4_compressBound(size);
    std::string stored(capacity, '\0');
    stored.resize(LZ4_compress_HC(data.data(), stored.data(), size, capacity, k_compressionLevel));
    return stored.empty() ? std::nullopt : std::optional(std::move(stored));
}

bool DecompressLZ4(std::string_view stored, std::span<char> data)
{
    if (stored.size() > INT_MAX || data.size() > INT_MAX)
        return false;
    const int size = static_cast<int>(data.size());
    // LZ4 returns the number of bytes decoded, or a negative number for malformed input, so one
    // comparison covers both short and broken data.
    return size == 0 || LZ4_decompress_safe(stored.data(), data.data(), static_cast<int>(stored.size()), size) == size;
}

// Deflate's longest match is 258 bytes and costs at least 2 bits, so a byte yields at most 4 * 258
// = 1032. In LZ4 a further length byte adds at most 255.
constexpr ZipCodec k_codecs[] = {
    {ZipDeflate, "deflate", 0xFFFFFFFF, 1032, &Deflate, &Inflate},
    {ZipLZ4, "LZ4", LZ4_MAX_INPUT_SIZE, 255, &CompressLZ4, &DecompressLZ4},
};
} // namespace

const ZipCodec* ZipCodec::Find(int method)
{
    const ZipCodec* codec = std::ranges::find(k_codecs, method, [](const ZipCodec& c) -> int { return c.method; });
    return codec == std::end(k_codecs) ? nullptr : codec;
}
} // namespace ZR
