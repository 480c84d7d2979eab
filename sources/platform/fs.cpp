#include "platform/fs.h"

#include <boost/filesystem/detail/utf8_codecvt_facet.hpp>

#include <locale>

namespace
{
// Left alone, Boost converts wide paths with the user's locale: that throws if the locale is not installed, and under
// LANG=C for any name outside ASCII.
[[maybe_unused]] const bool k_widePathsAreUtf8 = [] {
    fs::path::imbue(std::locale(std::locale::classic(), new fs::detail::utf8_codecvt_facet));
    return true;
}();
} // namespace
