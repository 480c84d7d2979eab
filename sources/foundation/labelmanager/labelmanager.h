#pragma once

#include "application/sceneservices.h"
#include "foundation/records/placedlabelinfo.h"
#include "projectfileio/dbaccessor.h"
#include "projects/features/projectfeature.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class BaseProject;
class GeometryRenderer;
class ITransformation;
class LabelTextureFactory;
class ProjectHost;

namespace ZR
{
class Texture;
}

/// A project's catalogue of label texts, and the places where they stand in the data.
///
/// An edit changes memory, is stored if `MayStoreEdits`, and is told to the session. Positions are in the project's
/// local coordinates. Frame thread only, with the OpenGL context current.
class LabelManager : public ProjectFeature
{
public:
    using PlacedLabelInfo = Records::PlacedLabelInfo;

    struct LabelTexture
    {
        std::shared_ptr<ZR::Texture> texture;
        glm::ivec2 size{0};
    };

    /// Loads the labels, and deletes those whose text has left the catalogue. Throws if one is damaged.
    void InjectDB(ProjectIO::DBAccessor database);
    void Update(BaseProject* project, GeometryRenderer* renderer, LabelTextureFactory* factory);
    /// Records the movie's key frame at the current time again, so that it holds the labels as they are now.
    void UpdateKeyFrame();

    /// Places a text of the catalogue. An index outside it is ignored.
    void PushLabel(int index, glm::vec3 position, float scale);
    /// The first one at exactly that position.
    void EraseLabel(PlacedLabelInfo label);
    void EraseAllLabels();
    std::vector<PlacedLabelInfo> GetPlacedLabels() const { return m_placedLabels; }

    /// Null if none is within 4 cm in the room. The pointer is good until the list of labels changes.
    PlacedLabelInfo* GetClosestLabel(glm::vec3 worldPoint, const ITransformation* transformation);
    /// A drag is `MoveLabel` every frame, then `SaveMovedLabel`. Both ignore a pointer that has left the list.
    void MoveLabel(PlacedLabelInfo* label, glm::vec3 position);
    void SaveMovedLabel(PlacedLabelInfo* label, glm::vec3 oldPosition);
    /// Whether the pointer still leads into the list of labels.
    bool Holds(const PlacedLabelInfo* label) const;

    /// Empty for an index outside the catalogue.
    LabelTexture GetLabelTexture(int index) const;
    int GetNextLabelIndex(int index) const;
    int GetPreviousLabelIndex(int index) const;

private:
    void Attach(const ProjectServices& services) override;
    void Update(const FeatureFrame& frame) override;
    void Load(const ProjectIO::DBAccessor& database) override;

    void AddToCatalogue(const std::string& text, LabelTextureFactory& factory);
    void MigrateLegacyLabels();
    void LoadPlacedLabels();
    void Put(ProjectIO::DBBatch& batch, PlacedLabelInfo label) const;
    void Delete(ProjectIO::DBBatch& batch, const PlacedLabelInfo& label) const;
    void Publish();

    BaseProject* m_project = nullptr;
    LabelTextureFactory* m_textFactory = nullptr;
    SessionServices m_session;
    ProjectHost* m_host = nullptr;
    ProjectIO::DBAccessor m_database;
    std::vector<PlacedLabelInfo> m_placedLabels;
    std::vector<std::string> m_labels; ///< The catalogue, in order of creation.
    std::map<std::string, LabelTexture> m_labelTextures;
};
