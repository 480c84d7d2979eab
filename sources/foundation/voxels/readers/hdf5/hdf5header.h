#pragma once

#include <cstdint>
#include <istream>

/// Checks the attribute messages of an object header in the file's own bytes, before the HDF5 library decodes them:
/// the library trusts the sizes that a message states and reads past its buffers when they are damaged.
namespace HDF5Header
{
/// Where the object's header lies, and how the file writes addresses and lengths.
struct Location
{
    uint64_t base = 0;
    uint64_t address = 0;
    unsigned offsetSize = 8;
    unsigned lengthSize = 8;
};

/// Whether each attribute message of the header, in every chunk of it, holds its parts within its own size: a name
/// that ends in a zero, a datatype, a dataspace and a value as large as these two make it. False for a header that
/// cannot be read or is of no known version. Headers of version 2 carry a checksum that the library verifies before it
/// decodes them; they pass unread.
bool AreAttributesSound(std::istream& file, const Location& location);
} // namespace HDF5Header
