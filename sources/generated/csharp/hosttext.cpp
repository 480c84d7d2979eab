/*
 * Prepares error messages for the C# side: the exception in flight becomes text, record types get
 * the names of their managers, and percent signs are doubled for use in a format string.
 */
#include "generated/csharp/hosttext.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/locale/encoding_utf.hpp>

#include <exception>

namespace CSharp
{

std::string DescribeCurrentException()
{
    try
    {
        // Rethrows the exception being handled to learn its type, so this may be called only from
        // within a catch block; elsewhere it ends the process.
        throw;
    }
    catch (const std::exception& error)
    {
        // Bytes that are not valid UTF-8 are dropped.
        return boost::locale::conv::utf_to_utf<char>(error.what(), boost::locale::conv::skip);
    }
    catch (...)
    {
        return "Unknown native exception";
    }
}

std::string WithHostNames(std::string message)
{
    static constexpr std::pair<const char*, const char*> k_managers[] = {
        {"Anchor", "MeasuringToolManager"},
        {"AngleAnchor", "MeasuringToolManager"},
        {"Arrow", "DecoratorToolManager"},
        {"Box", "DecoratorToolManager"},
        {"ColorPoint", "CountingPointManager"},
        {"DrawingNode", "DrawingManager"},
        {"OnionPointSeries", "OnionTrackingManager"},
        {"PlacedLabelInfo", "LabelManager"},
        {"RoiMeta", "ROIManager"},
    };
    for (const auto& [record, manager] : k_managers)
        boost::replace_all(message, std::string("Records::") + record, std::string(manager) + "::" + record);
    return message;
}

std::string EscapeConversions(std::string_view text)
{
    std::string format;
    for (size_t i = 0; i < text.size(); ++i)
    {
        format += text[i];
        if (text[i] != '%')
            continue;
        format += '%';
        // A pair that is already doubled stays as it is: "50%" becomes "50%%", and so does "50%%".
        if (text.substr(i).starts_with("%%"))
            ++i;
    }
    return format;
}

} // namespace CSharp
