#pragma once

#include "zrframework/zrfilesystem/zrfilehandle.h"
#include "zrframework/zrserialisation.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace StateSync
{
/// A memory file of exactly `size` bytes, not yet written, that can grow later. Throws `std::bad_alloc`.
ZR::FileHandle AllocateMemoryFile(size_t size);
/// A memory file holding a copy of `bytes`, allocated once, positioned at its end as if they had been written.
ZR::FileHandle CopyToMemoryFile(std::string_view bytes);

/// The next `length` bytes of a record being read: where they lie when the record is in memory, as a stored movie is,
/// else read into `storage`. Throws as `ZRSerialisation` does when fewer are left.
std::string_view TakeBytes(ZRSerialisation::Serialiser& s, size_t length, std::string& storage);
} // namespace StateSync
