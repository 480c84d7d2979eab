#pragma once

#include "projectfileio/dbaccessor.h"
#include "projects/features/projectfeature.h"
#include "zrframework/zrevents/eventmanager.h"

#include <glm/glm.hpp>

#include <bitset>
#include <map>
#include <memory>
#include <vector>

class BaseProject;
class GeometryRenderer;
struct MeshTag;

namespace VoiceCmd
{
struct VoiceCommandEvent;
}

/// The coloured markers that a reviewer leaves on each tag's meshes. It keeps them, with the tags' grades and review
/// times, as one JSON document in the project; peers see none of it. Frame thread only.
class MeshReviewPointManager : public ZR::EventReceiver<VoiceCmd::VoiceCommandEvent>, public ProjectFeature
{
public:
    using TagPtr = std::shared_ptr<MeshTag>;

    /// The colour of the point that stands for none.
    static constexpr int k_noColor = 9;

    struct ReviewPoint
    {
        glm::vec3 position{0};  ///< Before the mesh set's model matrix.
        glm::vec3 direction{0}; ///< Of unit length, or zero.
        int color = k_noColor;
        int id = -1;
    };

    /// Forgets the markers of the previous database.
    void SetDBAccessor(const ProjectIO::DBAccessor& database);

    /// In review mode, draws the current tag's markers and stores any change.
    void Update(GeometryRenderer* renderer, BaseProject* project);
    /// Whoever changes a grade sets this.
    void SetModified(bool modified) { m_isModified = modified; }

    /// The points added between two commits are a stroke.
    void AddPoint(const glm::vec3& position, const glm::vec3& direction, int color, const TagPtr& tag);
    void AddPoint(const glm::vec3& position, int color, const TagPtr& tag);
    void CommitStroke(const TagPtr& tag);
    /// Removes the stroke that ended with the tag's last point, if one did.
    void UndoStroke(const TagPtr& tag, BaseProject* project);

    /// These two look among the markers of the project's current tag. The result has no direction.
    ReviewPoint FindNearestPoint(const glm::vec3& position, BaseProject* project);
    void RemovePoint(const ReviewPoint& point, BaseProject* project);
    /// This alone does not count as a change.
    void RemovePointFromTag(const ReviewPoint& point, const TagPtr& tag);

    /// Black for an unknown index.
    static glm::ivec3 GetColor(int color);
    static float GetPointSize() { return 0.005f; }

    /// Both replace the markers, and pass over the tags that the project lacks. A damaged document throws and changes
    /// nothing. False if the project has no review.
    bool LoadFromDB(BaseProject* project);
    bool ReadReviewJson(const Json::Value& document, BaseProject* project);
    Json::Value WriteReviewJson() const;

    /// A spoken colour shows or hides its markers.
    void EventReceiver_OnEvent(const VoiceCmd::VoiceCommandEvent& event) override;

private:
    void Attach(const ProjectServices& services) override;
    void Update(const FeatureFrame& frame) override;
    void Load(const ProjectIO::DBAccessor& database) override;

    void Clear();
    void SaveChanges();

    BaseProject* m_project = nullptr;
    std::map<TagPtr, std::vector<ReviewPoint>> m_points;
    std::map<int, std::vector<ReviewPoint>> m_strokes; ///< By the id of their last point.
    std::vector<ReviewPoint> m_openStroke;
    std::bitset<8> m_visibleColors = 0b0111'1111; ///< All but the eraser's.
    int m_nextPointId = 0;
    bool m_isModified = false;
    ProjectIO::DBAccessor m_database;
};
