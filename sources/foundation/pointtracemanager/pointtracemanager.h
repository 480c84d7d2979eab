#pragma once

#include "foundation/records/trace.h"
#include "projectfileio/coordinateframe.h"
#include "projectfileio/dbaccessor.h"
#include "projects/features/projectfeature.h"

#include <boost/filesystem/path.hpp>

#include <string>
#include <utility>
#include <vector>

class BaseProject;
class GeometryRenderer;

/// Seven objects followed through a project's time frames, one for each colour, with at most one point in a frame.
///
/// Positions are in the project's local coordinates. An id other than 0 to 6 is ignored, and has no points. Edits are
/// stored at once, unless the setting "demoMode" is on. Frame thread only.
class PointTraceManager : public ProjectFeature
{
public:
    using Trace = Records::Trace;

    struct NearestPoint
    {
        int frame;
        int traceID;
        glm::vec3 position;
    };

    PointTraceManager();

    /// Loads the stored traces. Throws if one is damaged; edits are then not stored, lest they overwrite what could not
    /// be loaded.
    void InjectDB(ProjectIO::DBAccessor db);
    void Update(GeometryRenderer* renderer, BaseProject* project);

    void InsertPoint(int id, Trace::PointMap::key_type frame, glm::vec3 position);
    void ErasePoint(int id, Trace::PointMap::key_type frame);
    /// Leaves the database as it is.
    void ClearAllTrace();

    /// Frame -1 of trace 7 if there is no point.
    NearestPoint GetNearestPoint(glm::vec3 position) const;
    /// True with a recorded point, which beyond either end is the one there; false with one interpolated, or none.
    std::pair<bool, glm::vec3> GetPositionAtFrame(int id, Trace::PointMap::key_type frame) const;
    /// The last point before the frame, or the first point if that comes after the frame. False if there is none.
    std::pair<bool, glm::vec3> GetPositionLowerBoundAtFrame(int id, Trace::PointMap::key_type frame) const;
    /// The first point after the frame.
    std::pair<bool, glm::vec3> GetPositionUpperBoundAtFrame(int id, Trace::PointMap::key_type frame) const;

    const std::vector<Trace>& GetTraces() const { return m_traces; }
    bool GetShowPoints() const { return m_showPoints; }
    void SetShowPoints(bool show) { m_showPoints = show; }
    float GetDefaultPointRadius() const { return m_defaultPointRadius; }

    /// The colours are those of the counting points.
    glm::ivec3 GetColorByID(int id) const;
    static std::string GetColorNameByID(int id);
    static int GetIDNameByColor(std::string name);

    /// False, with the reason logged, if the file was not written.
    bool DumpCSV(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame) const;
    bool DumpJSON(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame) const;
    /// Replace the stored traces, which the next `InjectDB` loads. A bad file is logged and changes nothing.
    bool IngestCSV(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame);
    bool IngestJSON(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame);

private:
    void Attach(const ProjectServices& services) override;
    void Update(const FeatureFrame& frame) override;
    void Load(const ProjectIO::DBAccessor& database) override;
    void Unload() override;

    const Trace::PointMap& GetPoints(int id) const;
    void Save(int id);

    BaseProject* m_project = nullptr;
    bool m_showPoints = true;
    std::vector<Trace> m_traces;
    float m_defaultPointRadius = 0.001f;
    ProjectIO::DBAccessor m_db;
};
