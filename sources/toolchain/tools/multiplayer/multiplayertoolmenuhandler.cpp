/*
 * Shows a shared session in a menu held in the hand and turns its events into calls on the client,
 * the audio scene, the settings and the world transform. LoadMenu and Update take a snapshot of
 * the session with ReadSession; RebuildUserList builds the rows from the stored one, and Update
 * does so again when a fresh snapshot differs. OnMenuEvent picks the handler by the event's action
 * name. What both hands' menus show lies in the client, the settings and the audio scene, so a
 * volume, emotion or mute change made in one marks the other through the client's pair of dirty
 * flags.
 */
#include "toolchain/tools/multiplayer/multiplayertoolmenuhandler.h"

#include "audio/audiodeviceselector.h"
#include "audio/scene/audioscene.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "menustates/menustate.h"
#include "menustates/menustatemachine.h"
#include "multiplayer/multiplayerclient.h"
#include "statesync/worldstate.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/toolmenuwidgets.h"
#include "toolchain/tools/multiplayer/rules/sessionteleport.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"
#include "zrframework/zrgui/zrguisliders.h"
#include "zrframework/zrstrings.h"

#include <cmath>

#include <array>
#include <map>

using ZR::BasicEvents::GUIAction;

namespace
{
// The constant exists for its initializer, which enters the class under this name when the program
// starts.
const bool k_registered = ToolchainRegistry::Register<MultiplayerToolMenuHandler>("MultiplayerToolMenuHandler");

/// In the order of their values, which peers see.
constexpr std::array<const char*, 5> k_emotions{"neutral", "happy", "sad", "angry", "party"};
// The setting holds an index into k_emotions, so reordering the array would change what a stored
// value means.
constexpr const char* k_emotionSetting = "avatarEmotion";
constexpr int k_tableId = 1;
constexpr int k_mirrorChairs = 10;

glm::vec4 Color(const char* name) { return GUILoader::GetInstance().GetColorVariable(name); }

// A widget that the layout lacks is passed over, so a layout may leave out a button or a face.
void Paint(GUIActor& menu, const std::string& widget, const char* color)
{
    if (GUIActor* actor = menu.FindActor(widget))
        actor->SetColor(Color(color));
}

/// 0xRRGGBB, in the low bytes.
glm::vec4 UserColor(int32_t rgb)
{
    // For example 0xFF8000 gives 255, 128 and 0, so the colour is (1, 0.502, 0) with full opacity;
    // the top byte is ignored.
    const uint32_t bits = uint32_t(rgb);
    return {float(bits >> 16 & 0xFF) / 255, float(bits >> 8 & 0xFF) / 255, float(bits & 0xFF) / 255, 1};
}
} // namespace

// The row template is loaded once and serves each rebuild. If it could not be loaded,
// RebuildUserList leaves the list as it is.
MultiplayerToolMenuHandler::MultiplayerToolMenuHandler(Tool* tool)
    : ToolMenuHandler(tool), m_userItemTemplate(GUILoader::GetInstance().LoadDOC("MultiplayerUserItemTemplate.xml"))
{
}

MultiplayerToolMenuHandler::~MultiplayerToolMenuHandler() = default;

std::unique_ptr<GUIActor> MultiplayerToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout("MultiplayerToolMenu.xml");
    if (!root)
        return nullptr;
    // The snapshot comes before the rebuild, which draws nothing while m_listed is empty. Once it
    // is stored, the next Update rebuilds the list only for a real difference or a mark from the
    // other hand.
    m_listed = ReadSession();
    RebuildUserList();
    RefreshEmotions();
    RefreshMute();
    return root;
}

// Takes the names of occupied slots only, in slot order, so that a name left behind in an empty
// slot does not count as a change. With slots 0b101 the names are those of slots 0 and 2. A slot
// beyond the names section gets an empty string, which keeps one entry for each occupied slot.
MultiplayerToolMenuHandler::Listed MultiplayerToolMenuHandler::ReadSession() const
{
    const MultiplayerClient& client = *GetCore().GetMultiplayerClient();
    const StateSync::WorldState& state = *GetCore().GetWorldState();
    Listed session{client.GetClientSlots(), int(client.GetState()), state.Values().GetPresenter(), {}};
    const StateSync::UserStrings names = state.m_buffer.GetSlot(StateSync::Sections::UserNames);
    for (int slot = 0; slot < int(StateSync::k_userSlotCount); ++slot)
        if (session.slots >> slot & 1)
            session.names.push_back(size_t(slot) < names.size() ? names[slot] : std::string());
    return session;
}

