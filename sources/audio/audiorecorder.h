#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class Mp3File;

/// Voice memos: while a recording runs, each microphone buffer that the audio scene captures goes into an MP3 file.
/// The memos of one run share a folder of the Music location named after the time of the first; each memo is named
/// after its own start time, with 2, 3, ... added when that name is taken. Frame thread only.
class AudioRecorder
{
public:
    AudioRecorder();
    /// Finishes a memo still being recorded.
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    /// Does nothing while recording. A memo that cannot be started is logged and leaves no file and no recording.
    void StartRecording();
    /// One microphone buffer, while recording; otherwise ignored. A failure to encode ends the memo, logged.
    void EncodeSamples(const short* samples, int bytes);
    /// Finishes the memo; does nothing when idle.
    void StopRecording();

    bool GetIsRecording() const { return m_file != nullptr; }
    /// The file names in this run's folder, empty before its first memo.
    std::vector<std::string> GetRecordingFileNames();
    /// The full path of the memo being recorded or last recorded.
    const std::string& GetCurrentFilePath() const { return m_currentFilePath; }

    std::pair<bool, bool> GetAreMenusDirty() const { return m_areMenusDirty; }
    void SetAreMenusDirty(std::pair<bool, bool> dirty) { m_areMenusDirty = dirty; }

private:
    bool PrepareFolder();

    std::unique_ptr<Mp3File> m_file;
    std::string m_folder;
    std::string m_currentFilePath;
    std::pair<bool, bool> m_areMenusDirty{false, false};
};
