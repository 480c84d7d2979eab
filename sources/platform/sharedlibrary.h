#pragma once

namespace Platform
{
/// Lets libraries that are loaded later link against the loaded library that holds `address`, which then stays loaded.
void ShareSymbolsOfLibrary(const void* address);
} // namespace Platform
