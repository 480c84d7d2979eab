#pragma once

#include <optional>
#include <string>

namespace ZR
{
/// The whole of a resource (see `FileSystem::OpenFile`), or nothing if it cannot be opened or read.
std::optional<std::string> ReadResource(const std::string& path);
} // namespace ZR
