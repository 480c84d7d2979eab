/*
 * Records voice memos, one MP3 file at a time, into a folder shared by all memos of one recorder.
 * An open file object is what marks a recording in progress: starting creates it, incoming samples
 * go to it, and stopping finishes and drops it. Runtime errors from the encoder are logged here
 * and not passed on to the caller.
 */
#include "audio/audiorecorder.h"

#include "audio/mp3file.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <stdexcept>

namespace
{
constexpr const char* k_memoExtension = ".mp3";
} // namespace

AudioRecorder::AudioRecorder() = default;

// A memo still running is finished here.
AudioRecorder::~AudioRecorder() { StopRecording(); }

bool AudioRecorder::PrepareFolder()
{
    // The name is chosen at the first recording and then kept, so later memos join the same
    // folder.
    if (m_folder.empty())
        m_folder =
            (ZR::FileSystem::GetLocationPath(ZR::Location::UserMusic) / ZR::FileSystem::GenDateTimeSecStr()).string();
    boost::system::error_code error;
    fs::create_directories(m_folder, error);
    // create_directories returns false for a folder that already exists, so success is judged by
    // whether the folder is there.
    return fs::is_directory(m_folder, error);
}

void AudioRecorder::StartRecording()
{
    if (m_file)
        return;
    if (!PrepareFolder())
    {
        QZERROR("Cannot create the voice memo folder %s", m_folder.c_str());
        return;
    }
    const fs::path base = fs::path(m_folder) / ZR::FileSystem::GenDateTimeSecStr();
    const std::string path = ZR::FirstFreeNumberedPath(base, k_memoExtension).string();
    try
    {
        // If this throws, the file pointer stays null and the path keeps its old value, so
        // recording can be tried again.
        m_file = std::make_unique<Mp3File>(path);
        m_currentFilePath = path;
    }
    catch (const std::runtime_error& error)
    {
        QZERROR("Cannot record the voice memo %s: %s", path.c_str(), error.what());
    }
}

void AudioRecorder::EncodeSamples(const short* samples, int bytes)
{
    // Rejecting negative counts matters, as the cast to size_t below would make them huge.
    if (!m_file || bytes <= 0)
        return;
    try
    {
        // `bytes` counts bytes, not samples: 2400 bytes are 1200 samples.
        m_file->Encode(std::span(samples, size_t(bytes) / sizeof(short)));
    }
    catch (const std::runtime_error& error)
    {
        QZERROR("The voice memo %s ends early: %s", m_currentFilePath.c_str(), error.what());
        // Ends the memo at the first failure; later samples are then ignored, so the error is not
        // logged for each block.
        StopRecording();
    }
}

void AudioRecorder::StopRecording()
{
    if (!m_file)
        return;
    try
    {
        m_file->Finish();
    }
    catch (const std::runtime_error& error)
    {
        QZERROR("Cannot finish the voice memo %s: %s", m_currentFilePath.c_str(), error.what());
    }
    // Outside the try block, so it also runs when finishing fails. Otherwise the next start would
    // think a recording was still running.
    m_file.reset();
}

std::vector<std::string> AudioRecorder::GetRecordingFileNames()
{
    std::vector<std::string> names;
    if (!m_folder.empty())
        ZR::FileSystem::GetFileList(m_folder + "/*", names);
    return names;
}
