#pragma once

#include <boost/filesystem.hpp>

/// Paths are UTF-8 bytes throughout, whatever the process's locale.
namespace fs = boost::filesystem;
