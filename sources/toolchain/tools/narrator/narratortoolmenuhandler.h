#pragma once

#include "narration/narrationplayer.h"
#include "toolchain/toolmenuhandler.h"
#include "toolchain/tools/common/recordinglist.h"
#include "toolchain/tools/common/toolmenuwidgets.h"

#include <boost/filesystem/path.hpp>

#include <memory>
#include <string>
#include <vector>

/// The narrator's menu: a browser of the narration library's folders and recordings and of the presentations, the
/// recording and playback controls styled after the narration player's state, a filter to the open project, and the
/// playback volume. It keeps the selection that the radial menu's "Play" plays. Holding the delete button for two
/// seconds deletes the selected recording. Frame thread only.
class NarratorToolMenuHandler : public ToolMenuHandler
{
public:
    /// Rows of the browser, in points.
    static constexpr float k_rowHeight = RecordingList::k_rowHeight;
    /// The narration library's top folder, where the browser starts.
    static constexpr const char* k_rootFolder = "narration";

    explicit NarratorToolMenuHandler(Tool* tool);
    ~NarratorToolMenuHandler() override;

    void Update(float seconds) override;

    /// A recording's name, or a presentation file's stem; empty for none.
    const std::string& GetSelectedName() const { return m_selectedName; }
    bool GetSelectedIsPresentation() const { return m_selectedIsPresentation; }
    void ClearSelection();

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;
    void OnMenuPress(const ZR::BasicEvents::GUIPress& event) override;

private:
    using State = NarrationPlayer::State;
    using Handler = void (NarratorToolMenuHandler::*)(const ZR::BasicEvents::GUIAction&);

    NarrationPlayer& Player() const;

    // The widgets' events.
    void PausePlay(const ZR::BasicEvents::GUIAction&);
    void Capture(const ZR::BasicEvents::GUIAction&);
    void Stop(const ZR::BasicEvents::GUIAction&);
    void Trim(const ZR::BasicEvents::GUIAction&);
    void Redub(const ZR::BasicEvents::GUIAction&);
    void ReleaseDelete(const ZR::BasicEvents::GUIAction& event);
    void SelectRecording(const ZR::BasicEvents::GUIAction& event);
    void SelectPresentation(const ZR::BasicEvents::GUIAction& event);
    void MarkListDirty(const ZR::BasicEvents::GUIAction&);
    void RecordVideo(const ZR::BasicEvents::GUIAction&);
    void ToggleFolder(const ZR::BasicEvents::GUIAction&);
    void OpenSubfolder(const ZR::BasicEvents::GUIAction& event);
    void OpenParentFolder(const ZR::BasicEvents::GUIAction&);
    void TogglePresentations(const ZR::BasicEvents::GUIAction&);
    void SwitchFilter(const ZR::BasicEvents::GUIAction&);
    void ChangeVolume(const ZR::BasicEvents::GUIAction& event);
    void RestoreState(const ZR::BasicEvents::GUIAction&);

    // Each frame, in this order.
    void FollowProjectsAndMenusDirty();
    void StyleControls(State state);
    void AdvanceDeleteHold(float seconds);
    void ShowBackButton();
    void FollowVolume();

    bool IsRecordingSelected() const { return !m_selectedName.empty() && !m_selectedIsPresentation; }
    bool IsDeleteEnabled() const;
    bool DeleteSelected();
    void ShowVolume(float volume);
    void ScrollListToTop();

    /// The browser of the narration folder shown and of the presentations.
    void RebuildList();
    void AddNarrationRows(GUIActor& list, float& top);
    void AddPresentationRows(GUIActor& list, float& top);
    /// The names of the current and the attached project, empty where there is none.
    std::vector<std::string> GetOpenProjectNames() const;
    bool UsesOpenProject(const std::string& recording) const;
    bool UsesOpenProject(const PresentationFile& presentation) const;

    static const std::pair<const char*, Handler> k_handlers[];

    std::unique_ptr<GUIActor> m_buttonTemplate;
    HoldButtons m_deleteHold;
    std::string m_selectedName;
    bool m_selectedIsPresentation = false;
    bool m_listDirty = false;
    bool m_hadProject = false;
    bool m_filterOpenedProjects = false;
    bool m_narrationFolderOpen = true;
    bool m_presentationsOpen = true;
    boost::filesystem::path m_currentFolder = "narration";
    State m_previousState = NarrationPlayer::Idle;
};
