/*
 * Walks through the items of a presentation file, with m_position as the cursor into its order,
 * narrations and learning modules. PlayPresentation reads the file and starts an item; each Update
 * then waits until neither the narration player nor the learning-module state is busy, moves the
 * cursor and starts the next item, or calls Finish after the last. Without an item order the
 * narrations alone are the items, so stepping and counting branch on HasItemOrder. Reading logs
 * damage and returns what it got, so callers judge the record itself.
 */
#include "presentations/presentationmanager.h"

#include "application/useruploads.h"
#include "capture/capturemanager.h"
#include "capture/keyframecapturereceiver.h"
#include "common/csharpcallback.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "datalibraries/presentationlibrary.h"
#include "datalibraries/supplementalfilemanager/supplementalfilemanager.h"
#include "datalibraries/volumelibrary.h"
#include "foundation/learningmodules/quizresults.h"
#include "hud/hud.h"
#include "keyframes/keyframemanager.h"
#include "narration/narrationplayer.h"
#include "presentations/learningmodulestate.h"
#include "stage/podium.h"
#include "stage/preview.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

namespace fs = boost::filesystem;
using PresentationItems::Position;

namespace
{
constexpr int k_refusalMilliseconds = 3000;
constexpr const char* k_presentationFolder = "presentation";
constexpr const char* k_presentationExtension = ".qzp";

void Perform(CSharpCallback* callback)
{
    // Callbacks are optional and stay null until the host sets them.
    if (callback)
        callback->PerformVoidCallback();
}

/// A title from outside as the name of one file in the videos folder.
std::string VideoBaseName(const std::string& name)
{
    // Separators are replaced before the check; a name that is still not a plain file name gives
    // way to a fixed one, so the film cannot land in another folder.
    const std::string plain = ZR::ReplaceSeparators(name);
    return ZR::IsPlainFileName(plain) ? plain : "presentation";
}
} // namespace

PresentationManager::PresentationManager(Core* core) : m_core(core) {}

PresentationManager::~PresentationManager() = default;

// Playback

fs::path PresentationManager::FindLibraryFile(const std::string& name) const
{
    // Compares without the extension, so "tour" finds tour.qzp. The first match wins, and an empty
    // path means that none was found.
    for (const fs::path& file : m_core->GetPresentationLibrary()->GetFiles())
        if (file.stem() == name)
            return file;
    return {};
}

bool PresentationManager::NeedsNewerBuild(const PresentationFile& presentation) const
{
    const int build = m_core->GetBuildNumber();
    // A build number of 0 passes every file. Otherwise equal is enough: build 125 plays a file
    // that asks for 125, while build 124 refuses it and shows the warning.
    if (build == 0 || build >= presentation.header.minBuildNumber)
        return false;
    m_core->GetHUD()->ShowWarning("Update Required", k_refusalMilliseconds);
    return true;
}

bool PresentationManager::IsPlayable(const PresentationFile& presentation) const
{
    // An unreadable file arrives here as an empty record, so this one test catches both damaged
    // files and presentations with nothing to play.
    if (presentation.narrations.empty() && presentation.learningModules.empty())
    {
        m_core->GetHUD()->ShowWarning("Invalid or Corrupt Presentation File", k_refusalMilliseconds);
        return false;
    }
    return true;
}

bool PresentationManager::PlayPresentation(std::string name, int startIndex)
{
    // A second call while something plays changes nothing; the caller has to stop first.
    if (m_state == Playing)
        return false;
    // The podium shows the presentation's scenes, rebuilt from what is read below.
    if (Podium* podium = m_core->GetPodium())
        podium->SetMode(Podium::Viewer);
    if (Preview* preview = m_core->GetPreview())
        preview->SetNeedsRefresh(true);

    const fs::path file = FindLibraryFile(name);
    if (!file.empty())
    {
        // Replaces the current record before the checks, so GetCurrentPresentation returns the new
        // one even when it is then refused.
        m_presentation = ReadPresentationFile(file, ZR::Location::ProgramData);
        m_hasRunLearningModule = false;
        if (!IsPlayable(m_presentation))
            return false;
        m_presentationPath = file;
        if (NeedsNewerBuild(m_presentation))
            return false;
        // With an item order the start index counts entries of the order; without one it counts
        // narrations.
        if (PresentationItems::HasItemOrder(m_presentation))
            MoveIndexesForward(startIndex);
        else
            m_position = {0, startIndex, 0};
        StartCurrentPresentationItem();
    }
    // Reached also when the library has no such file, and the play callback then runs all the
    // same. Only the refusals above return without calling the host.
    m_elapsedSeconds = 0;
    Perform(m_playCallback);
    return m_state == Playing;
}

