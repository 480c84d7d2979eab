/*
 * Writes counting points as CSV or JSON text and reads them back, and reads marker files as well.
 * The writers take physical positions through `MemoryToFile`, while the readers end in voxels, so
 * a list that was read cannot be handed straight to a writer. Both writers put the same statistics
 * in front, in a comment style that suits the format, and the CSV reader depends on that style to
 * pass over them. The two table readers share `ReadRows` and differ in the leading lines they drop
 * and in what they take for a row.
 */
#include "foundation/countingpointmanager/counts/countfiles.h"

#include "foundation/annotationfiles/coordinatetable.h"
#include "foundation/annotationfiles/pointseries.h"
#include "foundation/countingpointmanager/counts/proofsession.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrstrings.h"

#include <json/json.h>

using namespace CoordinateTable;
using ProjectIO::CoordinateFrame;
using Records::ColorPoint;

namespace Counts
{
namespace
{
// `ReadRows` recognises the header by this text wherever it stands, so after a change here it
// would no longer skip the header of files already written, except as their first line.
const std::string k_header = "color,x,y,z";

struct CommentStyle
{
    const char* opening;
    const char* margin;
    const char* closing;
};

// The margin and the closing line start with '#', which `ReadRows` skips. The opening starts with
// '/', so it has to be the one line that `ReadCSV` drops unseen.
constexpr CommentStyle k_csvComment{"/###\n", "# ", "###\n"};
// JSON itself has no comments, but jsoncpp can read C-style ones.
constexpr CommentStyle k_jsonComment{"/**\n", "* ", "**/\n"};

/// Empty unless a session has been finished.
std::string FormatStatistics(const ProjectIO::DBAccessor& db, const CommentStyle& style)
{
    const auto session = db.GetRecord<ProofSession>(db.ScopedKey(ProofSession::k_name));
    // Negated so that a time that is not a number counts as no session too.
    if (!(session.totalTime > 0))
        return {};

    const std::string lines[] = {"Proofreading Statistics",
                                 ZR::Format("%d of %d Regions Proofed", session.regionsProofed, session.regionCount),
                                 ZR::Format("Percent of Volume Proofed: %f", session.percentProofed),
                                 ZR::Format("False Positives (Deletions): %d", session.falsePositives),
                                 ZR::Format("False Negatives (Additions): %d", session.falseNegatives),
                                 ZR::Format("Sample Mean: %f", session.regionMean),
                                 ZR::Format("Sample Standard Deviation: %f", session.regionStdDev),
                                 ZR::Format("Sampling Error: %f", 2 * session.samplingError),
                                 ZR::Format("Original Count: %d", session.originalCount),
                                 ZR::Format("Final Count: %d", session.finalCount),
                                 ZR::Format("%f +/- %f points predicted at a 95 percent confidence level",
                                            session.predictedTotal, float(session.regionCount) * session.samplingError),
                                 ZR::Format("Proofread Time (s): %f", session.totalTime)};
    std::string block = style.opening;
    for (const std::string& line : lines)
        block += style.margin + line + '\n';
    return block + style.closing;
}

using Fields = std::vector<std::string_view>;

/// `parseRow` gives nothing for a row of the wrong shape, which is passed over. A file with only such rows is of some
/// other kind, and must not pass for an empty count.
template <class ParseRow>
std::optional<Points> ReadRows(const fs::path& path, size_t headerLines, ParseRow parseRow)
{
    Points points;
    const bool isRead = Read(path, [&](std::string_view text) {
        const std::vector<std::string_view> lines = SplitLines(text);
        bool hasRows = false;
        for (const std::string_view line : std::span(lines).subspan(headerLines))
        {
            // Comes before `hasRows` is set, so a file with nothing but a header and comments is a
            // count of zero points, whereas one with ten rows of the wrong shape throws below.
            if (Trim(line).empty() || line.starts_with('#') || line.starts_with(k_header))
                continue;
            hasRows = true;
            if (const std::optional<ColorPoint> point = parseRow(SplitFields(line)))
                points.push_back(*point);
        }
        if (hasRows && points.empty())
            throw FormatError("none of its lines is a counting point");
    });
    return isRead ? std::optional(std::move(points)) : std::nullopt;
}
} // namespace

bool WriteCSV(const fs::path& path, const CoordinateFrame& frame, const Points& points, const ProjectIO::DBAccessor& db)
{
    std::string text = FormatStatistics(db, k_csvComment) + k_header + '\n';
    for (const ColorPoint& point : points)
        text += PointSeries::GetName(point.color) + ',' + FormatPoint(MemoryToFile(point.position, frame)) + '\n';
    return ZR::ReplaceFile(path, text);
}

bool WriteJSON(const fs::path& path, const CoordinateFrame& frame, const Points& points,
               const ProjectIO::DBAccessor& db)
{
    Json::Value root;
    // `CountBySeries` lists empty series as well, so they appear with a count of 0. `ReadJSON`
    // does not look at this summary.
    for (const auto& [series, count] : CountBySeries(points))
    {
        Json::Value& entry = root["countingList"].append({});
        entry["color"] = PointSeries::GetName(series);
        entry["count"] = count;
    }

    // Set to an array up front, so that a count without points still writes the key, with an empty
    // list.
    Json::Value& list = root["countingPoints"] = Json::arrayValue;
    for (const ColorPoint& point : points)
        list.append(PointToJson(MemoryToFile(point.position, frame)))["color"] = PointSeries::GetName(point.color);
    // The styled writer indents by three spaces and ends with a line feed, as the file always was.
    return ZR::ReplaceFile(path, FormatStatistics(db, k_jsonComment) + Json::StyledWriter().write(root));
}

std::optional<Points> ReadCSV(const fs::path& path, const CoordinateFrame& frame)
{
    // The line dropped is the header in a plain file, or else the opening of the statistics, in
    // which case the header follows further down and is recognised by its text.
    return ReadRows(path, 1, [&](const Fields& fields) -> std::optional<ColorPoint> {
        if (fields.size() != 4)
            return std::nullopt;
        return ColorPoint{FileToDatabase(ParsePoint(fields, 1), frame), PointSeries::Parse(fields[0])};
    });
}

std::optional<Points> ReadJSON(const fs::path& path, const CoordinateFrame& frame)
{
    Points points;
    const bool isRead = ReadJson(path, [&](const Json::Value& root) {
        const Json::Value& list = GetArray(root, "countingPoints");
        if (!list.empty())
            Print(LogInfo, "loading: countingPoints");
        for (const Json::Value& entry : list)
        {
            const int series = PointSeries::Parse(entry["color"].asString());
            points.push_back({FileToDatabase(PointFromJson(entry), frame), series});
        }
    });
    return isRead ? std::optional(std::move(points)) : std::nullopt;
}

std::optional<Points> ReadVaa3DMarkers(const fs::path& path, const glm::vec3& size)
{
    // The point keeps the default series. In a volume of 100 voxels a side, a marker at (10, 20,
    // 30) becomes (-40, 30, -20).
    return ReadRows(path, 0, [&](const Fields& fields) -> std::optional<ColorPoint> {
        if (fields.size() < 4)
            return std::nullopt;
        // Markers count from a corner, with y running down.
        return ColorPoint{(ParsePoint(fields, 0) - size / 2.0f) * glm::vec3(1, -1, 1)};
    });
}
} // namespace Counts
