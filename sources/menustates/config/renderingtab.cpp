// The Rendering tab of the settings: the budget of the volume renderer, and the room.

#include "configsettings/configmanager.h"
#include "core.h"
#include "hud/hud.h"
#include "menustates/config/settingstab.h"
#include "multiplayer/multiplayerclient.h"
#include "projectfileio/project.h"
#include "projects/openvolumes.h"
#include "projects/voxelproject/voxelproject.h"
#include "room/roommanager.h"
#include "room/seating.h"
#include "statesync/worldstate.h"
#include "zrframework/zrscene/zrscenerenderer.h"
#include "zrframework/zrstrings.h"

#include <algorithm>
#include <cmath>

namespace
{
// The setting holds a fraction while the stepper counts whole tenths, so 20 stands for 2.0.
constexpr int k_largestWorkingSet = 20; // In tenths.
constexpr int k_deepestLevel = 10;
// The two values that the check box writes. The box has no setting of its own: a stored
// coefficient above 1 reads as on.
constexpr float k_foveated = 4, k_notFoveated = 1;
constexpr int k_warningMilliseconds = 2000;

constexpr int k_noSkybox = ZR::SceneRenderer::k_noSkybox, k_greenScreen = ZR::SceneRenderer::k_greenScreen;
/// By id, from the green screen on.
constexpr const char* k_skyboxNames[] = {"Green Screen", "None", "Nebulae", "Sunny", "Sunset"};
// `k_skyboxNames` is indexed by id minus `k_greenScreen`, so a new skybox needs both a new last
// name and a higher value here.
constexpr int k_lastSkybox = 2;
/// Flipped in a session's skybox id when floor and screens are kept.
constexpr int k_keepFloorBit = 8;

/// As many as a session can send; the room places at most twelve.
constexpr int k_anyChairs = 255;

/// By `Room::TableMode`. Adding or removing a chair keeps the count within `fewestChairs` and `mostChairs`; a change of
/// table only to `mostKeptChairs`, so that the chairs of the round table stay at the conference table.
constexpr struct
{
    const char* caption;
    int fewestChairs, mostChairs, mostKeptChairs;
} k_tables[] = {
    {"OFF", 0, 0, 0}, {"Conference", 0, 10, k_anyChairs}, {"Round Table", 0, 12, 12}, {"Interview", 2, 2, 2}};
// Also the bound for a table mode before it indexes `k_tables`.
constexpr int k_tableCount = std::size(k_tables);

/// The next of the numbers from `first` to `last`, going round.
int Cycle(int value, int step, int first, int last)
{
    // A step past either end lands on the opposite end, whatever the overshoot: with 0 to 3, 3 + 1
    // gives 0 and 0 - 1 gives 3.
    value += step;
    return value > last ? first : value < first ? last : value;
}

// The depth counts the levels of the pyramid including its base, hence the 1 added to the height:
// a height of 9 is shown as 10. With no open volume the hint is empty.
std::string DescribeDepths(Core& core)
{
    std::vector<int> depths;
    for (const VoxelProject* volume : GetOpenVolumes(*core.GetProjectHost()))
    {
        // A volume may be in the list without being open; its project file is then not asked for a
        // height.
        if (volume->IsOpen())
            depths.push_back(volume->GetProjectFile().GetPyramidHeight() + 1);
    }
    if (depths.size() == 2)
        return ZR::Format("<c#ffffff99>The opened projects have max depths of %d and %d.</c>", depths[0], depths[1]);
    return depths.empty() ? "" : ZR::Format("<c#ffffff99>The opened project has a max depth of %d.</c>", depths[0]);
}

void BindBudget(SettingsTab& tab, Core& core)
{
    const auto workingSet = SettingsTab::Number("blockStop");
    tab.BindLabel("label_workingset_size", [workingSet] { return ZR::Format("%.3f ", workingSet.get()); });
    tab.BindStepper("volaction_dec_workingset", "volaction_inc_workingset", [workingSet](int step) {
        // Stepping in whole tenths keeps rounding errors from piling up, and `lround` brings a
        // float such as 6.9999 back to 7. The value goes round: 2.0 up is 21 tenths, which becomes
        // 1, or 0.1; 0.1 down is 0 tenths, which becomes 20, or 2.0.
        workingSet.set(float(Cycle(int(std::lround(workingSet.get() * 10)), step, 1, k_largestWorkingSet)) / 10);
    });

    tab.BindLabel("MaxDepthHint", [&core] { return DescribeDepths(core); });
    tab.BindLabel("label_maxdepth", [] {
        const int level = ConfigManager::GetIntVariable("maxLevel");
        return level == 0 ? "None" : std::to_string(level);
    });
    tab.BindStepper("volaction_dec_maxdepth", "volaction_inc_maxdepth", [](int step) {
        const int level = ConfigManager::GetIntVariable("maxLevel") + step;
        // Unlike the working set, the level stops at its ends: 10 up stays 10, and 0 down stays 0,
        // which the label shows as "None".
        ConfigManager::SetIntVariable("maxLevel", std::clamp(level, 0, k_deepestLevel));
    });
}

void BindQuality(SettingsTab& tab, Core& core)
{
    tab.BindCheckBox("check_showSubBoundingBoxes", SettingsTab::Flag("showSubBoundBoxs"));
    tab.BindCheckBox("check_forceIsotropicity", SettingsTab::Flag("forceIsotropicity"));
    tab.BindCheckBox("check_enable_fxaa", SettingsTab::Flag("FXAA"));
    tab.BindCheckBox("check_enable_msaa", SettingsTab::Flag("MSAA"));
    tab.BindCheckBox("HighResFoveationCheckbox", SettingsTab::Flag("highResFoveation"));

    const auto distortion = SettingsTab::Number("voxelDistortionCoeff");
    // Stores the coefficient and also tells the volumes that are already open. Switching replaces
    // whatever coefficient was stored with 4 or 1, so a value in between does not survive.
    const auto foveate = [&core, distortion](bool on) {
        distortion.set(on ? k_foveated : k_notFoveated);
        for (VoxelProject* volume : GetOpenVolumes(*core.GetProjectHost()))
            volume->SetFoveated(on);
    };
    tab.BindCheckBox("FoveationCheckbox", {[distortion] { return distortion.get() > k_notFoveated; }, foveate});
}

/// The room's settings, which a session shares. Copies are views of the same room.
class RoomSettings
{
public:
    // Holds references taken from `core`, so an instance and its copies must not outlive the core,
    // the room or the client.
    explicit RoomSettings(Core& core) : m_core(core), m_room(*core.GetRoom()), m_client(*core.GetMultiplayerClient()) {}

