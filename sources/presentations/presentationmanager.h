#pragma once

#include "datalibraries/formats/presentationfile.h"
#include "presentations/rules/presentationitems.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

class Core;
class CSharpCallback;

/// Plays presentations: their narrations through the narration player and their learning modules through the
/// learning-module state, one item after the other, and writes the quiz results to Documents at the end. The host can
/// step through the items, read presentation files, check their projects and film a presentation.
///
/// Owned by `Core`; frame thread only. Damaged files are logged and play what could be read; nothing throws to the
/// caller. The host's callbacks stay the host's.
class PresentationManager
{
public:
    enum State : int
    {
        Stopped,
        Playing,
    };

    explicit PresentationManager(Core* core);
    ~PresentationManager();

    // Playback
    /// The library presentation of that file stem, from an item on. False while one plays, and for a presentation
    /// that is empty, needs a newer build or names nothing in the library.
    bool PlayPresentation(std::string name, int startIndex = 0);
    /// The narrations of a file, from the first; its order and learning modules are left aside.
    bool PlayPresentation(boost::filesystem::path& path);
    void StartCurrentPresentationItem();
    void PlayNextPresentationItem();
    /// Restarts the first item when there is none before.
    void PlayPreviousPresentationItem();
    void SetPresentationIndex(int index);
    /// Returns the number of entries of the order.
    size_t MoveIndexesForward(int index);
    /// Leaves the narration player as it is: callers stop it themselves.
    void StopPlaying(bool pendingPlay = false);
    /// Starts the next item once the current one has ended.
    void Update(float seconds);
    int GetState() const { return m_state; }
    bool GetIsPendingPlay() const { return m_isPendingPlay; }
    int GetPresentationIndex() const;
    size_t GetCurrentPresentationNumberOfItems() const;

    // Time
    /// Advanced by the narration player as each narration ends.
    float GetElapsedSeconds() const { return m_elapsedSeconds; }
    void SetElapsedSeconds(float seconds) { m_elapsedSeconds = seconds; }
    unsigned GetCurrentPlayingPresentationDuration() const;
    unsigned GetPresentationDuration(std::string name);
    /// The seconds of the narrations before the one of that name; 0 for a name that none bears.
    float GetElapsedPresentationTime(std::string narrationName) const;

    // Files and checks
    /// As much of the file as could be read; the empty record when it is missing or encrypted and there is no key.
    PresentationFile ReadPresentationFile(const boost::filesystem::path& path,
                                          ZR::Location::Type location = ZR::Location::Resources);
    PresentationFile GetCurrentPresentation() const { return m_presentation; }
    boost::filesystem::path GetCurrentPresentationFilePath() const { return m_presentationPath; }
    /// The names of the presentation's projects that the volume library lacks.
    std::vector<std::string> CheckProjects(std::string name);
    /// Films what follows into the Videos folder, named after the presentation when `name` is empty.
    void RecordVideo(std::string name);
    static void WriteNewPresentationFile(const std::string& title, const std::string& author,
                                         const std::string& description, int minBuildNumber,
                                         const std::vector<PresentationFile::NarrationProject>& projects,
                                         const std::vector<PresentationFile::SupplementaryFile>& files,
                                         const std::vector<PresentationFile::PresentationItemType>& presentationOrder,
                                         const std::vector<PresentationFile::Narration>& narrations,
                                         const std::vector<LearningModule>& learningModules);

    // Host callbacks
    void SetUpdateHighlightedNarrationCallback(CSharpCallback* callback) { m_highlightCallback = callback; }
    void SetPlayPresentationCallback(CSharpCallback* callback) { m_playCallback = callback; }
    void SetStopPresentationCallback(CSharpCallback* callback) { m_stopCallback = callback; }
    void SetUpdatePresentationOverviewCallback(CSharpCallback* callback) { m_overviewCallback = callback; }
    void UpdatePresentationOverview();

private:
    boost::filesystem::path FindLibraryFile(const std::string& name) const;
    /// Shows why a presentation cannot play, if it cannot.
    bool IsPlayable(const PresentationFile& presentation) const;
    bool NeedsNewerBuild(const PresentationFile& presentation) const;
    void StopCurrentItem();
    bool StartNarration(const PresentationFile::Narration* narration);
    bool IsCurrentItemRunning();
    bool HasItemsLeft() const;
    void Finish();
    void EndVideo();
    void ExportQuizResults();
    void UploadQuizResults(const std::string& fileName);

    Core* m_core;
    PresentationFile m_presentation;
    boost::filesystem::path m_presentationPath;
    PresentationItems::Position m_position;
    float m_elapsedSeconds = 0;
    State m_state = Stopped;
    bool m_isPendingPlay = false;
    /// Whether a learning module of the current presentation has run, whose results the export writes.
    bool m_hasRunLearningModule = false;
    CSharpCallback* m_highlightCallback = nullptr;
    CSharpCallback* m_playCallback = nullptr;
    CSharpCallback* m_stopCallback = nullptr;
    CSharpCallback* m_overviewCallback = nullptr;
};
