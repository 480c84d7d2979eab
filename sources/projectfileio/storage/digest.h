#pragma once

#include "projectfileio/storage/mainheader.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace ProjectIO
{
/// A SHA-256.
using Digest = std::array<unsigned char, 32>;

constexpr size_t k_hashBlockSize = 256;

Digest ComputeDigest(const void* bytes, size_t size);

/// Over the header and then the digest of every slot in order, which is all zeros for one that is unwritten.
Digest ComputeProjectDigest(const MainHeader& header, const std::function<Digest(int frame, int node)>& digestOfBlock);

/// The hexadecimal digits four times over: hosts and library files need text without a zero byte.
std::string ToHashBlock(const Digest& digest);
std::optional<Digest> FromHashBlock(const std::string& hashBlock);
} // namespace ProjectIO