    std::string GetSkyboxName() const
    {
        // The clamp keeps an id outside the known range from reading past the names: an id of 5 is
        // shown as 2, "Sunset".
        return k_skyboxNames[std::clamp(m_room.GetSkyboxID(), k_greenScreen, k_lastSkybox) - k_greenScreen];
    }

    void StepSkybox(int step) const
    {
        // The range starts at `k_noSkybox`, so stepping cannot reach the green screen, and while
        // the green screen is on the stepper does nothing. Only the check box switches it.
        if (!HasGreenScreen())
            SetSkybox(Cycle(m_room.GetSkyboxID(), step, k_noSkybox, k_lastSkybox));
    }

    bool HasGreenScreen() const { return m_room.GetSkyboxID() == k_greenScreen; }
    // Switching off leads to no skybox, not back to the one shown before.
    void SetGreenScreen(bool on) const { SetSkybox(on ? k_greenScreen : k_noSkybox); }

    void KeepFloor(bool keep) const
    {
        // The room must take the flag first, because `ShareSkybox` reads it back from there. The
        // skybox itself is unchanged; its id is sent again because it carries the flag.
        m_room.KeepFloorAndTV(keep);
        ShareSkybox(m_room.GetSkyboxID());
    }

    void ShowRoom(bool show) const
    {
        m_room.SetRoomVisibleState(show);
        m_client.UpdateIsRoomOn(show);
    }

