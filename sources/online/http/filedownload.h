#pragma once

#include <boost/filesystem/path.hpp>

#include <functional>
#include <string>

namespace WebUtils
{
/// Fetches an http or https address into a file, a piece at a time, so that the file may be larger than memory. The
/// target is replaced only by a whole body of a 2xx reply; on any failure it stays as it was. A transfer that moves
/// nothing for 20 seconds is given up. Blocks the calling thread; any thread may call it.
/// `progress` is given the percentage received, while the reply's length is known.
bool DownloadToFile(const std::string& url, const boost::filesystem::path& target,
                    const std::function<void(int percentage)>& progress = {});
} // namespace WebUtils