bool PresentationManager::PlayPresentation(fs::path& path)
{
    // Settles a StopPlaying(true) that came before, whether or not the file exists.
    m_isPendingPlay = false;
    bool isPlaying = false;
    if (ZR::FileSystem::IsFile(path, ZR::Location::Resources))
    {
        m_presentation = ReadPresentationFile(path, ZR::Location::Resources);
        m_presentationPath = path;
        m_hasRunLearningModule = false;
        if (NeedsNewerBuild(m_presentation))
            return false;
        m_position = {};
        // Starts the narration directly instead of through StartCurrentPresentationItem, which
        // would follow the order and could begin with a learning module.
        isPlaying = StartNarration(PresentationItems::CurrentNarration(m_presentation, m_position));
        m_state = isPlaying ? Playing : Stopped;
    }
    Perform(m_playCallback);
    return isPlaying;
}

bool PresentationManager::StartNarration(const PresentationFile::Narration* narration)
{
    // A null narration, meaning that there is none at the cursor, counts as a failed start.
    return narration && m_core->GetNarrationPlayer()->PlayPresentation(*narration);
}

void PresentationManager::StartCurrentPresentationItem()
{
    // Decides m_state from the outcome: an item that cannot start leaves the manager Stopped, and
    // Update then does nothing more.
    switch (PresentationItems::CurrentKind(m_presentation, m_position))
    {
    case PresentationFile::NARRATION:
        m_state = StartNarration(PresentationItems::CurrentNarration(m_presentation, m_position)) ? Playing : Stopped;
        break;
    case PresentationFile::LEARNING_MODULE:
        if (const LearningModule* module = PresentationItems::CurrentLearningModule(m_presentation, m_position))
        {
            // A module without usable exercises still counts as playing here; it is not running,
            // so the next Update moves past it.
            m_state = Playing;
            // Lets ExportQuizResults trust that the module held by the learning-module state
            // belongs to this presentation.
            m_hasRunLearningModule = true;
            m_core->GetLearningModuleState()->RunLearningModule(*module);
        }
        else
        {
            m_state = Stopped;
        }
        break;
    default:
        m_state = Stopped;
        break;
    }
}

void PresentationManager::StopCurrentItem()
{
    // Either of the two may hold the current item, so both are stopped without asking which.
    m_core->GetNarrationPlayer()->StopPlaying();
    m_core->GetLearningModuleState()->Stop();
}

void PresentationManager::PlayNextPresentationItem()
{
    StopCurrentItem();
    if (!PresentationItems::HasItemOrder(m_presentation))
    {
        // At the last item the step ends here, after the item has been stopped: with 3 narrations
        // and index 2, 2 + 1 >= 3 and nothing new is started.
        if (size_t(m_position.narrationIndex) + 1 >= m_presentation.narrations.size())
            return;
        ++m_position.narrationIndex;
    }
    else
    {
        if (size_t(m_position.presentationIndex) + 1 >= m_presentation.presentationOrder.size())
            return;
        // Goes through MoveIndexesForward because the narration or module index has to move along
        // with the place in the order.
        MoveIndexesForward(m_position.presentationIndex + 1);
    }
    StartCurrentPresentationItem();
}

void PresentationManager::PlayPreviousPresentationItem()
{
    StopCurrentItem();
    // At index 0 the maximum of -1 and 0 is 0, so the first item starts again.
    if (!PresentationItems::HasItemOrder(m_presentation))
        m_position.narrationIndex = std::max(m_position.narrationIndex - 1, 0);
    else
        MoveIndexesForward(std::max(m_position.presentationIndex - 1, 0));
    StartCurrentPresentationItem();
}

void PresentationManager::SetPresentationIndex(int index)
{
    StopCurrentItem();
    if (PresentationItems::HasItemOrder(m_presentation))
        MoveIndexesForward(index);
    else if (index >= 0 && size_t(index) < m_presentation.narrations.size())
        m_position.narrationIndex = index;
    StartCurrentPresentationItem();
}

