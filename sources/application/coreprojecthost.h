/*
 * Declares the adapter through which projects reach the application without including Core.
 * Projects see the abstract ProjectHost; the calls end up at managers fetched from the one Core
 * reference kept here.
 */
#pragma once

#include "projects/projecthost.h"

class Core;

/// The projects' host made of `Core`'s managers; `Core` owns it and lends it to the projects it holds.
class CoreProjectHost final : public ProjectHost
{
public:
    // Only stores the reference and asks Core for nothing, so Core can construct its host before
    // its managers exist.
    explicit CoreProjectHost(Core& core) : m_core(core) {}

    ProjectServices ServicesFor(BaseProject& project) override;
    VoiceCmd::VoiceCommandManager* GetVoiceCommands() const override;
    InputManager* GetInput() const override;
    GeometryRenderer* GetRoomGeometry() const override;
    BaseProject* GetLoadedProject() const override;
    BaseProject* GetAttachedProject() const override;
    BaseProject* GetCurrentProject() const override;
    VolumeLibrary* GetVolumeLibrary() const override;
    // True means that the capture was accepted, not that the picture is ready; it comes later
    // through the callback.
    bool CaptureThumbnail(glm::ivec2 size, std::function<void(Raster)> taken) override;

    void UpdateKeyFrames(float seconds) override;
    void ResetUserKeyFrames() override;
    bool IsCapturingKeyFrames() const override;
    void UpdateWorldStateKeyFrame() override;
    void LoadKeyFrames(const ProjectIO::DBAccessor& database) override;
    void SaveStrideAndFoveation(VoxelProject& volume) override;
    bool IsPastKeyFrameMovieEnd() const override;
    void FollowFrameTime(int milliseconds) override;
    void LoadNarrations(const ProjectIO::DBAccessor& database) override;

    void MoveToFrontOfChair(ITransformation& transformation) override;
    void ToggleRoom() override;

    bool IsInHeadset() const override;
    bool IsRestoringSharedCard() const override;
    bool IsScreenSaverOn() const override;
    MenuId GetOpenMenu() const override;
    Tablet* GetTablet() const override;
    void OnProjectChanged() override;
    void ShowWarning(const std::string& text) override;

private:
    // Not owned. Core must outlive this object, which holds no other state.
    Core& m_core;
};
