#pragma once

#include "toolchain/toolmenuhandler.h"
#include "toolchain/tools/common/recordinglist.h"

#include <memory>

class AudioRecorder;

/// The voice recorder's menu: record and stop, the recorder's state, and the memos of this run.
class VoiceRecorderToolMenuHandler : public ToolMenuHandler
{
public:
    /// Rows of the memo list, in points.
    static constexpr float k_rowHeight = RecordingList::k_rowHeight;

    explicit VoiceRecorderToolMenuHandler(Tool* tool);
    ~VoiceRecorderToolMenuHandler() override;

    void Update(float seconds) override;

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;

private:
    AudioRecorder& Recorder() const;
    void ShowState();
    void TakeMenusDirty();
    void RebuildList();

    std::unique_ptr<GUIActor> m_rowTemplate;
    bool m_isListDirty = false;
};
