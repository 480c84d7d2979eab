#pragma once

#include "toolchain/toolcomponent.h"
#include "toolchain/tools/raycaster/rules/raybox.h"

#include <array>
#include <memory>

class RayCaster;
class VoxelProject;

namespace ZR
{
class Texture;
}

/// The ray caster tool: a thin box of rays held at the end of the controller, cast into the current volume by a
/// trigger release to measure a porous sample there. The radial menu lengthens and shortens the box while its arrows
/// are hovered, puts the box back to the sizes of the last stored site, and stores the measurement as a site. While a
/// cast is on show the box stays where it was cast. In a session the cast and the save go to the others, and the
/// volume's `RayCaster` follows the shared state. Frame thread only.
class RayCasterToolLogic : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;
    ~RayCasterToolLogic() override;

    void Init(const pugi::xml_node& component) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override { StopDistanceChange(); }
    bool IsHidden() const override { return false; }

    /// Half the box's width, in box units: shares of the volume's largest edge.
    float GetBoxWidth() const { return m_boxWidth; }
    float GetMaxDistance() const { return m_maxDistance; }
    /// A `RayBox::RayLockMode`, kept as given.
    int GetLockMode() const { return m_lockMode; }
    void SetLockMode(int mode) { m_lockMode = mode; }
    /// One voxel along x, in box units.
    static double GetWidthStep(const VoxelProject& project);
    /// Snapped to the current volume's voxel step; nothing without a volume.
    void SetBoxScale(float width);
    /// In the current volume's coordinates, as last placed.
    const glm::mat4& GetBoxTransform() const { return m_boxTransform; }
    bool IsFlipped() const { return m_isFlipped; }

    // The radial menu's actions.
    void ResetRayCaster();
    void SaveActiveSite();

private:
    enum Icon
    {
        IncreaseIcon,
        DecreaseIcon,
        ResetIcon,
        SaveIcon,
        IconCount
    };

    void SetUpRadial();
    void StopDistanceChange();
    void KeepSizes();
    void RestoreSizes();
    void ChangeDistance();
    void PlaceBox(VoxelProject& project);
    void Cast(VoxelProject& project, RayCaster& rays);

    glm::mat4 m_boxTransform{1};
    // Half the box along each of its axes, in box units.
    float m_boxWidth = 0.015f;
    float m_maxDistance = 0.08f; ///< Along the rays: the longest ray is twice this.
    float m_boxDepth = 0.015f;   ///< Kept equal to the width.
    // At the last stored site, to which a reset returns.
    float m_savedBoxWidth = m_boxWidth;
    float m_savedMaxDistance = m_maxDistance;
    float m_savedBoxDepth = m_boxDepth;
    bool m_isIncreasing = false;
    bool m_isDecreasing = false;
    bool m_isFlipped = false;
    int m_lockMode = int(RayBox::RayLockMode::Unlocked);
    std::array<std::shared_ptr<ZR::Texture>, IconCount> m_icons;
};