// Looks for changes in two ways: by comparing the session with the snapshot, and by the mark the
// other hand's menu leaves. A mark found in the same update as a changed session is not consumed;
// it stays set for the next update.
void MultiplayerToolMenuHandler::Update(float)
{
    if (!m_menu)
        return;
    MultiplayerClient& client = *GetCore().GetMultiplayerClient();
    Listed session = ReadSession();
    // An empty m_listed is unequal to any snapshot, so the list is also built when none was stored
    // before.
    if (session != m_listed)
    {
        m_listed = std::move(session);
        RebuildUserList();
    }
    else
    {
        // The first flag belongs to the right hand, the second to the left. The pair is a copy:
        // this hand's flag is cleared in it and the whole is written back, so {true, true} read by
        // the right hand becomes {false, true}.
        auto dirty = client.GetAreMenusDirty();
        bool& mine = m_tool->IsRightHand() ? dirty.first : dirty.second;
        if (std::exchange(mine, false))
        {
            RebuildUserList();
            RefreshEmotions();
            RefreshMute();
            client.SetAreMenusDirty(dirty);
        }
    }
    // The box is set from the shared state at each update, so a change made by another user shows
    // here too, without a mark.
    SetChecked(*m_menu, "enable_mirror_mode_checkbox", GetCore().GetWorldState()->Values().isMirrorModeEnabled);
}

// Builds the rows from m_listed, not from the live session, so the caller stores the snapshot
// first. Colours and gains are read while building and are no part of the snapshot; a change in
// them alone does not start a rebuild.
void MultiplayerToolMenuHandler::RebuildUserList()
{
    GUIActor* list = m_menu ? m_menu->FindActor("user_volumes_scrollwindow") : nullptr;
    if (!list || !m_userItemTemplate || !m_listed)
        return MarkOtherMenuDirty();
    EmptyList(list);
    // In any other state the list stays empty, but the buttons are still refreshed, since they
    // have to become unavailable when the connection ends.
    if (m_listed->state == MultiplayerClient::Connected)
        FillUserList(*list, *m_listed);
    RefreshButtons(*m_listed);
}

void MultiplayerToolMenuHandler::FillUserList(GUIActor& list, const Listed& session)
{
    // The user's own row is left out. With slots 0b1011 and own slot 1 the rows are for slots 0
    // and 3.
    const int ownSlot = GetCore().GetMultiplayerClient()->GetUserId();
    std::vector<int> others;
    for (int slot = 0; slot < int(StateSync::k_userSlotCount); ++slot)
        if (session.slots >> slot & 1 && slot != ownSlot)
            others.push_back(slot);

    const StateSync::WorldState& state = *GetCore().GetWorldState();
    const StateSync::UserStrings names = state.m_buffer.GetSlot(StateSync::Sections::UserNames);
    // The rows are identified by slot, not by their position in the list, because SetUserVolume
    // and Teleport read the event's argument as a slot.
    FillList(list, *m_userItemTemplate, k_itemHeight, others, -1, [&](GUIActor& item, int slot) {
        SetLabel(item, "username", size_t(slot) < names.size() ? names[slot] : std::string());
        if (GUIActor* color = item.FindActor("user_color"))
            color->SetColor(UserColor(state.Values().userColors[slot]));
        if (GUIActor* leader = item.FindActor("leader_icon"))
            leader->SetVisible(uint32_t(slot) == session.leader);
        ShowVoice(item, slot);
    });
    SubscribeItems(list, *GetCore().GetEventManager(), m_tool->IsRightHand());
    if (auto* scroll = dynamic_cast<ScrollWindow*>(&list))
        scroll->SetInternalLength(float(others.size()) * k_itemHeight);
}

/// The voices play only through a sound device.
AudioScene* MultiplayerToolMenuHandler::GetVoices() const
{
    // Null when the scene, its device selector or the current output is missing. Both callers take
    // null to mean that there is no volume to show or set.
    AudioScene* audio = GetCore().GetAudioScene();
    return audio && audio->GetDeviceSelector() && audio->GetDeviceSelector()->GetCurrentOutputContext() ? audio
                                                                                                        : nullptr;
}

/// The user's voice gain, with its value and a mark when silenced; without voices there is none.
void MultiplayerToolMenuHandler::ShowVoice(GUIActor& item, int slot) const
{
    const AudioScene* audio = GetVoices();
    GUIActor* value = item.FindActor("user_volume_value");
    GUIActor* mute = item.FindActor("mute_icon");
    if (!audio)
    {
        // Both widgets are hidden rather than removed, and either may be absent from the template.
        for (GUIActor* actor : {item.FindActor("user_volume_row"), mute})
            if (actor)
                actor->SetVisible(false);
        return;
    }
    const float gain = audio->GetUserGain(slot);
    if (auto* slider = item.FindActor<Slider>("user_volume_slider"))
        slider->SetValue(gain);
    if (value)
    {
        SetValueLabel(item, "user_volume_value", ZR::Format("%.1fx", gain));
        // Each row starts with the template's names, so the slot is added for SetUserVolume to
        // find this row's label from the whole menu. The text is set first, because SetValueLabel
        // looks the label up by its old name.
        value->SetName("user_volume_value_" + std::to_string(slot));
    }
    if (mute)
    {
        mute->SetVisible(gain == 0);
        // The new name also sets this icon apart from the "mute_icon" that RefreshMute paints for
        // the microphone.
        mute->SetName("mute_icon_" + std::to_string(slot));
    }
}

