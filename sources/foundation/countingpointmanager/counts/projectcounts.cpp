// The imports and exports of counting points that a project offers without being open in the scene.

#include "foundation/annotationfiles/coordinatetable.h"
#include "foundation/annotationfiles/pointseries.h"
#include "foundation/countingpointmanager/counts/countfiles.h"
#include "projectfileio/projectimplinterface.h"
#include "zrframework/zrassert.h"

namespace
{
// A failed read leaves the stored points alone, but a file that was read and holds no points
// empties the experiment.
bool Replace(ProjectIO::DBAccessor& db, const std::optional<Counts::Points>& points)
{
    return points && Counts::ReplacePoints(db, *points);
}
} // namespace

bool ProjectMeta::ExportCountJSON(const std::string& experiment, const std::string& path)
{
    // The experiment has to be entered before the frame and the points are fetched, and `&&`
    // guarantees that order. `LoadPoints` may migrate older records, so even an export can write
    // to the database.
    return EnterExperiment(experiment) && Counts::WriteJSON(path, GetCoordinateFrame(), Counts::LoadPoints(m_db), m_db);
}

bool ProjectMeta::ExportCountCSV(const std::string& experiment, const std::string& path)
{
    return EnterExperiment(experiment) && Counts::WriteCSV(path, GetCoordinateFrame(), Counts::LoadPoints(m_db), m_db);
}

bool ProjectMeta::ImportCountJSON(const std::string& experiment, const std::string& path)
{
    // If the experiment cannot be entered, the file is not read and nothing is replaced.
    return EnterExperiment(experiment) && Replace(m_db, Counts::ReadJSON(path, GetCoordinateFrame()));
}

bool ProjectMeta::ImportCountCSV(const std::string& experiment, const std::string& path)
{
    return EnterExperiment(experiment) && Replace(m_db, Counts::ReadCSV(path, GetCoordinateFrame()));
}

// The unnamed vector has no effect: markers are centred with the project's own extent.
bool ProjectMeta::ImportCountCSVFromVaa3D(const std::string& experiment, const std::string& path, const glm::vec3)
{
    return EnterExperiment(experiment) && Replace(m_db, Counts::ReadVaa3DMarkers(path, GetExtent()));
}

// The index of each inner list is its series id. Unlike the file imports, this adds to the points
// already there, and it works on whichever experiment is current.
bool ProjectMeta::ImportCountLists(const std::vector<std::vector<glm::vec3>>& series)
{
    Print(LogInfo, "loading: countingPoints");
    if (series.empty())
        return false;

    const ProjectIO::CoordinateFrame frame = GetCoordinateFrame();
    Counts::Points points;
    for (int id = 0; id < int(series.size()); ++id)
    {
        // Surplus lists are tolerated while they are empty. With nine lists of which the eighth is
        // empty and the ninth is not, the message appears at the ninth, and the points of the
        // first seven are still added.
        if (id >= PointSeries::k_count && !series[id].empty())
        {
            NotificationMessage("Currently Tevoran does not support more than 7 series of counting points.");
            break;
        }
        for (const glm::vec3& position : series[id])
            points.push_back({CoordinateTable::FileToDatabase(position, frame), id});
    }
    // Reached even if all the lists are empty. Nothing is added then, but the stored proofreading
    // session is dropped all the same.
    return Counts::AppendPoints(m_db, points);
}

namespace ProjectIO
{
bool Project::ExportCountJSON(const std::string& experiment, const std::string& path)
{
    return m_impl->ExportCountJSON(experiment, path);
}

bool Project::ExportCountCSV(const std::string& experiment, const std::string& path)
{
    return m_impl->ExportCountCSV(experiment, path);
}

bool Project::ImportCountJSON(const std::string& experiment, const std::string& path)
{
    return m_impl->ImportCountJSON(experiment, path);
}

bool Project::ImportCountCSV(const std::string& experiment, const std::string& path)
{
    return m_impl->ImportCountCSV(experiment, path);
}

bool Project::ImportCountCSVFromVaa3D(const std::string& experiment, const std::string& path, const glm::vec3 unused)
{
    return m_impl->ImportCountCSVFromVaa3D(experiment, path, unused);
}

bool Project::ImportCountLists(const std::vector<std::vector<glm::vec3>>& series)
{
    return m_impl->ImportCountLists(series);
}
} // namespace ProjectIO
