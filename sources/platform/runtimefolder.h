#pragma once

#include "platform/fs.h"

namespace Platform
{
/// An existing folder for sockets that only this user can enter: the session's, or else one among the temporary files.
/// Empty if someone else has taken its name.
fs::path GetRuntimeFolder();
} // namespace Platform
