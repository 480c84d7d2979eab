#pragma once

#include "menustates/mainmenu/thumbnailloader.h"
#include "menustates/menustate.h"
#include "menustates/widgetfocus.h"

#include <memory>

class BaseProject;
class RenderOptions;
class RenderSliders;

namespace VoiceCmd
{
struct VoiceCommandEvent;
}

/// The menu of an open volume: its render, channels, time frames and presets, and the way to the other menus.
///
/// Handlers change only the current project. Each update then shows the project as it is, so that changes made by
/// peers, keys and the automatic window appear just as the user's own do.
class DenseVoxelActionMenuState : public MenuState, public ZR::EventReceiver<VoiceCmd::VoiceCommandEvent>
{
public:
    explicit DenseVoxelActionMenuState(MenuStateMachine* machine);
    ~DenseVoxelActionMenuState() override;

    void Load() override;
    void OnRemoved() override;
    /// Under another menu this one still hears the wrist menu and the voice.
    void Hide() override;
    void Show() override;
    void Update(float seconds, ZR::Camera* camera) override;
    void OnMenuButton() override;
    bool AreMenusOpen() const override { return true; }
    MenuId GetMenuId() const override { return MenuId::VolumeActions; }

    using MenuState::EventReceiver_OnEvent;
    void EventReceiver_OnEvent(const VoiceCmd::VoiceCommandEvent& event) override;

private:
    /// What decides which controls there are.
    struct Arrangement
    {
        const VoxelProject* project = nullptr; ///< Only compared.
        int render = 0;
        int variant = 0;

        bool operator==(const Arrangement&) const = default;
    };

    using ProjectHandler = std::function<void(VoxelProject&, const GUIAction&)>;

    VoxelProject* GetOpenProject() const;
    /// Brings the mesh review menu back over this one while the project's meshes are under review.
    void ResumeMeshReview(const VoxelProject& project);
    void ListenForVoice();
    /// The handler is called only while a project is open.
    void On(const std::string& action, ProjectHandler handler);
    void RegisterRenderEvents();
    void RegisterMovieEvents();
    void RegisterProjectEvents();

    void ShowProject(VoxelProject& project);
    void RefreshRenderControls(VoxelProject& project);
    void RefreshHeader(const VoxelProject& project);
    void ShowThumbnail(const BaseProject& project, const char* picture);
    void RefreshShaderPresets(const VoxelProject& project);
    void ShowSwitches();
    void ShowTabletSwitch(bool isShown);

    void OnSlider(VoxelProject& project, const GUIAction& event);
    void OnDoubleSlider(VoxelProject& project, const GUIAction& event);
    void FollowDrag(VoxelProject& project, const GUIAction& event);
    void EndDrag();
    void OnChannelCheckBox(VoxelProject& project, const GUIAction& event);
    void OnOption(VoxelProject& project, const GUIAction& event);
    void SelectPalette(VoxelProject& project, const std::string& id);
    void MarkUnsaved(bool unsaved);

    void SelectProject(bool second, const GUIAction& event);
    void ShowTablet(VoxelProject& project, const GUIAction& event);
    void Save(VoxelProject& project);
    void Close(VoxelProject& project);

    std::unique_ptr<RenderSliders> m_sliders;
    std::unique_ptr<RenderOptions> m_options;
    WidgetFocus m_focus;
    ThumbnailLoader m_thumbnails;
    Arrangement m_arrangement;
    bool m_controlsDirty = true;
    bool m_hearsVoice = false;
};
