#pragma once

#include "foundation/countingpointmanager/counts/proofsession.h"
#include "projectfileio/dbaccessor.h"
#include "projects/features/projectfeature.h"

#include <map>
#include <utility>
#include <vector>

class BaseProject;
class GeometryRenderer;
class ScreenText;

/// Leads the user through a sample of a volume's regions, counts the corrections made there and extrapolates them.
///
/// A session is `Reset`, `SetBounds`, `ComputeRegions` and `Start`, or else `ResumeSession`; then `Update` every frame,
/// and `FinishSession`. Whatever needs a current region does nothing without one. Frame thread only.
class CountProofreader : public ProjectFeature
{
public:
    using ProofSession = Counts::ProofSession;
    /// The lower and the upper corner.
    using Box = std::pair<glm::vec3, glm::vec3>;

    CountProofreader() { m_running.stride = 1; }

    // The last finished session

    /// Throws if the stored session is damaged.
    void InjectDB(ProjectIO::DBAccessor db);
    ProofSession GetSession() const { return m_session; }
    /// Deletes it from the database too.
    void ClearSession();
    void PrintSessionResults(ScreenText* screens) const;

    // Regions

    /// Drops the regions and all that was counted in them.
    void Reset();
    /// Any two opposite corners.
    void SetBounds(const Box& corners);
    /// False, with an error logged and no regions, if the positions lie too close to be told apart.
    bool ComputeRegions(const std::vector<glm::vec3>& positions);
    bool HasRegions() const { return !m_running.regionOrigins.empty(); }
    /// The current region, with a margin if "showProofRegionOvelap" is set. Without one, the bounds.
    Box GetRegionBox() const;

    /// Every so many regions are visited.
    int GetStride() const { return m_running.stride; }
    void SetStride(int stride) { m_running.stride = stride; }
    int GetMaxStride() const;
    /// In percent of the volume. Throws `std::out_of_range` for a stride that the regions do not allow.
    float GetCoverageForStride(int stride) const;

    // The running session

    void Start();
    void ResumeSession();
    /// False at the end.
    bool NextRegion();
    void PreviousRegion();
    /// False takes one back.
    void RecordAddition(bool isMade);
    void RecordDeletion(bool isMade);
    /// The mean of the regions' counts, their standard deviation and the sampling error.
    glm::vec3 ComputeStatistics();
    /// Keeps the time, shows the statistics and the region's edges, and clips the volume to the region.
    void Update(float seconds, GeometryRenderer* renderer, ScreenText* screens, BaseProject* project);
    void FinishSession();

    /// Undoes the clipping of `Update`.
    static void ShowWholeVolume(BaseProject* project);

private:
    void Attach(const ProjectServices& services) override;
    /// While the counting points are being proofread.
    void Update(const FeatureFrame& frame) override;
    void Load(const ProjectIO::DBAccessor& database) override;

    bool HasCurrentRegion() const;
    void Visit(int region);
    void PrintProgress(ScreenText& screens);

    BaseProject* m_project = nullptr;
    ScreenText* m_screens = nullptr;
    ProjectIO::DBAccessor m_db;
    ProofSession m_running;
    ProofSession m_session;
    std::map<int, float> m_strideCoverage;
};
