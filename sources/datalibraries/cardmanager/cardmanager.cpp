/*
 * Records the open projects and the viewer's pose as a card, stores it, and later brings the
 * recorded state back. CreateCard reads the scene through Core; SaveCard then hands the picture
 * and database writes to a task and returns at once. RestoreState decides whether the session must
 * be told first, and leaves the scene changes to a main-thread task that calls the CardScene given
 * to SetScene. Work queued on behalf of the manager watches m_lifetime and does nothing once the
 * manager is gone.
 */
#include "datalibraries/cardmanager/cardmanager.h"

#include "common/csharpcallback.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "datalibraries/cardmanager/cardscene.h"
#include "datalibraries/cards/carddatabase.h"
#include "datalibraries/storage/libraryfiles.h"
#include "datalibraries/storage/picturetext.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "projects/voxelproject/voxelproject.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrassert.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <json/value.h>

#include <mutex>
#include <set>

namespace
{
constexpr int k_thumbnailDivisor = 8;

void Notify(CSharpCallback* callback)
{
    if (callback)
        callback->PerformVoidCallback();
}

// A UUID prints as 36 characters; without its four hyphens 32 hexadecimal digits remain. Being
// random, the key stays distinct for cards made in the same second, whose titles are equal.
std::string MakeCardName()
{
    std::string name = to_string(boost::uuids::random_generator()());
    std::erase(name, '-');
    return name;
}

/// The local time as fourteen digits.
std::string MakeTitle()
{
    std::string title = ZR::FileSystem::GenDateTimeSecStr();
    std::erase_if(title, [](char c) { return c == '-' || c == '_'; });
    return title;
}

// An invalid picture leaves both image fields as they were.
void AttachPictures(CardRecord& card, const Raster& picture)
{
    if (!picture.Valid())
        return;
    card.m_imageDataFull = PictureToText(picture);
    // Integer division: 1920 x 1080 gives 240 x 135. The lower bound of 1 matters for a side under
    // 8 pixels, which would otherwise become 0: 1000 x 5 gives 125 x 1.
    const glm::ivec2 size = glm::max(glm::ivec2(picture.GetSize()) / k_thumbnailDivisor, 1);
    card.m_imageDataThumbnail = PictureToText(Resize(picture, size));
}

void RecordPlacement(const BaseProject& project, glm::vec3& position, glm::quat& rotation, glm::vec3& scale)
{
    const ITransformation& placement = *project.GetTransformation();
    position = placement.GetPosition();
    rotation = glm::quat_cast(placement.GetRotation());
    scale = glm::vec3(placement.GetScale());
}

std::string RecordLook(const VoxelProject& volume)
{
    return LibraryFiles::ToText(volume.GetRenderSchemes()->Serialize());
}
} // namespace

// Without a core, cards can still be read, stored and deleted, but CreateCard returns a blank one
// and RestoreState does nothing.
CardManager::CardManager() : CardManager(nullptr) {}

CardManager::CardManager(Core* core) : m_core(core), m_db(std::make_shared<CardDatabase>())
{
    if (!m_core || !ConfigManager::GetBoolVariable("childWindow"))
        return;
    // The notice goes in as an argument, so a percent sign in its text is not read as a format.
    for (const std::string& notice : m_db->GetNotices())
        NotificationMessage("%s", notice.c_str());
    if (!m_db->IsOpen())
        NotificationMessage("Tevoran can't seem to access your cards. Card features will be disabled for now, and "
                            "pictures taken in Tevoran will just be saved in your user pictures directory.");
}

// Defined here because deleting the CardScene held by a unique_ptr needs its complete type.
CardManager::~CardManager() = default;

// Core returns null for the world transform when it has no window, so this one test also covers
// the other window-only managers used below.
bool CardManager::HasScene() const { return m_core && m_core->GetVRWorldTransform(); }

bool CardManager::CanRestore() const { return m_scene && HasScene(); }

void CardManager::SetScene(std::unique_ptr<CardScene> scene) { m_scene = std::move(scene); }

CardRecord CardManager::CreateCard()
{
    CardRecord card;
    if (!HasScene() || !m_core->GetProject())
        return card;

    const ZR::VRWorldTransform& world = *m_core->GetVRWorldTransform();
    card.m_hasPose = true;
    card.m_user_position = world.GetHeadPosition();
    card.m_user_rotation = glm::quat_cast(world.GetMatrix());
    card.m_title = MakeTitle();
    card.m_description = "No Description";

    BaseProject* project = m_core->GetProject();
    card.m_projectName = project->GetProjectName();
    RecordPlacement(*project, card.m_scene_position, card.m_scene_rotation, card.m_scene_scale);
    // Frame and look exist for volumes only; another kind of project records just its name and
    // placement.
    if (const VoxelProject* volume = BaseProject::ToVoxelProject(project))
    {
        card.m_currentFrame = volume->GetCurrentFrameId();
        card.m_shaderSettings = RecordLook(*volume);
    }

    if (const VoxelProject* attached = m_core->GetAttachedProject())
    {
        card.m_has_2 = true;
        card.m_projectName_2 = attached->GetProjectName();
        RecordPlacement(*attached, card.m_position_2, card.m_rotation_2, card.m_scale_2);
        card.m_shaderSettings_2 = RecordLook(*attached);
    }
    return card;
}

