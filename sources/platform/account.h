#pragma once

#include <string>

namespace Platform
{
/// The login name of the account that the process runs under; empty if it has none.
std::string GetAccountName();
} // namespace Platform
