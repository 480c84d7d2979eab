/*
 * Brings the scene to one card: opens the card's main project through the menus, attaches a second
 * one if asked, then applies frame, look and placement. `CoreCardScene` makes a `CardRestorer` for
 * each call, and both ways in, `Restore` and `RestoreBeside`, start with `OpenMain`, which hands
 * back null when there is nothing to go on with. The main project has to be opened first, because
 * opening it closes the projects that were there. How much of the view reaches a multiplayer
 * session depends on whose choice the card was and on the state of the connection.
 */
#include "datalibraries/cardmanager/cardrestorer.h"

#include "common/csharpcallback.h"
#include "core.h"
#include "datalibraries/cards/cardrecord.h"
#include "datalibraries/volumelibrary.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "keyframes/keyframemanager.h"
#include "menustates/densevoxelviewermenustate.h"
#include "menustates/menustatemachine.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "projectfileio/project.h"
#include "projects/voxelproject/voxelproject.h"
#include "statesync/worldstate.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"

#include <json/value.h>

#include <cmath>

namespace Sections = StateSync::Sections;

namespace
{
std::string GetSessionName(const Core& core, StateSync::Section<std::string> section)
{
    // Returns a copy, so a name taken before a restore stays as it was when the world state
    // changes.
    return core.GetWorldState()->m_buffer.GetSlot(section);
}

// The session writes "nothing attached" as `k_noAttachedProject`, a card as an empty name. Passing
// both through here makes them compare equal.
std::string OrNone(const std::string& attachedName)
{
    return attachedName.empty() ? k_noAttachedProject : attachedName;
}

// The third column of the matrix is the local Z axis, and the view looks along its negative: an
// identity orientation looks along (0, 0, -1).
glm::vec3 GetForward(const glm::mat4& orientation) { return -glm::vec3(orientation[2]); }

// Angle in radians in the XY plane, with the height ignored: (0, 1, 0) and (0, 1, 5) both give
// about 1.57.
float GetHeading(const glm::vec3& direction) { return std::atan2(direction.y, direction.x); }

void ApplyLook(VoxelProject& volume, const std::string& shaderSettings)
{
    // A card without settings leaves the project's own look and shares nothing.
    if (shaderSettings.empty())
        return;
    // The text is wrapped as one JSON string value, not parsed here.
    volume.GetRenderSchemes()->Deserialize(Json::Value(shaderSettings));
    volume.ShareProjectSettings();
}

void SetDefaultPlacement(VoxelProject& volume, const glm::vec3& position, const glm::quat& rotation,
                         const glm::vec3& scale)
{
    volume.SetProjectDefaultPosition(position);
    volume.SetProjectDefaultRotation(rotation);
    volume.SetProjectDefaultScale(scale);
}
} // namespace

bool IsOpenInSession(const Core& core, const CardRecord& card)
{
    // A session reports only changes, so waiting for it to report the projects it already has would never end.
    return card.m_projectName == GetSessionName(core, Sections::OpenedProject) &&
           OrNone(card.m_projectName_2) == OrNone(GetSessionName(core, Sections::AttachedProject));
}

void AnnounceProjects(Core& core, const std::string& name, const std::string& attachedName)
{
    core.GetMultiplayerClient()->UpdateOpenedProject(name);
    core.GetMultiplayerClient()->UpdateAttachedProject(OrNone(attachedName));
}

CardRestorer::CardRestorer(Core& core, const CardRecord& card, bool isOwnChoice, bool followingSession)
    : m_core(core), m_card(card), m_isOwnChoice(isOwnChoice), m_followingSession(followingSession)
{
}

void CardRestorer::Restore(CSharpCallback* projectInfoCallback)
{
    // Both names are taken before anything is opened, so that `NameProject` compares the card with
    // what the session held before this restore.
    const std::string nameInSession = GetSessionName(m_core, Sections::OpenedProject);
    const std::string attachedNameInSession = GetSessionName(m_core, Sections::AttachedProject);
    VoxelProject* volume = OpenMain();
    if (!volume)
        return;

    NameProject(*volume, m_card.m_projectName, nameInSession);
    if (projectInfoCallback)
        projectInfoCallback->PerformVoidCallbackStringArg(
            m_core.GetVolumeLibrary()->GetEntry(m_card.m_projectName).dataType);

    if (VoxelProject* attached = m_card.m_has_2 ? OpenAttached(m_card.m_projectName_2) : nullptr)
    {
        NameProject(*attached, m_card.m_projectName_2, attachedNameInSession);
        ApplyAttachedView(*attached);
        Present(*attached);
    }
    ApplyView(*volume);
    FinishRestoringNarration();
}

