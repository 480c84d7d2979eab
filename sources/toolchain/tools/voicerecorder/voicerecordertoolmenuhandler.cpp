/*
 * Drives the voice recorder's menu: its buttons start and stop the shared AudioRecorder, and its
 * list shows the recorded files. Changes do not touch the list directly but raise m_isListDirty,
 * and Update rebuilds it at most once per call. News from the other hand or the radial menu
 * arrives through the recorder's pair of dirty flags, which TakeMenusDirty turns into the same
 * member.
 */
#include "toolchain/tools/voicerecorder/voicerecordertoolmenuhandler.h"

#include "audio/audiorecorder.h"
#include "core.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/recordinglist.h"
#include "toolchain/tools/common/toolmenuwidgets.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrverify.h"

#include <numeric>

using ZR::BasicEvents::GUIAction;

namespace
{
const bool k_registered = ToolchainRegistry::Register<VoiceRecorderToolMenuHandler>("VoiceRecorderToolMenuHandler");

constexpr const char* k_layout = "VoiceRecorderToolMenu.xml";

constexpr const char* k_idleText = "<b><c#FFFFFF88>IDLE</c></b>";
constexpr const char* k_recordingText = "<b><c#FFFFFF88>RECORDING</c></b>";

} // namespace

// The row layout is loaded once and serves as the pattern for every row, so icons removed here are
// missing from all of them. If it fails to load, RebuildList leaves the list alone.
VoiceRecorderToolMenuHandler::VoiceRecorderToolMenuHandler(Tool* tool)
    : ToolMenuHandler(tool), m_rowTemplate(GUILoader::GetInstance().LoadDOC(RecordingList::k_rowLayout))
{
    // A memo is only listed: it neither opens nor closes.
    if (m_rowTemplate)
        for (const char* icon : {"ButtonIconOpen", "ButtonIconClosed"})
            m_rowTemplate->DetachActor(icon);
}

VoiceRecorderToolMenuHandler::~VoiceRecorderToolMenuHandler() = default;

AudioRecorder& VoiceRecorderToolMenuHandler::Recorder() const { return *GetCore().GetAudioRecorder(); }

std::unique_ptr<GUIActor> VoiceRecorderToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout(k_layout);
    // A newly loaded menu has no rows of its own yet; the next Update with a menu fills them in.
    m_isListDirty = true;
    return root;
}

void VoiceRecorderToolMenuHandler::OnMenuEvent(const GUIAction& event)
{
    AudioRecorder& recorder = Recorder();
    if (event.action == "recording_capture" && !recorder.GetIsRecording())
        recorder.StartRecording();
    else if (event.action == "recording_stop")
    {
        if (!QZCHECK(recorder.GetIsRecording(), "Cannot stop recording in current state."))
            return;
        recorder.StopRecording();
        m_isListDirty = true;
        // This hand's flag is raised too, but costs no second rebuild, since Update takes it
        // before it looks at m_isListDirty.
        recorder.SetAreMenusDirty({true, true});
    }
}

void VoiceRecorderToolMenuHandler::Update(float)
{
    if (!m_menu)
        return;
    ShowState();
    TakeMenusDirty();
    if (std::exchange(m_isListDirty, false))
        RebuildList();
}

void VoiceRecorderToolMenuHandler::ShowState()
{
    const bool isRecording = Recorder().GetIsRecording();
    SetActionAvailable(m_menu->FindActor("recording_stop_button"), isRecording);
    SetActionAvailable(m_menu->FindActor("recording_capture_button"), !isRecording);
    SetLabel(*m_menu, "state_description", isRecording ? k_recordingText : k_idleText);
}

/// The first flag is the right hand's menu, the second the left's.
void VoiceRecorderToolMenuHandler::TakeMenusDirty()
{
    // This is a copy, so lowering a flag has no effect until the pair is written back. From {true,
    // true} the right hand stores {false, true}, which leaves the left hand's news for its own
    // handler.
    std::pair<bool, bool> dirty = Recorder().GetAreMenusDirty();
    bool& mine = m_tool->IsRightHand() ? dirty.first : dirty.second;
    if (!std::exchange(mine, false))
        return;
    Recorder().SetAreMenusDirty(dirty);
    m_isListDirty = true;
}

void VoiceRecorderToolMenuHandler::RebuildList()
{
    GUIActor* list = m_menu->FindActor(RecordingList::k_list);
    if (!list || !m_rowTemplate)
        return;
    // Old rows go first, or each rebuild would add the whole list again.
    EmptyList(list);
    const std::vector<std::string> names = Recorder().GetRecordingFileNames();
    std::vector<int> rows(names.size());
    // Every name gets a row, in the recorder's order: three names give rows 0, 1 and 2, and the
    // index leads back to the name for the label.
    std::iota(rows.begin(), rows.end(), 0);
    FillList(
        *list, *m_rowTemplate, k_rowHeight, rows, -1,
        [&](GUIActor& row, int index) { SetLabel(row, "ButtonLabel", names[size_t(index)]); }, "Button");
    // Has to follow FillList, because it is the new rows that are subscribed.
    SubscribeItems(*list, *GetCore().GetEventManager(), m_tool->IsRightHand());
    // The height follows the number of names, so an empty list is fitted to 0.
    RecordingList::FitToRows(*list, float(names.size()) * k_rowHeight);
}
