#pragma once

#include "zrframework/zrfilesystem/zrfilehandle.h"

#include <cstddef>
#include <string_view>

namespace StateSync
{
/// A memory file of exactly `size` bytes, not yet written, that can grow later. Throws `std::bad_alloc`.
ZR::FileHandle AllocateMemoryFile(size_t size);
/// A memory file holding a copy of `bytes`, allocated once, positioned at its end as if they had been written.
ZR::FileHandle CopyToMemoryFile(std::string_view bytes);
} // namespace StateSync