// Sets the gain and changes just the label and the icon of that row. A rebuild would replace the
// slider while it is being dragged. For slot 3 and a value of 1.5, "user_volume_value_3" reads
// "1.5x" and "mute_icon_3" is hidden. An argument that is no index, a slot past the end or a value
// that is not finite changes nothing.
void MultiplayerToolMenuHandler::SetUserVolume(const GUIAction& event)
{
    AudioScene* audio = GetVoices();
    const std::optional slot = ParseIndex(event.argument);
    if (!audio || !slot || *slot >= int(StateSync::k_userSlotCount) || !std::isfinite(event.value0))
        return;
    audio->SetUserGain(*slot, event.value0);
    SetValueLabel(*m_menu, "user_volume_value_" + std::to_string(*slot), ZR::Format("%.1fx", event.value0));
    if (GUIActor* mute = m_menu->FindActor("mute_icon_" + std::to_string(*slot)))
        mute->SetVisible(event.value0 == 0);
    // While the slider is dragged the other hand waits for the value it is let go at.
    if (event.isClick)
        MarkOtherMenuDirty();
}

// Leading can be taken while the leader is 0, and given up only by the user whose slot is the
// leader's.
void MultiplayerToolMenuHandler::RefreshButtons(const Listed& session)
{
    const int ownSlot = GetCore().GetMultiplayerClient()->GetUserId();
    const bool connected = session.state == MultiplayerClient::Connected;
    SetActionAvailable(m_menu->FindActor("set_teacher_button"), connected && session.leader == 0, "AccentDarker");
    // The sign is tested before the cast: without a place in the session a slot of -1 would turn
    // into 4294967295.
    SetActionAvailable(m_menu->FindActor("reset_teacher_button"),
                       connected && ownSlot >= 0 && uint32_t(ownSlot) == session.leader, "AccentDarker");
    SetActionAvailable(m_menu->FindActor("disconnect_server_button"), connected, "RedButton");
}

// Paints all the emotions, not just the chosen one, so the one chosen before loses its highlight.
// A stored value outside the array leaves them all unhighlighted.
void MultiplayerToolMenuHandler::RefreshEmotions()
{
    if (!m_menu)
        return;
    const int current = ConfigManager::GetIntVariable(k_emotionSetting);
    for (int emotion = 0; emotion < int(k_emotions.size()); ++emotion)
    {
        const bool chosen = emotion == current;
        Paint(*m_menu, std::string(k_emotions[emotion]) + "_button", chosen ? "AccentDarker" : "InactiveLightGray");
        Paint(*m_menu, std::string(k_emotions[emotion]) + "_face", chosen ? "AccentDark" : "OffWhite");
    }
}

void MultiplayerToolMenuHandler::RefreshMute()
{
    if (!m_menu)
        return;
    // The client holds the mute state, so the menus of both hands paint the same one.
    const bool muted = GetCore().GetMultiplayerClient()->GetIsMuted();
    Paint(*m_menu, "mute_button", muted ? "RedButtonSolid" : "RedButton");
    Paint(*m_menu, "mute_icon", muted ? "OffWhite" : "InactiveLightGray");
}

/// The other hand's menu catches up at its next update; this one's flag stays as it was.
void MultiplayerToolMenuHandler::MarkOtherMenuDirty()
{
    MarkOtherHandsMenu(*GetCore().GetMultiplayerClient(), m_tool->IsRightHand());
}

void MultiplayerToolMenuHandler::OnMenuEvent(const GUIAction& event)
{
    static const std::map<std::string, Handler> k_handlers{
        {"user_volume", &MultiplayerToolMenuHandler::SetUserVolume},
        {"disconnect_multiplayer", &MultiplayerToolMenuHandler::Disconnect},
        {"teleport_to", &MultiplayerToolMenuHandler::Teleport},
        {"emotion", &MultiplayerToolMenuHandler::SetEmotion},
        {"mute", &MultiplayerToolMenuHandler::ToggleMute},
        {"set_teacher", &MultiplayerToolMenuHandler::SetTeacher},
        {"reset_teacher", &MultiplayerToolMenuHandler::ResetTeacher},
        {"enable_mirror_mode", &MultiplayerToolMenuHandler::EnableMirrorMode},
    };
    // Unknown actions are ignored, as are events that arrive without a menu. The handlers rely on
    // this test and use m_menu without one of their own.
    const auto handler = k_handlers.find(event.action);
    if (handler != k_handlers.end() && m_menu)
        (this->*handler->second)(event);
}