    bool IsBrightnessAutomatic() const
    {
        // While shared values apply they win over the user's own, so the box shows what the
        // session uses, even where the stored setting differs.
        const auto* shared = GetSessionValues(m_core);
        return shared ? shared->useAutoBrightness : ConfigManager::GetBoolVariable("useAutoRoomBrightness");
    }

    void SetBrightnessAutomatic(bool automatic) const
    {
        // The user's own setting is stored in a session too, so it holds again once the shared
        // values no longer apply.
        ConfigManager::SetBoolVariable("useAutoRoomBrightness", automatic);
        if (m_client.IsActiveState())
            m_client.UpdateAutoBrightness(automatic);
    }

    float GetBrightness() const
    {
        const auto* shared = GetSessionValues(m_core);
        return shared ? shared->roomBrightness : ConfigManager::GetFloatVariable("roomBrightness");
    }

    void SetBrightness(float brightness) const
    {
        ConfigManager::SetFloatVariable("roomBrightness", brightness);
        // A brightness chosen by hand ends the automatic one. In a session the peers are therefore
        // sent the mode first and then the value.
        SetBrightnessAutomatic(false);
        if (m_client.IsActiveState())
            m_client.UpdateRoomBrightnessValue(brightness);
    }

    std::string GetTableCaption() const { return k_tables[GetTable()].caption; }
    // Shows the count as the current table would keep it, which may differ from the room's:
    // without a table it reads 0, whatever the room reports.
    std::string GetChairCaption() const { return std::to_string(KeepChairs(m_room.GetChairCount())); }

    void StepTable(int step) const
    {
        if (RefusesInMirrorMode("Cannot Adjust Table in Mirror Mode"))
            return;
        // The table must change before the chairs, since `KeepChairs` takes its limits from the
        // room's current table. From the round table with 12 chairs, a step back to the conference
        // table keeps 12, while a step on to the interview table leaves 2.
        m_room.SetTableSeating(uint8_t(Cycle(GetTable(), step, 0, k_tableCount - 1)));
        if (m_client.IsActiveState())
            m_client.UpdateConferenceTableID(m_room.GetTableMode());
        SetChairs(KeepChairs(m_room.GetChairCount()));
    }

    /// A table that seats a fixed number has them as soon as the tab is built. The room alone learns of it; peers hear
    /// of the chairs with the next change.
    void SeatFixedTable() const
    {
        // Reads the raw mode instead of `GetTable`, so a mode outside the table list leaves the
        // chairs alone rather than clearing them as "OFF" would. The bound is tested before the
        // index is used.
        const int table = m_room.GetTableMode();
        if (table < k_tableCount && k_tables[table].fewestChairs == k_tables[table].mostChairs)
            m_room.SetChairCount(k_tables[table].mostChairs);
    }

    /// One fewer than none is as many as fit.
    void StepChairs(int step) const
    {
        if (!RefusesInMirrorMode("Cannot Adjust Chairs in Mirror Mode"))
            SetChairs(FitChairs(uint8_t(m_room.GetChairCount() + step)));
    }

private:
    void SetSkybox(int id) const
    {
        // Callers pass an id without the floor bit; that bit is added only to what is sent, never
        // to the stored setting.
        ConfigManager::SetIntVariable("skyboxID", id);
        m_room.HideWindows(id < 0);
        ShareSkybox(id);
    }

    void ShareSkybox(int id) const
    {
        // The bit is flipped, not set, because a negative id already has it: -1 with the bit set
        // is still -1, but flipped it is -9, so the flag still shows. An id of 2 is sent as 10.
        if (m_client.IsActiveState())
            m_client.UpdateSkyboxID(id ^ (m_room.GetKeepTVandFloor() ? k_keepFloorBit : 0));
    }

