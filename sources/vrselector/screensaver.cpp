/*
 * Starts a show of library projects once a headset in use has been still for a while, and ends it
 * when the head moves. Each Update takes one of two paths: WaitForStillness adds up idle time, or
 * UpdateShow changes exhibits and watches for movement. Both measure from m_lastHeadPosition,
 * which RememberHead stores while zeroing the idle time.
 */
#include "vrselector/screensaver.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "datalibraries/cardmanager/cardmanager.h"
#include "datalibraries/cards/cardrecord.h"
#include "datalibraries/volumelibrary.h"
#include "keyframes/keyframemanager.h"
#include "projectfileio/project.h"
#include "projects/voxelproject/voxelproject.h"
#include "stage/dronecamera.h"
#include "toolchain/toolchaincontrols.h"
#include "virtualdisplay/virtualdisplay.h"
#include "vrselector/vrselector.h"

#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <algorithm>
#include <utility>

namespace
{
constexpr float k_wakingMetres = 0.05f;
constexpr float k_activityMetres = 0.005f;
constexpr float k_idleSeconds = 15;
constexpr float k_exhibitSeconds = 38;

bool IsExhibit(const VolumeLibrary::LibraryEntry& entry, const std::vector<std::string>& keywords)
{
    // The search is case-sensitive and finds parts of words. An empty keyword is found in any
    // notes, so a trailing comma in the setting admits every project file.
    const auto isInNotes = [&](const std::string& keyword) {
        return entry.notes.find(boost::trim_copy(keyword)) != std::string::npos;
    };
    return std::ranges::any_of(keywords, isInNotes) && ProjectIO::IsAProjectFile(entry.path);
}
} // namespace

void ScreenSaver::SetIsExhibitMode(bool exhibitMode)
{
    m_exhibitMode = exhibitMode;
    // Leaving the mode only clears the flag; the hidden panels are not shown again here.
    if (!exhibitMode)
        return;

    if (m_toolchain)
        m_toolchain->SelectDefaultTools();
    for (const int view : {DisplayView::Toolbar, DisplayView::ToolMenu})
        m_core->GetVirtualDisplay()->SetViewVisible(view, false);
}

float ScreenSaver::GetHeadDistance() const
{
    return glm::distance(m_lastHeadPosition, m_core->GetVRSelector()->GetVR()->GetHeadPosition());
}

std::vector<std::string> ScreenSaver::GetKeywords()
{
    std::vector<std::string> keywords;
    const std::string setting = ConfigManager::GetStringVariable("exhibitModeKeywords");
    return boost::split(keywords, setting, [](char c) { return c == ','; });
}

void ScreenSaver::Update(float seconds)
{
    const bool worn = m_core->GetVRSelector()->GetVR()->IsHeadsetWorn();
    // The exchange stands first so that the flag is updated every frame; the camera is reset only
    // when the headset is put on.
    if (!std::exchange(m_headsetWasWorn, worn) && worn)
        m_core->GetKeyFrameManager()->ResetCameraTransformation();

    if (m_screenSaverOn)
        UpdateShow(seconds);
    else if (m_core->GetVRSelector()->ShouldUseVirtualDisplay())
        WaitForStillness(seconds);
}

void ScreenSaver::UpdateShow(float seconds)
{
    if (GetHeadDistance() > k_wakingMetres)
    {
        SetShowOn(false);
        return;
    }

    m_screenSaverTime += seconds;
    // Without a project there is nothing to wait for, so the next exhibit is tried at once.
    if (m_screenSaverTime >= k_exhibitSeconds || !m_core->GetProject())
    {
        m_screenSaverTime = 0;
        ShowNextExhibit();
    }
}

void ScreenSaver::WaitForStillness(float seconds)
{
    // The reference moves only when this limit is passed, so slow drift adds up and counts as
    // activity after 5 mm.
    if (GetHeadDistance() > k_activityMetres)
    {
        RememberHead();
        return;
    }

    m_idleTime += seconds;
    if (m_idleTime < k_idleSeconds)
        return;
    if (BaseProject* project = m_core->GetProject())
        project->ResetPositionInRoom();
    SetShowOn(true);
}

void ScreenSaver::SetShowOn(bool on)
{
    // Waking is measured from where the head is now, not from where stillness began.
    RememberHead();
    m_screenSaverTime = 0;
    m_screenSaverOn = on;
    if (on)
        m_core->GetDroneCamera()->SetDroneEnabled(false);
    m_core->GetKeyFrameManager()->SetPlayIntroSequence(on);
    // Onlookers see the whole picture on the monitor, not just its middle.
    if (VoxelProject* volume = BaseProject::ToVoxelProject(m_core->GetProject()))
        volume->SetFoveated(!on);
}

void ScreenSaver::RememberHead()
{
    m_lastHeadPosition = m_core->GetVRSelector()->GetVR()->GetHeadPosition();
    m_idleTime = 0;
}

void ScreenSaver::ShowNextExhibit()
{
    std::vector<VolumeLibrary::LibraryEntry> entries = m_core->GetVolumeLibrary()->GetLibraryEntries();
    BaseProject* loaded = m_core->GetProject();
    if (loaded)
    {
        // The others, starting after the loaded one.
        const auto current = std::ranges::find(entries, loaded->GetProjectName(), &VolumeLibrary::LibraryEntry::name);
        // With A, B, C, D and B loaded, erasing B returns C's place, and the rotation gives C, D,
        // A. If D is loaded, the order stays A, B, C.
        if (current != entries.end())
            std::ranges::rotate(entries, entries.erase(current));
    }

    const std::vector<std::string> keywords = GetKeywords();
    const auto next = std::ranges::find_if(entries, [&](const auto& entry) { return IsExhibit(entry, keywords); });
    // With no other exhibit, the loaded project stays and the search is repeated after another
    // full interval.
    if (next == entries.end())
        return;

    m_core->GetCardManager()->RestoreState(*MakeCardForProject(next->name));
    if (loaded)
        loaded->ResetPositionInRoom();
    m_core->GetKeyFrameManager()->SetPlayIntroSequence(true);
}
