#pragma once

#include <cstdint>

namespace ZR
{
/// Hides a buffer from casual reading, in place; this is not encryption. A second call with the same key over exactly
/// the same bytes restores them.
void Scramble(void* buffer, uint64_t length, const char* key);

/// The same with a 128-bit key given as two words.
void Scramble(void* buffer, uint64_t length, uint64_t firstWord, uint64_t secondWord);
} // namespace ZR
