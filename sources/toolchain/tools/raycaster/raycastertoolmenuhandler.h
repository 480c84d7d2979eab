#pragma once

#include "toolchain/toolmenuhandler.h"

class RayCaster;
class VoxelProject;

/// The ray caster tool's menu: the last cast's intensity against depth with the part of it that is measured, the
/// thickness and volume found there, the box's lock mode and width, and the ray caster's options. Each hand's menu is
/// refreshed when the ray caster, or the other hand's menu, marks it dirty. Frame thread only.
class RayCasterToolMenuHandler : public ToolMenuHandler
{
public:
    using ToolMenuHandler::ToolMenuHandler;

    void Update(float seconds) override;

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;

private:
    void RefreshHistogram(const RayCaster& rays);
    void RefreshThresholds(const RayCaster& rays);
    void RefreshMeasurements(const RayCaster& rays, const VoxelProject& project);
    void RefreshLockModes();
    void RefreshCheckBoxes(const RayCaster& rays);
    void RefreshBoxScale(const VoxelProject& project);
    void ShowBoxArea(const VoxelProject& project, float width);
    void RefreshLaunchCheckBox();
    /// This hand's menu is up to date; the other hand's is not.
    void MarkOtherMenuDirty(RayCaster& rays) const;
};
