#pragma once

#include "toolchain/toolcomponent.h"
#include "toolchain/tools/transformation/registration/pointpairs.h"
#include "toolchain/tools/transformation/rules/grabtargets.h"

#include <array>
#include <memory>
#include <string>

class MeshSet;
class SurfaceMesh;
class VoxelProject;

namespace ZR
{
class Texture;
}

/// The tool that every hand starts with. The trigger or the grip holds the data, which then follows the hand; two hands
/// on the same data move, turn and scale it. Of two volumes it takes the one that the tip is in, or else both, unless
/// they are locked together. A volume in surfaces-only mode gives its selected mesh, or all its meshes, instead.
///
/// In the point-set modes the trigger places pairs of matching points instead, which a confirmation fits onto one
/// another: the meshes onto their volume, or the attached volume onto the loaded one.
class TransformationTool : public ToolComponent
{
public:
    enum class PointMode
    {
        Manipulation,
        MeshPointSet,   ///< The first point of a pair on a mesh, the second in the volume, both of the current project.
        VolumePointSet, ///< The first in the attached volume, the second in the loaded one.
    };

    using ToolComponent::ToolComponent;
    ~TransformationTool() override;

    void Init(const pugi::xml_node& component) override;
    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override { Release(); }
    void DrawForRemoteUser(const RemoteUser& user) override;

    PointMode GetPointMode() const { return m_pointMode; }
    void SetPointMode(PointMode mode);
    /// Both hands' tools share the pairs and the lock.
    static PointPairList& GetPointPairs() { return s_pointPairs; }
    static bool GetProjectLock() { return s_projectLock; }
    static void SetProjectLock(bool locked) { s_projectLock = locked; }

    /// Ends this hand's grab, as its release would.
    void EndGrab() { Release(); }
    /// After a new project: no pairs, manipulation, and whole projects on the radial menu.
    void ResetForProject();

    /// Fits the pairs placed and moves by the fit what the mode places. False, with a strong pulse, for too few pairs,
    /// in manipulation, or for pairs that fit no transform.
    bool ApplyPointSet();
    /// Back to manipulation, after putting back what the point-set mode moves.
    void ResetTransformation();
    /// Every mesh of both projects back where its project has it.
    void ResetSurfaces();
    void ToggleSurfacesOnly();
    /// Stores the current project's meshes where they are shown, and leaves them no transform of their own.
    void SaveSurfaceAlignment();

    /// Whether the controller shows that it holds something, in place of the volumes' boxes.
    bool IsHighlightingBody() const;

    /// The radial item that switches surfaces-only mode, for a project in that mode or not.
    void ShowSurfacesOnlyItem(bool surfacesOnly);

private:
    /// What of a project a grab moves.
    enum class Part
    {
        Placement,
        MeshSet,
        SelectedMesh,
    };

    struct Hold
    {
        Part part = Part::Placement;
        /// Where the part stood in the world when the grab began: the placement, or the meshes' frame before the base
        /// matrix.
        glm::mat4 worldAtGrab{1};
        std::string projectName;
        std::weak_ptr<MeshSet> meshSet;
        std::weak_ptr<SurfaceMesh> mesh;
    };

    enum Icon
    {
        RotateDataIcon,
        PointerIcon,
        ResetSurfacesIcon,
        SurfacesOnlyIcon,
        AllObjectsIcon,
        k_iconCount
    };

    VoxelProject* GetVolume(size_t index) const;
    GrabTargets ChooseTargets() const;
    bool IsMeshAtTip(const VoxelProject& volume) const;
    /// The other hand's tool, if it holds any of what this one holds.
    TransformationTool* GetPartner() const;
    bool StartGrab(Button button);
    /// Makes the present poses those from which the motion is reckoned.
    void Rebase();
    Hold TakeHold(const VoxelProject& volume) const;
    void Release();
    bool HasDataChanged() const;
    bool IsHoldLost(size_t index) const;
    void Drag();
    glm::mat4 GetTwoHandedMotion(const TransformationTool& left) const;
    void Move(size_t index, const glm::mat4& motion) const;
    bool IsSurfacesOnly() const;
    void ShowHighlight() const;

    void PlacePoint();
    /// The projects that hold the first and the second points of a pair; null where there is none.
    std::pair<VoxelProject*, VoxelProject*> GetPointProjects() const;
    void DrawPointPairs();
    void DrawCursor(int user) const;
    glm::ivec3 GetCursorColor(int user) const;

    void SetPointerOn(bool on);
    void DrawPointer() const;
    void ToggleSpin() const;

    static inline PointPairList s_pointPairs;
    static inline bool s_projectLock = false;

    std::array<std::shared_ptr<ZR::Texture>, k_iconCount> m_icons;
    GrabTargets m_held;
    /// The trigger or the grip, whichever began the grab.
    Button m_grabButton = Controller::Trigger;
    std::array<Hold, k_grabProjectCount> m_holds;
    glm::mat4 m_handAtGrab{1};
    glm::vec3 m_tipAtGrab{0};
    glm::vec3 m_lastHapticPosition{0};
    bool m_pointerOn = false;
    PointMode m_pointMode = PointMode::Manipulation;
    /// The tip touches a placed point, which the trigger then drags.
    bool m_pointDragActive = false;
};