/// A narration's opening state waited for its projects; now that they are open, the frame applies it once more.
void CardRestorer::FinishRestoringNarration()
{
    NarrationPlayer& narration = *m_core.GetNarrationPlayer();
    if (!narration.GetIsRestoringState())
        return;
    m_core.GetWorldState()->m_isDirty = true;
    narration.SetIsRestoringState(false);
}

bool CardRestorer::RestoreBeside(const std::string& attachedName)
{
    // Of the card only the main project and its view are used. The attached project gets neither
    // the card's second look nor its second placement, and if it fails to open the result is still
    // true.
    VoxelProject* volume = OpenMain();
    if (!volume)
        return false;

    volume->SetProjectName(m_card.m_projectName);
    if (VoxelProject* attached = OpenAttached(attachedName))
    {
        attached->SetProjectName(attachedName);
        Present(*attached);
    }
    ApplyView(*volume);
    return true;
}

void CardRestorer::ResetMenus()
{
    // Projects are closed before the menus go back to the root, and the main menu is then opened
    // on top of it.
    m_core.CloseProjects();
    m_core.GetMenuStateMachine()->ResetToRoot();
    m_core.GetMenuStateMachine()->OpenMenu(MenuId::Main);
}

VoxelProject* CardRestorer::OpenMain()
{
    // A card of a project the library no longer knows changes nothing.
    const VolumeLibrary::LibraryEntry entry = m_core.GetVolumeLibrary()->GetEntry(m_card.m_projectName);
    // Tested before `ResetMenus`, so that an unknown name leaves the open projects and menus
    // alone.
    if (entry.name.empty())
        return nullptr;
    ResetMenus();

    // The viewer brings a fresh project with it.
    m_core.GetMenuStateMachine()->PushState<DenseVoxelViewerMenuState>();
    // Without the viewer at the project root there is no fresh project to open the file in, so the
    // current project is not touched.
    if (!m_core.GetMenuStateMachine()->IsAtProjectRoot())
        return nullptr;

    VoxelProject* volume = m_core.GetCurrentProject();
    // Asks for `Off`, where `MayPlace` asks for anything but `Connected`: in any other state a
    // card that is not the user's own choice still counts as being in a session here.
    const bool isAlone = m_core.GetMultiplayerClient()->GetState() == MultiplayerClient::Off;
    volume->OpenProjectFile(entry.path.c_str(), false, m_isOwnChoice || isAlone);
    if (volume->IsOpen())
        return volume;
    // The viewer was pushed for a project that did not open, so the user is taken back to the main
    // menu.
    ResetMenus();
    return nullptr;
}

VoxelProject* CardRestorer::OpenAttached(const std::string& name)
{
    const VolumeLibrary::LibraryEntry entry = m_core.GetVolumeLibrary()->GetEntry(name);
    // An attached project must be a project file, a condition `OpenMain` does not set for the main
    // one.
    if (entry.name.empty() || !ProjectIO::IsAProjectFile(entry.path))
        return nullptr;

    auto* attached = new VoxelProject(&m_core, true);
    // The core holds the project before it is initialised and opened; a failed opening takes it
    // out again below.
    m_core.SetAttachedProject(attached);
    attached->Init();
    attached->SetIsCurrent(false);
    attached->SetIsBound(true);
    attached->ResetFrameHz();
    attached->OpenProjectFile(entry.path.c_str(), true, true);
    if (!attached->IsOpen())
        m_core.SetAttachedProject(nullptr);
    // Read back from the core and not from `attached`, so that after a failed opening the caller
    // gets what the core now holds.
    return m_core.GetAttachedProject();
}

/// A placeholder takes the name of the session's project, and leaves the library again.
void CardRestorer::NameProject(VoxelProject& volume, const std::string& name, const std::string& nameInSession)
{
    // Following a session that has "B" open with a card of "A", the project is named "B" and the
    // entry "A" is deleted. When not following, or when the names agree, the card's name stays and
    // the library is not changed.
    const bool isPlaceholder = m_followingSession && name != nameInSession;
    volume.SetProjectName(isPlaceholder ? nameInSession : name);
    if (isPlaceholder)
        m_core.GetVolumeLibrary()->DeleteEntry(name);
}