size_t PresentationManager::MoveIndexesForward(int index)
{
    // The whole position is worked out from the order, since jumping over items must also count
    // the narrations and modules among them.
    m_position = PresentationItems::MoveTo(m_presentation.presentationOrder, index);
    return m_presentation.presentationOrder.size();
}

void PresentationManager::StopPlaying(bool pendingPlay)
{
    // When nothing plays, the pending flag stays as it was and the host is not called.
    if (m_state != Playing)
        return;
    m_isPendingPlay = pendingPlay;
    // Set before the host is called, so that a callback which reads the state sees Stopped and one
    // which calls StopPlaying again returns at once.
    m_state = Stopped;
    m_position = {};
    m_core->GetSupplementalFileManager()->SetSlideIndex(-1);
    m_core->GetLearningModuleState()->Stop();
    Perform(m_stopCallback);
}

bool PresentationManager::HasItemsLeft() const
{
    // The cursor may stand one past the end after Update has moved it, which is how the end is
    // recognised.
    if (PresentationItems::HasItemOrder(m_presentation))
        return size_t(m_position.presentationIndex) < m_presentation.presentationOrder.size();
    return size_t(m_position.narrationIndex) < m_presentation.narrations.size();
}

void PresentationManager::Update(float)
{
    if (m_state != Playing || IsCurrentItemRunning())
        return;

    // The kind is read before the cursor moves, because it tells which of the two inner indexes to
    // advance. For the order narration, module, narration the place, narration and module indexes
    // go 0,0,0, then 1,1,0, then 2,1,1, then 3,2,1, where 3 < 3 fails and Finish runs.
    switch (PresentationItems::CurrentKind(m_presentation, m_position))
    {
    case PresentationFile::NARRATION:
        ++m_position.narrationIndex;
        break;
    case PresentationFile::LEARNING_MODULE:
        ++m_position.learningModuleIndex;
        break;
    default:
        break;
    }
    ++m_position.presentationIndex;

    if (HasItemsLeft())
        StartCurrentPresentationItem();
    else
        Finish();
    // Runs after the next item has started or the presentation has finished, so the host reads the
    // new index and state.
    Perform(m_highlightCallback);
}

bool PresentationManager::IsCurrentItemRunning()
{
    // The player is asked first; a learning module matters only once it is idle.
    if (m_core->GetNarrationPlayer()->GetState() != NarrationPlayer::Idle)
        return true;
    LearningModuleState& modules = *m_core->GetLearningModuleState();
    if (!modules.IsRunning())
        return false;
    // Learning modules are not stepped while a video is captured: waiting for one would film on for ever.
    if (!m_core->GetKeyFrameManager()->GetIsCapturing())
        return true;
    // Ends the module unfinished, so that Update goes on to the next item and the film continues.
    modules.Stop();
    return false;
}

void PresentationManager::Finish()
{
    // Must come before the record is cleared, since the file name is made from its title.
    ExportQuizResults();
    m_presentation = PresentationFile();
    m_state = Stopped;
    if (m_core->GetKeyFrameManager()->GetIsCapturing())
        EndVideo();
}

void PresentationManager::EndVideo()
{
    // There may be no receiver, in which case only the display image is cleared.
    if (const std::shared_ptr<CaptureReciever> receiver = m_core->GetCaptureManager()->GetCaptureReceiver())
        receiver->SetEndTime(0);
    m_core->GetSupplementalFileManager()->SetDisplayImage({});
}

int PresentationManager::GetPresentationIndex() const
{
    return PresentationItems::HasItemOrder(m_presentation) ? m_position.presentationIndex : m_position.narrationIndex;
}

size_t PresentationManager::GetCurrentPresentationNumberOfItems() const
{
    return PresentationItems::CountItems(m_presentation);
}

// Time

unsigned PresentationManager::GetCurrentPlayingPresentationDuration() const
{
    return PresentationItems::TotalDurationSeconds(m_presentation.narrations);
}

unsigned PresentationManager::GetPresentationDuration(std::string name)
{
    // Builds the path from the name instead of searching the library, so "tour" means
    // presentation/tour.qzp. The file is read again on each call.
    const fs::path file = fs::path(k_presentationFolder) / (name + k_presentationExtension);
    return PresentationItems::TotalDurationSeconds(ReadPresentationFile(file, ZR::Location::ProgramData).narrations);
}