    /// A peer may have sent a mode that is none.
    int GetTable() const { return m_room.GetTableMode() < k_tableCount ? m_room.GetTableMode() : int(Room::NoTable); }

    int FitChairs(int count) const
    {
        // The limit for adding and removing. `KeepChairs` has the looser one for a change of
        // table.
        return std::clamp(count, k_tables[GetTable()].fewestChairs, k_tables[GetTable()].mostChairs);
    }

    int KeepChairs(int count) const
    {
        return std::clamp(count, k_tables[GetTable()].fewestChairs, k_tables[GetTable()].mostKeptChairs);
    }

    void SetChairs(int count) const
    {
        m_room.SetChairCount(count);
        // Sends the count that the room reports after the change, not the one asked for, so that
        // peers hear what the room really took.
        if (m_client.IsActiveState())
            m_client.UpdateChairCount(uint8_t(m_room.GetChairCount()));
    }

    // Shows the warning as a side effect when it refuses, so call it once per user action and
    // before anything is changed.
    bool RefusesInMirrorMode(const char* warning) const
    {
        const bool isMirrorMode = m_core.GetWorldState()->Values().isMirrorModeEnabled;
        if (isMirrorMode)
            m_core.GetHUD()->ShowWarning(warning, k_warningMilliseconds);
        return isMirrorMode;
    }

    Core& m_core;
    RoomManager& m_room;
    MultiplayerClient& m_client;
};

void BindRoom(SettingsTab& tab, Core& core)
{
    RoomSettings(core).SeatFixedTable();
    // Each bound function stores its own copy of `settings`, so the callbacks outlive this
    // function; the copies refer to the same room.
    const auto of = [settings = RoomSettings(core)](auto member) { return std::bind_front(member, settings); };
    // The room's address is taken now, not at each call, so the room must stay the same object for
    // as long as the tab lives.
    const auto ofRoom = [&core](auto member) { return std::bind_front(member, core.GetRoom()); };

    tab.BindLabel("label_skybox_name", of(&RoomSettings::GetSkyboxName));
    tab.BindStepper("skybox_prev", "skybox_next", of(&RoomSettings::StepSkybox));
    tab.BindSlider("skyboxBrightnessSlider", "skyboxBrightnessValue", SettingsTab::AsPercent,
                   SettingsTab::Number("skyboxBrightness"));
    tab.BindCheckBox("check_enable_greenscreen",
                     {of(&RoomSettings::HasGreenScreen), of(&RoomSettings::SetGreenScreen)});

    tab.BindCheckBox("check_showRoom", {ofRoom(&RoomManager::GetRoomVisibilityState), of(&RoomSettings::ShowRoom)});
    tab.BindCheckBox("check_keepTVandFloor", {ofRoom(&RoomManager::GetKeepTVandFloor), of(&RoomSettings::KeepFloor)});
    // Despite the widget's name, a checked box means automatic brightness. Moving the slider below
    // clears it through `SetBrightness`.
    tab.BindCheckBox("check_manual_brightness",
                     {of(&RoomSettings::IsBrightnessAutomatic), of(&RoomSettings::SetBrightnessAutomatic)});
    tab.BindSlider("roomBrightnessSlider", "roomBrightnessValue", SettingsTab::AsPercent,
                   {of(&RoomSettings::GetBrightness), of(&RoomSettings::SetBrightness)});

    tab.BindLabel("label_table", of(&RoomSettings::GetTableCaption));
    tab.BindStepper("table_prev", "table_next", of(&RoomSettings::StepTable));
    tab.BindLabel("chair_label", of(&RoomSettings::GetChairCaption));
    tab.BindStepper("remove_chair", "add_chair", of(&RoomSettings::StepChairs));
}
} // namespace

// Building the tab is not without effect: `BindRoom` may set the room's chair count at once, while
// the other two only bind widgets.
void BindRenderingTab(SettingsTab& tab, Core& core)
{
    BindBudget(tab, core);
    BindQuality(tab, core);
    BindRoom(tab, core);
}