void CardRestorer::ApplyAttachedView(VoxelProject& attached)
{
    ApplyLook(attached, m_card.m_shaderSettings_2);
    // Without a pose the card has no placement to give, and the project keeps its own defaults.
    if (m_card.m_hasPose)
        SetDefaultPlacement(attached, m_card.m_position_2, m_card.m_rotation_2, m_card.m_scale_2);
}

void CardRestorer::Present(VoxelProject& attached)
{
    // The default placement has to be set before this, as `Restore` does through
    // `ApplyAttachedView`, for the reset to find the card's values.
    if (MayPlace())
        attached.ResetPositionInRoom();
    attached.LoadFirstFrame();
    attached.FadeBoundingBox();
}

void CardRestorer::ApplyView(VoxelProject& volume)
{
    if (m_card.m_hasPose)
        volume.LoadFrame(m_card.m_currentFrame, true);
    // Also for a card whose frame the project does not have, which would otherwise show nothing.
    if (!m_card.m_hasPose || volume.GetCurrentFrameId() < 0)
        volume.LoadFirstFrame();
    volume.FadeBoundingBox();
    if (!m_card.m_hasPose)
        return;

    ApplyLook(volume, m_card.m_shaderSettings);
    // Own choice does not matter here, unlike in `MayPlace`: while connected, the user's world is
    // not moved even for a card the user picked.
    if (!IsConnected())
        AlignWorld();
    // Set before `ResetPositionInRoom`, and also when that is not called, so the defaults are the
    // card's in either case.
    SetDefaultPlacement(volume, m_card.m_scene_position, m_card.m_scene_rotation, m_card.m_scene_scale);
    volume.SetFrustum(m_card.m_user_position, glm::mat4_cast(m_card.m_user_rotation));
    if (MayPlace())
        volume.ResetPositionInRoom();
    // Reached only with a pose; a card without one leaves the intro setting as it was.
    m_core.GetKeyFrameManager()->SetPlayIntroSequence(false);
}

/// Turns the world until the user looks the way the card's maker did, and moves it until the heads coincide.
void CardRestorer::AlignWorld()
{
    ZR::VRWorldTransform& world = *m_core.GetVRWorldTransform();
    const glm::vec3 forward = GetForward(glm::mat4_cast(m_card.m_user_rotation));
    // Adds the difference of the two headings to the present rotation: with rotation 0.2, the
    // card's heading 1.5 and the world's 0.5, the new rotation is 1.2. Only the heading is
    // matched, so the world is never tilted.
    world.SetRotation(world.GetRotation() + GetHeading(forward) - GetHeading(GetForward(world.GetMatrix())));

    // The head position is read after the turn. With the card's head at x = 8, the present head at
    // 5 and a translation of 2, the new translation is 5, which is 3 further, the distance the
    // head was off.
    const glm::vec3 translation = m_card.m_user_position - world.GetHeadPosition() + world.GetTranslation();
    world.SetTranslation(translation);
    world.MoveTo(translation);
    m_core.GetCamera()->SetDirection(forward);
}

bool CardRestorer::IsConnected() const
{
    return m_core.GetMultiplayerClient()->GetState() == MultiplayerClient::Connected;
}

void CoreCardScene::Restore(const CardRecord& card, bool isOwnChoice, bool followingSession,
                            CSharpCallback* projectInfoCallback)
{
    CardRestorer(m_core, card, isOwnChoice, followingSession).Restore(projectInfoCallback);
}

bool CoreCardScene::RestoreBeside(const CardRecord& card, const std::string& attachedName)
{
    // Counts as the user's own choice and follows no session, so `MayPlace` is true even while
    // connected.
    return CardRestorer(m_core, card, true, false).RestoreBeside(attachedName);
}

// The `::` is needed: without it the name finds this member, which takes no `Core`.
bool CoreCardScene::IsOpenInSession(const CardRecord& card) const { return ::IsOpenInSession(m_core, card); }

void CoreCardScene::AnnounceProjects(const std::string& name, const std::string& attachedName)
{
    ::AnnounceProjects(m_core, name, attachedName);
}