float PresentationManager::GetElapsedPresentationTime(std::string narrationName) const
{
    return PresentationItems::SecondsBefore(m_presentation.narrations, narrationName);
}

// Files and checks

PresentationFile PresentationManager::ReadPresentationFile(const fs::path& path, ZR::Location::Type location)
{
    PresentationFile presentation;
    const ZR::FileHandle file = ZR::FileSystem::OpenFile(path, ZR::IFile::FILE_READ, location);
    if (!file.Valid())
    {
        QZERROR("Failed to open selected qzp file");
        return presentation;
    }
    try
    {
        // Fills the record in place, so whatever was read before an exception is kept and
        // returned. A false result means an encrypted file without a key.
        if (!ReadPresentation(file, m_core->GetPresentationLibrary()->GetEncryptionKey(), presentation))
            QZERROR("Cannot open encrypted presentation %s without key.", path.stem().string().c_str());
    }
    catch (const std::exception& error)
    {
        QZERROR("Failed to open presentation \"%s\" because its file is corrupt: %s", path.filename().string().c_str(),
                error.what());
    }
    return presentation;
}

std::vector<std::string> PresentationManager::CheckProjects(std::string name)
{
    std::vector<std::string> missing;
    const fs::path file = FindLibraryFile(name);
    // An unknown name gives an empty list, just as a presentation with nothing missing does.
    if (file.empty())
        return missing;
    const VolumeLibrary& volumes = *m_core->GetVolumeLibrary();
    for (const PresentationFile::NarrationProject& project :
         ReadPresentationFile(file, ZR::Location::ProgramData).projects)
        if (volumes.GetProjectByHash(project.hash).name.empty())
            missing.push_back(project.name);
    if (!missing.empty())
        m_core->GetHUD()->ShowWarning("You are missing projects \nshown in this presentation", k_refusalMilliseconds);
    return missing;
}

void PresentationManager::RecordVideo(std::string name)
{
    // Falls back to the title of the current presentation, which is empty once Finish has cleared
    // the record.
    if (name.empty())
        name = m_presentation.header.title;
    StartNumberedKeyFrameFilm(*m_core, VideoBaseName(name));
}

void PresentationManager::WriteNewPresentationFile(
    const std::string& title, const std::string& author, const std::string& description, int minBuildNumber,
    const std::vector<PresentationFile::NarrationProject>& projects,
    const std::vector<PresentationFile::SupplementaryFile>& files,
    const std::vector<PresentationFile::PresentationItemType>& presentationOrder,
    const std::vector<PresentationFile::Narration>& narrations, const std::vector<LearningModule>& learningModules)
{
    PresentationLibrary::WritePresentationFile(title, author, description, minBuildNumber, projects, files,
                                               presentationOrder, narrations, learningModules);
}

void PresentationManager::UpdatePresentationOverview() { Perform(m_overviewCallback); }

// Quiz results

void PresentationManager::ExportQuizResults()
{
    const std::string name =
        QuizResults::MakeFileName(m_presentation.header.title, ZR::FileSystem::GenDateTimeSecStr());
    ZR::FileHandle file = ZR::FileSystem::OpenFile(name, ZR::IFile::FILE_WRITE, ZR::Location::Documents);
    // Without the file there is nothing to upload either.
    if (!file.Valid())
        return;

    // Written in any case, so a presentation that ran no learning module exports the header alone.
    // Each row brings its line end in front of it.
    file.WriteString(std::string(QuizResults::k_header));
    // Only a module of this presentation: the one before may be another presentation's, or the host's.
    if (m_hasRunLearningModule)
    {
        for (const LearningModule::ExerciseInfo& entry :
             m_core->GetLearningModuleState()->GetCurrentLearningModule().GetExercises())
        {
            if (entry.exercise)
                file.WriteString(QuizResults::k_lineEnd + QuizResults::FormatRow(entry.exercise->GetResults(),
                                                                                 entry.exercise->GetIsCompleted()));
        }
    }
    file.Flush();
    // The handle is let go before the upload is given the file by name.
    file = {};
    UploadQuizResults(name);
}

void PresentationManager::UploadQuizResults(const std::string& fileName)
{
    UserUploads::UploadInBackground(m_core->GetUploadServices(), fileName, ZR::Location::Documents, fileName);
}
