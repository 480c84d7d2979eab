#pragma once

#include <boost/filesystem/path.hpp>

#include <functional>
#include <string>
#include <vector>

namespace WebUtils
{
/// Sends a file with an HTTP PUT to an http or https address, a piece at a time. True only if all of it went and the
/// reply was 2xx. A transfer that moves nothing for 20 seconds is given up. Blocks the calling thread.
/// `progress` is given the fraction sent, from 0 to 1.
bool UploadFromFile(const std::string& url, const boost::filesystem::path& file,
                    const std::vector<std::string>& headers, const std::function<void(float fraction)>& progress = {});
} // namespace WebUtils