// For a project "Heart", three calls within one second yield the time stamp with the endings
// ".png", "_2.png" and "_3.png" in the folder "Heart". A project name that is not a plain file
// name adds no folder.
std::string CardManager::MakePicturePath(const std::string& projectName)
{
    // Two pictures of one second get names of their own; one still being written in the background counts as taken.
    static std::mutex s_lock;
    static std::set<std::string> s_given;
    const std::string stem =
        (ZR::IsPlainFileName(projectName) ? projectName + '/' : std::string()) + ZR::FileSystem::GenDateTimeSecStr();
    // Held over both the search and the insertion, so two threads cannot pick the same path.
    const std::lock_guard lock(s_lock);
    std::string path = stem + ".png";
    for (int copy = 2; s_given.contains(path) || ZR::FileSystem::IsFile(path, ZR::Location::UserPictures); ++copy)
        path = stem + "_" + std::to_string(copy) + ".png";
    s_given.insert(path);
    return path;
}

// The returned path is reserved, but the file may not exist yet when the caller gets it.
std::string CardManager::SaveCard(CardRecord card, Raster picture)
{
    const std::string path = MakePicturePath(card.m_projectName);
    const auto onSaved = [this, alive = std::weak_ptr(m_lifetime)] {
        if (!alive.expired())
            Notify(m_cardSavedCallback);
    };
    // The task shares ownership of the database and leaves the manager alone, so a save under way
    // can finish after the manager is destroyed.
    auto save = [db = m_db, card = std::move(card), picture, path, onSaved](TaskManager::Continuation& then) mutable {
        // Written before the database is tried, so the picture is kept even if the card cannot be
        // stored.
        WritePngFile(picture, path, ZR::Location::UserPictures);
        AttachPictures(card, picture);
        if (!db->Put(card.m_projectName, MakeCardName(), card))
            QZERROR("The card could not be stored; only its picture is saved, as %s", path.c_str());
        // Gives up the task's share of the database now, not when the task object is destroyed.
        db.reset();
        // Set after a failed Put too, so the callback tells that the work is over, not that a card
        // was stored.
        then = onSaved;
    };
    TaskManager::GetInstance().PushTask(std::move(save));
    return path;
}

bool CardManager::SaveCardToDB(std::string projectName, std::string cardName, const CardRecord& card)
{
    return m_db->Put(projectName, cardName, card);
}

CardRecord CardManager::GetCard(std::string projectName, std::string cardName)
{
    return m_db->Get(projectName, cardName);
}

ProjectCards CardManager::GetProjectCards(std::string projectName) { return m_db->GetAll(projectName); }

bool CardManager::DeleteCard(std::string projectName, std::string cardName)
{
    return m_db->Delete(projectName, cardName);
}

bool CardManager::SaveCardToFile(const CardRecord& card, const boost::filesystem::path& path)
{
    // The whole record is built in memory first; the file at the path is not touched until then.
    const ZR::FileHandle bytes = ZR::FileHandle::CreateInMemory();
    WriteCardRecord(bytes, card);
    return ZR::ReplaceFile(path, bytes.GetView());
}

CardRecord CardManager::GetSupplementalCard(const boost::filesystem::path& path) { return ReadCardFile(path); }

void CardManager::RestoreState(CardRecord card, bool restoringSharedCard, bool followingSession)
{
    if (!CanRestore())
        return;

    const MultiplayerClient::State session = m_core->GetMultiplayerClient()->GetState();
    // A narration that plays opens its projects itself, and announces nothing.
    const bool isNarrationPlaying = m_core->GetNarrationPlayer()->GetState() == NarrationPlayer::Playing;
    // Announcing is skipped when following the session, when there is none, or when it already has
    // the card's projects open.
    if (!followingSession && session != MultiplayerClient::Off && !isNarrationPlaying &&
        !m_scene->IsOpenInSession(card))
    {
        // Kept before the announcement goes out. When connected, a card not yet marked as shared
        // stops here without being restored; in other session states the restore goes on below.
        m_sharedCard = {true, card};
        m_scene->AnnounceProjects(card.m_projectName, card.m_projectName_2);
        if (session == MultiplayerClient::Connected && !restoringSharedCard)
            return;
    }

    // Captures the card by value, since the parameter is gone by the time the task runs.
    Defer([=, this] {
        m_scene->Restore(card, restoringSharedCard, followingSession, m_refreshProjectInfoCallback);
        SetIsRestoringSharedCard(false);
    });
}

void CardManager::RestoreState(CardRecord card, std::string attachedProjectName)
{
    if (!CanRestore())
        return;

    // The session state is read when the task runs, not when the restore is requested.
    Defer([=, this] {
        if (m_core->GetMultiplayerClient()->IsActiveState())
            m_scene->AnnounceProjects(card.m_projectName, attachedProjectName);
        if (m_scene->RestoreBeside(card, attachedProjectName))
            SetIsRestoringSharedCard(false);
    });
}

// The lifetime test comes before the work, which is what allows the callers to capture `this`.
void CardManager::Defer(std::function<void()> work)
{
    TaskManager::GetInstance().PushMainThreadTask([work = std::move(work), alive = std::weak_ptr(m_lifetime)] {
        if (!alive.expired())
            work();
    });
}

void CardManager::RefreshProjectTreeView() { Notify(m_refreshProjectTreeViewCallback); }

void CardManager::RefreshPresentationTreeView() { Notify(m_refreshPresentationTreeViewCallback); }
