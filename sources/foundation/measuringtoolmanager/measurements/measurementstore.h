#pragma once

#include "foundation/records/anchors.h"
#include "projectfileio/dbaccessor.h"

#include <optional>
#include <vector>

/// The lengths and angles of the current experiment. Each is stored under its number, counted from 1.
namespace Measurements
{
using Length = std::vector<Records::Anchor>;
using Angle = Records::AngleAnchor;

/// In degrees; 0 if an arm has no length.
float ComputeAngle(const glm::vec3& a, const glm::vec3& vertex, const glm::vec3& b);
Angle MakeAngle(const glm::vec3& ref1, const glm::vec3& vertex, const glm::vec3& ref2);
/// The polyline through the positions, with its segments measured.
Length MakeLength(const std::vector<glm::vec3>& positions);
/// Makes the cumulative lengths the running sums of the segments.
void Accumulate(Length& length);

struct StoredLengths
{
    std::vector<Length> lengths;
    /// The number of each. One with fewer than two anchors is not loaded, and leaves a gap.
    std::vector<int> numbers;
};

/// These migrate older records first, give physical positions and measure afresh. They throw for a damaged record.
StoredLengths LoadLengths(ProjectIO::DBAccessor& db);
std::vector<Angle> LoadAngles(ProjectIO::DBAccessor& db);
/// Where the value of a length is shown, if that was ever set.
std::optional<glm::vec3> LoadLabelPosition(const ProjectIO::DBAccessor& db, int number);

/// The highest numbers in use.
int GetStoredLengthCount(const ProjectIO::DBAccessor& db);
int GetStoredAngleCount(const ProjectIO::DBAccessor& db);

/// Collects changes, and stores all of them or none.
class Transaction
{
public:
    /// For physical positions.
    explicit Transaction(const ProjectIO::DBAccessor& db);
    /// For positions that this divides into voxels.
    Transaction(const ProjectIO::DBAccessor& db, const glm::vec3& voxelSize) : m_db(db), m_voxelSize(voxelSize) {}

    /// These four make or remove the one with the highest number.
    Transaction& PushLength(int number, const Length& length);
    Transaction& PopLength(int number);
    Transaction& PushAngle(int number, const Angle& angle);
    Transaction& PopAngle(int number);

    Transaction& ReplaceLengths(const std::vector<Length>& lengths);
    Transaction& ReplaceAngles(const std::vector<Angle>& angles);

    Transaction& PutLabelPosition(int number, const glm::vec3& position);
    Transaction& ClearLabelPositions();

    bool Commit() { return m_db.Write(m_batch); }

private:
    void PutAnchors(int number, const Length& length);
    void PutAngle(int number, const Angle& angle);

    ProjectIO::DBAccessor m_db;
    glm::vec3 m_voxelSize;
    ProjectIO::DBBatch m_batch;
};
} // namespace Measurements
