/*
 * Films the key frame playback into an MP4, counting frames rather than measuring time. The start
 * functions install a receiver in the capture manager, then request the capture. The count grows
 * with each pushed frame and gives both the playback time to draw next and the end of the film.
 * Opening and writing the file go through Attempt, and a null m_file afterwards means that the
 * recording has failed and is done.
 */
#include "capture/keyframecapturereceiver.h"

#include "capture/capturemanager.h"
#include "capture/capturesettings.h"
#include "capture/video/videofile.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/meshset/meshset.h"
#include "keyframes/keyframemanager.h"
#include "platform/fs.h"
#include "projects/openvolumes.h"
#include "projects/voxelproject/voxelproject.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <limits>

namespace
{
constexpr int k_unlimitedFilmMilliseconds = std::numeric_limits<int>::max();

/// Square for a stereo panorama, 16:9 otherwise, as high as "videoCaptureResolution".
glm::ivec2 FilmSize()
{
    const int height = ConfigManager::GetIntVariable("videoCaptureResolution");
    // Multiplying first matters in integers: 1080 * 16 / 9 is 1920, while 16 / 9 alone would be 1.
    return {IsStereoCaptureMode() ? height : height * 16 / 9, height};
}
} // namespace

KeyframeCaptureReceiver::KeyframeCaptureReceiver(const std::string& path, glm::ivec2 size, int endTimeMilliseconds,
                                                 Core* core)
    : m_core(core),
      m_size(size),
      m_frameRate(std::max(1, ConfigManager::GetIntVariable("captureFrameRate"))),
      m_endTime(float(endTimeMilliseconds) / 1000)
{
    Attempt([&] {
        fs::create_directories(fs::absolute(path).parent_path());
        // Whole megabits only: 2.5 becomes 2, hence 2,000,000 bits per second.
        const auto megabits = int64_t(ConfigManager::GetFloatVariable("captureBitRateMbps"));
        m_file = std::make_unique<VideoFile>(path + ".mp4", VideoFile::Format{size, m_frameRate, megabits * 1'000'000});
    });
}

KeyframeCaptureReceiver::~KeyframeCaptureReceiver() = default;

void KeyframeCaptureReceiver::PushFrame(Raster frame)
{
    ++m_frameCount;
    if (m_file && frame.Valid())
        Attempt([&] { m_file->AddFrame(frame); });
}

void KeyframeCaptureReceiver::PushAudioBuffer(uint8_t* samples, int byteCount)
{
    if (m_file && samples && byteCount > 0)
        Attempt([&] { m_file->AddAudio({samples, size_t(byteCount)}); });
}

bool KeyframeCaptureReceiver::IsFrameNeeded()
{
    const auto isLoadingMeshes = [](const VoxelProject* volume) {
        return volume->GetMeshSetPtr() && !volume->GetMeshSetPtr()->GetMeshes().empty();
    };
    // While this is false, the manager neither moves the playback on nor renders, so meshes delay
    // the film without leaving a gap in it.
    return m_file && !(m_core && std::ranges::any_of(GetOpenVolumes(*m_core->GetProjectHost()), isLoadingMeshes));
}

// The comparison is strict, so the frame at the end time is included: at 30 frames per second and
// 2 seconds, 61 frames are taken.
bool KeyframeCaptureReceiver::IsDone(float) { return !m_file || float(m_frameCount) > float(m_frameRate) * m_endTime; }

void KeyframeCaptureReceiver::Attempt(const std::function<void()>& step)
{
    try
    {
        step();
    }
    catch (const std::runtime_error& error)
    {
        // Destroying the file also tries to finish what was written so far, and later pushes skip
        // the null pointer.
        m_file.reset();
        Print(LogError, "%s", error.what());
    }
}

void StartKeyFrameFilm(Core& core, const std::string& path, int endTimeMilliseconds)
{
    KeyFrameManager& keyFrames = *core.GetKeyFrameManager();
    keyFrames.SetPlayKeyFrameSequence(false);
    core.GetCaptureManager()->SetReciever(
        std::make_shared<KeyframeCaptureReceiver>(path, FilmSize(), endTimeMilliseconds, &core));
    keyFrames.SetShouldStartCapture(true);
}

void StartNumberedKeyFrameFilm(Core& core, const std::string& name)
{
    const fs::path base = ZR::FileSystem::GetAbsolutePath(name, ZR::Location::UserVideos);
    fs::path file = ZR::FirstFreeNumberedPath(base, ".mp4");
    // The receiver appends the extension itself.
    file.replace_extension();
    StartKeyFrameFilm(core, file.string(), k_unlimitedFilmMilliseconds);
}
