#pragma once

#include "toolchain/toolcomponent.h"

#include <memory>
#include <optional>

class MeshReviewToolScene;
class MeshSet;
class MeshReviewPointManager;
class VoxelProject;
struct MeshTag;

namespace ZR
{
class Texture;
}

/// Goes through the current project's meshes, tag by tag, while they are under review: the radial menu grades the tag
/// under review Good or Bad, skips it, or takes back the last stroke of markers; the trigger leaves markers in the
/// scene's colour along a stroke, at the tip or where the laser meets a mesh, or erases the marker nearest to where it
/// is let go. Until a review has begun it only shows a hint. Frame thread only.
class MeshReviewToolLogic : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;
    ~MeshReviewToolLogic() override;

    void Init(const pugi::xml_node& component) override;
    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override;
    bool IsDisabled() const override;

    /// The radial menu's actions. Grading and skipping move on to the next ungraded tag.
    void Grade(int grade);
    void Skip();
    void UndoStroke();

    bool IsLaserMode() const { return m_laserMode; }
    /// Markers go where the laser meets a mesh, instead of at the tip.
    void SetLaserMode(bool laser) { m_laserMode = laser; }
    bool IsDrawing() const { return m_isDrawing; }

private:
    enum Icon
    {
        GoodIcon,
        BadIcon,
        SkipIcon,
        UndoIcon,
        IconCount
    };
    struct Review;
    struct Pointing;

    /// The current project, while its meshes are under review.
    Review GetReview() const;
    int GetColor() const;
    Pointing GetPointing(const Review& review);
    /// Where a marker would go, in the mesh set's model coordinates; nothing if the laser meets no mesh.
    std::optional<glm::vec3> GetTarget(const Pointing& pointing) const;

    void PlaceAlongStroke(const Review& review, const Pointing& pointing);
    void EndStroke(const Review& review, const Pointing& pointing);
    void EraseNear(const Review& review, const glm::vec3& position);
    /// The other receivers of the review menu's events rebuild their lists, and the review is stored.
    void AnnounceChange(const Review& review) const;

    void DrawHint() const;
    void DrawCursor(const Review& review, const Pointing& pointing) const;

    glm::vec3 m_lastPlacedPosition{0}; ///< In the mesh set's model coordinates.
    std::optional<glm::vec3> m_laserHit;
    bool m_laserMode = false;
    bool m_isDrawing = false;
    std::shared_ptr<ZR::Texture> m_icons[IconCount];
};
