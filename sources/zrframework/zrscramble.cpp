/*
 * XORs a buffer in place with a keystream from a generator whose starting state is the key. A text
 * key is first hashed twice, with different seeds, into the two state words. The bytes then go
 * through in eight-byte words, and a shorter tail comes last.
 */
#include "zrframework/zrscramble.h"

#include <xxhash.h>

#include <bit>
#include <cstring>

namespace ZR
{
namespace
{
static_assert(std::endian::native == std::endian::little, "Every stored format is written as it lies in memory");

// The seeds and the shifts are part of every scrambled file, and can never change.
constexpr uint64_t k_firstSeed = 0x9E3779B97F4A7C15;
constexpr uint64_t k_secondSeed = 0xD1B54A32D192ED03;

struct Xorshift128Plus
{
    uint64_t Next()
    {
        const uint64_t x = first ^ (first << 23);
        first = second;
        second = x ^ first ^ (x >> 17) ^ (first >> 26);
        return second + first;
    }

    uint64_t first;
    uint64_t second;
};
} // namespace

void Scramble(void* buffer, uint64_t length, const char* key)
{
    const size_t keyLength = std::strlen(key);
    Scramble(buffer, length, XXH64(key, keyLength, k_firstSeed), XXH64(key, keyLength, k_secondSeed));
}

void Scramble(void* buffer, uint64_t length, uint64_t firstWord, uint64_t secondWord)
{
    Xorshift128Plus keystream{firstWord, secondWord};
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (; length >= sizeof(uint64_t); bytes += sizeof(uint64_t), length -= sizeof(uint64_t))
    {
        // The buffer may have any alignment, so each word goes through a copy.
        uint64_t word;
        std::memcpy(&word, bytes, sizeof(word));
        word ^= keystream.Next();
        std::memcpy(bytes, &word, sizeof(word));
    }
    // Thirteen bytes make one full word and a tail of five, which takes the low five bytes of the
    // next keystream word.
    for (uint64_t tail = keystream.Next(); length > 0; --length, tail >>= 8)
        *bytes++ ^= static_cast<uint8_t>(tail);
}
} // namespace ZR
