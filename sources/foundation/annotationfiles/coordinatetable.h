#pragma once

#include "platform/fs.h"
#include "projectfileio/coordinateframe.h"
#include "projectfileio/meta/entrykeys.h"

#include <glm/vec3.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Json
{
class Value;
}

/// What the CSV and JSON files of all annotations have in common. Numbers are written and read alike in every locale.
///
/// An import parses the whole file inside `Read` or `ReadJson`, and only then writes one `DBBatch`, so that a bad file
/// changes nothing. Exports go through `ZR::ReplaceFile`.
namespace CoordinateTable
{
/// A position is centred and physical in memory, centred and in voxels in the database, and in the caller's frame in
/// a file.
using ProjectIO::GetVoxelSize;
glm::vec3 MemoryToFile(const glm::vec3& position, const ProjectIO::CoordinateFrame& frame);
glm::vec3 FileToDatabase(const glm::vec3& position, const ProjectIO::CoordinateFrame& frame);

/// Thrown by the parsers below, and by whoever else finds a file malformed.
struct FormatError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/// Hands the file's contents to `parse`. False, with the reason logged, if it cannot be read or `parse` throws.
bool Read(const fs::path& path, const std::function<void(std::string_view text)>& parse);
/// The document must be an object, and may hold comments.
bool ReadJson(const fs::path& path, const std::function<void(const Json::Value& root)>& parse);

// CSV, without quoting. The pieces are views of the text.

/// Cuts at every carriage return and line feed, and keeps the empty pieces.
std::vector<std::string_view> SplitLines(std::string_view text);
std::vector<std::string_view> SplitFields(std::string_view line, char separator = ',');
std::string_view Trim(std::string_view text);

/// The field must be one finite number, give or take blanks.
float ParseFloat(std::string_view field);
int ParseInt(std::string_view field);
/// From the three fields that begin at `first`.
glm::vec3 ParsePoint(const std::vector<std::string_view>& fields, size_t first);
/// "x,y,z", with six decimals.
std::string FormatPoint(const glm::vec3& point);

// JSON

/// An object with the members "x", "y" and "z". A missing one reads as 0.
Json::Value PointToJson(const glm::vec3& point);
glm::vec3 PointFromJson(const Json::Value& object);
/// A member that is an array, or missing and so empty.
const Json::Value& GetArray(const Json::Value& object, const char* name);
} // namespace CoordinateTable
