#pragma once

#include "toolchain/toolcomponent.h"

#include <array>
#include <memory>

class CutPlaneToolMenuHandler;
class CutPlaneToolScene;
class VoxelProject;

namespace ZR
{
class Texture;
}

/// The cut plane tool: while the trigger is held, the current volume is cut by the plane of the hand (its x-z plane,
/// turned about its x axis by "cutplaneAngleOffset"), or by a slab of two facing planes. A volume keeps ten cuts;
/// "Next Cutplane" keeps the current one and moves on. The tool draws a blade beside the hand, the outlines of the
/// cuts on the data box, and on request a patch of raw data in the cut. Frame thread only.
class CutPlane : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;
    ~CutPlane() override;

    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Init(const pugi::xml_node& component) override;
    void Update(float seconds) override;
    void OnPutAway() override { m_cutting = false; }
    void DrawForRemoteUser(const RemoteUser& user) override;

    bool IsCutting() const { return m_cutting; }
    void SetShowAllPlanes(bool show) { m_showAllPlanes = show; }
    void SetSnapToAxis(bool snap) { m_snapToAxis = snap; }
    /// Shows the radial item that switches between planes and slabs for the state given.
    void ShowSlabClippingState(bool slabs);

    // The radial menu's actions.
    void NextCutplane();
    void ToggleRawDataPatch();
    void ToggleSlabClipping();
    void ResetCuts();

private:
    enum Icon
    {
        LockCut,
        ResetCut,
        SlabOn,
        SlabOff,
        PatchOn,
        PatchOff,
        IconCount
    };

    /// Where the hand is, in the room: its orientation and the controller's position.
    struct Pose
    {
        glm::mat4 transform;
        glm::vec3 position;
    };

    enum class Patch
    {
        None,
        RawData,
        Orthogonal
    };

    /// A setting of the hand that an item of the radial menu switches; the item shows what choosing it does.
    struct Switch;
    static const Switch k_patchSwitch, k_slabSwitch;

    CutPlaneToolScene* GetScene() const;
    CutPlaneToolMenuHandler* GetMenu() const;
    bool IsRightHand() const;
    void Toggle(const Switch& choice);
    void ShowState(const Switch& choice, bool on);

    void EndCutWithoutRelease();
    void FollowDial(VoxelProject& project);
    void Cut(VoxelProject& project, const Pose& pose, float angle);
    void ApplyCutPlane(VoxelProject& project);
    void ApplySlab(VoxelProject& project);
    void ShareCuts(const VoxelProject& project);
    void DrawOutlines(VoxelProject& project);
    void DrawCutPlaneOutline(VoxelProject& project, int index);
    void DrawBlades(float angle, const Pose& pose, bool rightHand) const;

    std::array<std::shared_ptr<ZR::Texture>, IconCount> m_icons;
    glm::vec3 m_cutPoint{0};     ///< World.
    glm::vec3 m_cutDirection{0}; ///< World, the plane's unit normal.
    bool m_cutting = false;
    bool m_showAllPlanes = false;
    bool m_snapToAxis = false;
};
