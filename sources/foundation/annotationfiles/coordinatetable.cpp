/*
 * Holds the shared steps for reading and writing annotation files as CSV or JSON. Read loads a
 * file, hands its text to the caller's parser and turns every standard exception from it into a
 * logged failure, so the parsers here simply throw when a field is malformed. ReadJson adds the
 * document check on top of Read. The CSV helpers pass views of the text along and copy nothing, so
 * their results are valid only as long as that text.
 */
#include "foundation/annotationfiles/coordinatetable.h"

#include "online/http/urlresponse.h"
#include "projectfileio/dbaccessor.h"
#include "projectfileio/projectkeys.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrstrings.h"

#include <json/json.h>

#include <charconv>
#include <cmath>

using ProjectIO::CoordinateFrame;

namespace CoordinateTable
{
namespace
{
// There is one piece more than there are separators: "a,,b" gives "a", "" and "b", and an empty
// text gives one empty piece.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> pieces;
    for (size_t end; (end = text.find_first_of(separators)) != std::string_view::npos; text.remove_prefix(end + 1))
        pieces.push_back(text.substr(0, end));
    pieces.push_back(text);
    return pieces;
}

// std::from_chars ignores the locale, but it accepts neither leading blanks nor a plus sign, so
// both are removed first.
template <class Number>
Number Parse(std::string_view field)
{
    // Keeps a long malformed field from flooding the log.
    constexpr size_t k_quotedLength = 40;

    std::string_view digits = Trim(field);
    if (digits.starts_with('+'))
        digits.remove_prefix(1);

    Number value{};
    const char* end = digits.data() + digits.size();
    const auto result = std::from_chars(digits.data(), end, value);
    // The number must use up the whole field: "12abc" stops at the "a", and "1.5" read as an int
    // stops at the point. An empty field or one out of range fails through the error code.
    if (result.ec != std::errc() || result.ptr != end)
        throw FormatError('"' + std::string(field.substr(0, k_quotedLength)) + "\" is not a valid number");
    return value;
}

float RequireFinite(double value)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // too. The test comes before the conversion, because a double beyond the range of float must
    // not be converted.
    if (!(std::abs(value) <= std::numeric_limits<float>::max()))
        throw FormatError("a number is not finite");
    return float(value);
}

// Left in place, the mark would stick to the first field or stand before the JSON document.
std::string_view WithoutByteOrderMark(std::string_view text)
{
    constexpr std::string_view k_mark = "\xEF\xBB\xBF";
    return text.starts_with(k_mark) ? text.substr(k_mark.size()) : text;
}
} // namespace

glm::vec3 MemoryToFile(const glm::vec3& position, const CoordinateFrame& frame)
{
    return frame.ToCustomFrame(position, CoordinateFrame::Center, CoordinateFrame::PhysicalUnits);
}

glm::vec3 FileToDatabase(const glm::vec3& position, const CoordinateFrame& frame)
{
    return frame.FromCustomFrame(position, CoordinateFrame::Center, CoordinateFrame::Voxels);
}

// The text lives only until `parse` returns, so the parser must copy whatever it wants to keep.
bool Read(const fs::path& path, const std::function<void(std::string_view)>& parse)
{
    try
    {
        const std::optional<std::string> text = ZR::ReadWholeFile(path);
        if (!text)
            throw FormatError("the file cannot be read");
        parse(WithoutByteOrderMark(*text));
        return true;
    }
    catch (const std::exception& error)
    {
        QZERROR("Could not import %s: %s", path.string().c_str(), error.what());
        return false;
    }
}

bool ReadJson(const fs::path& path, const std::function<void(const Json::Value&)>& parse)
{
    // What is thrown in here is caught in Read, so malformed JSON ends as a logged false as well.
    return Read(path, [&](std::string_view text) {
        Json::Value root;
        if (std::string errors; !WebUtils::ParseJson(text, root, &errors))
            throw FormatError("Error parsing json file\n" + errors);
        if (!root.isObject())
            throw FormatError("the document is not an object");
        parse(root);
    });
}

// A line ending of "\r\n" is cut twice and leaves an empty piece, so callers must expect empty
// lines.
std::vector<std::string_view> SplitLines(std::string_view text) { return Split(text, "\r\n"); }

std::vector<std::string_view> SplitFields(std::string_view line, char separator)
{
    return Split(line, {&separator, 1});
}

std::string_view Trim(std::string_view text)
{
    constexpr std::string_view k_blanks = " \t\r\n\v\f";
    // In a text of blanks only, the search finds nothing and everything is removed; below, npos +
    // 1 wraps to 0 and the result is empty.
    text.remove_prefix(std::min(text.find_first_not_of(k_blanks), text.size()));
    return text.substr(0, text.find_last_not_of(k_blanks) + 1);
}

// Parsed as a double so that a tiny value such as 1e-50 becomes 0 instead of failing as out of
// range for a float.
float ParseFloat(std::string_view field) { return RequireFinite(Parse<double>(field)); }

int ParseInt(std::string_view field) { return Parse<int>(field); }

glm::vec3 ParsePoint(const std::vector<std::string_view>& fields, size_t first)
{
    // With `first` at 1 there must be at least four fields.
    if (first + 3 > fields.size())
        throw FormatError("a point has fewer than three coordinates");
    return {ParseFloat(fields[first]), ParseFloat(fields[first + 1]), ParseFloat(fields[first + 2])};
}

// The point (1, 0.5, -2) becomes "1.000000,0.500000,-2.000000".
std::string FormatPoint(const glm::vec3& point) { return ZR::Format("%f,%f,%f", point.x, point.y, point.z); }

Json::Value PointToJson(const glm::vec3& point)
{
    Json::Value object;
    object["x"] = point.x;
    object["y"] = point.y;
    object["z"] = point.z;
    return object;
}

glm::vec3 PointFromJson(const Json::Value& object)
{
    // A missing axis is null and converts to 0, while a text makes asDouble throw.
    const auto read = [&](const char* axis) { return RequireFinite(object[axis].asDouble()); };
    return {read("x"), read("y"), read("z")};
}

// The result refers into `object`, or to jsoncpp's shared null, and must not outlive the object.
// Iterating over the null visits nothing.
const Json::Value& GetArray(const Json::Value& object, const char* name)
{
    const Json::Value& member = object[name];
    if (!member.isArray() && !member.isNull())
        throw FormatError(ZR::Format("\"%s\" is not an array", name));
    return member;
}
} // namespace CoordinateTable
