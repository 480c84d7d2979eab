#pragma once

#include <string>
#include <string_view>

namespace CSharp
{

/// The message of the exception being handled, as valid UTF-8: the runtime refuses to take anything else.
std::string DescribeCurrentException();

/// `message` with each record named as hosts know it: "ROIManager::RoiMeta" for "Records::RoiMeta".
std::string WithHostNames(std::string message);

/// `text` as a printf format that takes no arguments. "%%" stays one percent sign; any other is shown as it stands.
std::string EscapeConversions(std::string_view text);

} // namespace CSharp