// Leaves from any state but Off, so an attempt still in progress can be ended too. The rows go at
// once; the buttons follow when Update sees the client's state change.
void MultiplayerToolMenuHandler::Disconnect(const GUIAction&)
{
    MultiplayerClient& client = *GetCore().GetMultiplayerClient();
    if (client.GetState() == MultiplayerClient::Off)
        return;
    client.Disconnect();
    client.Deinit();
    EmptyList(m_menu->FindActor("user_volumes_scrollwindow"));
}

void MultiplayerToolMenuHandler::Teleport(const GUIAction& event)
{
    if (const std::optional slot = ParseIndex(event.argument))
        TeleportTo(*slot);
}

void MultiplayerToolMenuHandler::TeleportTo(int slot)
{
    // The open menus close even when the checks below then refuse the teleport.
    GetCore().GetMenuStateMachine()->PopOpenMenus();
    const MultiplayerClient& client = *GetCore().GetMultiplayerClient();
    // The order of the tests matters: the slot's range is checked before it is used as a shift
    // count and, further down, as an index. The user's own slot is refused as well.
    if (client.GetState() != MultiplayerClient::Connected || slot < 0 || slot >= int(StateSync::k_userSlotCount) ||
        !(client.GetClientSlots() >> slot & 1) || slot == client.GetUserId())
        return;
    const glm::mat4 head = GetCore().GetWorldState()->Values().headTransforms[slot];
    if (!SessionTeleport::IsFinite(head))
        return;

    ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
    // Looking straight up or down, the other has no heading: the user keeps theirs.
    if (const std::optional turn = SessionTeleport::FacingTurn(head, world.GetRoomMatrix()))
        world.SetRotation(*turn);
    // The head position is read after the turn, so that any shift of the head caused by turning
    // the world is part of the move.
    world.SetTranslation(SessionTeleport::MoveOnto(world.GetTranslation(), world.GetHeadPosition(), head));
    world.StopAnimation();
}

// Stores the emotion's index and sends the same number to the session: "angry" is 3. An unknown
// name falls back to 0, "neutral". The setting is written before RefreshEmotions, which reads it
// back.
void MultiplayerToolMenuHandler::SetEmotion(const GUIAction& event)
{
    const auto found = std::find(k_emotions.begin(), k_emotions.end(), event.argument);
    const int emotion = found != k_emotions.end() ? int(found - k_emotions.begin()) : 0;
    ConfigManager::SetIntVariable(k_emotionSetting, emotion);
    RefreshEmotions();
    GetCore().GetMultiplayerClient()->UpdateAvatarEmotion(uint8_t(emotion));
    MarkOtherMenuDirty();
}

void MultiplayerToolMenuHandler::ToggleMute(const GUIAction&)
{
    MultiplayerClient& client = *GetCore().GetMultiplayerClient();
    client.SetIsMuted(!client.GetIsMuted());
    RefreshMute();
    MarkOtherMenuDirty();
}

/// This user leads, and shares the menu it is in. Only a user with a place in the session can.
void MultiplayerToolMenuHandler::SetTeacher(const GUIAction&)
{
    MultiplayerClient& client = *GetCore().GetMultiplayerClient();
    if (client.GetState() != MultiplayerClient::Connected || client.GetUserId() < 0)
        return;
    const MenuState* menu = GetCore().GetMenuStateMachine()->GetCurrentState();
    const int menuId = menu ? int(menu->GetMenuId()) : 0;
    // The slot goes into the high byte and the menu into the low one: slot 2 in menu 5 gives 2 *
    // 256 + 5 = 517. The menu's id has to stay below 256, or it would change the slot's part.
    client.UpdateNarrationMenuState(uint16_t(client.GetUserId() * 256 + menuId));
}

void MultiplayerToolMenuHandler::ResetTeacher(const GUIAction&)
{
    GetCore().GetMultiplayerClient()->UpdateNarrationMenuState(0);
}

/// The box shows the session's answer at the next update.
void MultiplayerToolMenuHandler::EnableMirrorMode(const GUIAction& event)
{
    MultiplayerClient& client = *GetCore().GetMultiplayerClient();
    client.UpdateIsMirrorModeEnabled(event.checked);
    // The table and the chair count are sent along whether the mode is switched on or off.
    client.UpdateConferenceTableID(k_tableId);
    client.UpdateChairCount(k_mirrorChairs);
    // The box goes back to its value before the click, since the shared state has not yet
    // confirmed the change.
    SetChecked(*m_menu, "enable_mirror_mode_checkbox", !event.checked);
}
