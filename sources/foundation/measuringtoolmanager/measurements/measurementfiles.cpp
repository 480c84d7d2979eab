/*
 * Writes measurements as CSV or JSON text and reads them back into the database. The writers
 * convert each point from memory to the file's frame and hand the finished text to
 * ZR::ReplaceFile. The importers first parse the file into vectors and only then commit one
 * Transaction, so a failed read leaves the stored records alone. Lengths and angles are computed
 * from the converted points, not copied from the records or the file.
 */
#include "foundation/measuringtoolmanager/measurements/measurementfiles.h"

#include "foundation/annotationfiles/coordinatetable.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <json/json.h>

#include <span>

using namespace CoordinateTable;
using ProjectIO::CoordinateFrame;

namespace Measurements
{
namespace
{
Json::Value ToJson(const Length& length, const CoordinateFrame& frame)
{
    Json::Value object;
    std::vector<glm::vec3> positions;
    for (const Records::Anchor& anchor : length)
        object["anchors"].append(PointToJson(positions.emplace_back(MemoryToFile(anchor.position, frame))));
    // Measured between the points as written, so it agrees with them in the file's frame. A length
    // without anchors has no last one to ask and gets 0.
    object["length"] = positions.empty() ? 0 : MakeLength(positions).back().cumulativeLength;
    return object;
}

Json::Value ToJson(const Angle& angle, const CoordinateFrame& frame)
{
    // Converted first and measured afterwards, since unequal scales along the axes would change
    // the angle. The vertex goes in the middle.
    const Angle inFile = MakeAngle(MemoryToFile(angle.ref1, frame), MemoryToFile(angle.position, frame),
                                   MemoryToFile(angle.ref2, frame));
    Json::Value object;
    object["position"] = PointToJson(inFile.position);
    object["ref1"] = PointToJson(inFile.ref1);
    object["ref2"] = PointToJson(inFile.ref2);
    object["angle"] = inFile.angle;
    return object;
}

Length ParseLength(std::string_view line)
{
    // Our own lines end in a comma, and spreadsheets pad short ones with more.
    std::vector<std::string_view> fields = SplitFields(line);
    // "1,2,3,4,5,6,," loses its two empty fields at the end and leaves six, which make two points.
    // Empty fields further in stay, to keep the coordinates in place.
    while (!fields.empty() && Trim(fields.back()).empty())
        fields.pop_back();

    std::vector<glm::vec3> positions;
    for (size_t first = 0; first < fields.size(); first += 3)
        positions.push_back(ParsePoint(fields, first));
    return MakeLength(positions);
}
} // namespace

bool WriteCSV(const fs::path& path, const CoordinateFrame& frame, const std::vector<Length>& lengths)
{
    std::string text = "x1,y1,z1,...,xn,yn,zn\n";
    for (const Length& length : lengths)
    {
        for (const Records::Anchor& anchor : length)
            text += FormatPoint(MemoryToFile(anchor.position, frame)) + ',';
        // A length without anchors leaves a blank line, which ImportCSV skips.
        text += '\n';
    }
    return ZR::ReplaceFile(path, text);
}

bool WriteJSON(const fs::path& path, const CoordinateFrame& frame, const std::vector<Length>& lengths,
               const std::vector<Angle>& angles)
{
    Json::Value root;
    // Makes both keys present even when a list is empty; the first append turns the null into an
    // array.
    root["measurements"] = root["angles"] = Json::nullValue;
    for (const Length& length : lengths)
        root["measurements"].append(ToJson(length, frame));
    for (const Angle& angle : angles)
        root["angles"].append(ToJson(angle, frame));
    return ZR::ReplaceFile(path, root.toStyledString());
}

bool ImportCSV(const ProjectIO::DBAccessor& db, const fs::path& path)
{
    if (boost::system::error_code error; !fs::is_regular_file(path, error))
    {
        QZWARNING("Path provided to MeasuringToolManager::IngestCSV could not be used to open file.");
        return false;
    }

    std::vector<Length> lengths;
    const bool isRead = Read(path, [&](std::string_view text) {
        const std::vector<std::string_view> lines = SplitLines(text);
        // The first line is taken as the header whatever it holds, so a file without one loses its
        // first length.
        for (const std::string_view line : std::span(lines).subspan(1))
        {
            // Blank lines and lines of commas alone give no points and take up no number.
            if (Length length = ParseLength(line); !length.empty())
                lengths.push_back(std::move(length));
        }
    });
    // Label positions are kept by number, and would otherwise attach to whichever new length gets
    // that number.
    return isRead && Transaction(db).ReplaceLengths(lengths).ClearLabelPositions().Commit();
}

bool ImportJSON(const ProjectIO::DBAccessor& db, const fs::path& path, const CoordinateFrame& frame)
{
    const auto inVoxels = [&](const Json::Value& point) { return FileToDatabase(PointFromJson(point), frame); };

    std::vector<Length> lengths;
    std::vector<Angle> angles;
    const bool isRead = ReadJson(path, [&](const Json::Value& root) {
        for (const Json::Value& measurement : GetArray(root, "measurements"))
        {
            std::vector<glm::vec3> positions;
            for (const Json::Value& anchor : GetArray(measurement, "anchors"))
                positions.push_back(inVoxels(anchor));
            lengths.push_back(MakeLength(positions));
        }
        for (const Json::Value& angle : GetArray(root, "angles"))
            angles.push_back(MakeAngle(inVoxels(angle["ref1"]), inVoxels(angle["position"]), inVoxels(angle["ref2"])));
    });
    // The points are in voxels already, so a voxel size of 1 stops the transaction from dividing
    // them again: at a size of 0.5, voxel 10 would be stored as 20.
    return isRead &&
           Transaction(db, glm::vec3(1)).ReplaceLengths(lengths).ClearLabelPositions().ReplaceAngles(angles).Commit();
}
} // namespace Measurements
