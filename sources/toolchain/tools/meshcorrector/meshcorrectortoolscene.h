#pragma once

#include "toolchain/tools/common/dialtoolscene.h"

/// Draws the mesh corrector's controller, whose dial of 50 steps sizes the brush sphere and the split disc, and lights
/// it while mesh work is pending. Frame thread only.
class MeshCorrectorToolScene : public DialToolScene
{
public:
    static constexpr int k_sizeSteps = 50;
    static constexpr float k_radiusStep = 0.0008f;

    using DialToolScene::DialToolScene;

    void Init(const pugi::xml_node& component) override;
    bool OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;

    /// In world units, from 0.0008 to 0.04.
    float GetBrushRadius() const;
};
