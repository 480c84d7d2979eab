#pragma once

#include "platform/fs.h"

namespace Platform
{
enum class KnownFolder
{
    Home,
    Config,
    State,
    Data,
    Documents,
    Pictures,
    Videos,
    Music,
    Programs,
    Temp
};

/// Where the user's desktop keeps that folder, which need not exist yet. Empty if the user has no home.
fs::path GetKnownFolder(KnownFolder folder);

/// The folder of the shared library or program that this code is linked into.
fs::path GetModuleFolder();
} // namespace Platform
