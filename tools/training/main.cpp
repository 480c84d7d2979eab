// Writes a tutorial of the Help menu: a presentation of one narration whose recording is the narrator's voice alone,
// with a thumbnail. The build speaks the voice and draws the thumbnail; this lays them out as a recording would.

#include "datalibraries/formats/presentationfile.h"
#include "datalibraries/formats/preview.h"
#include "datalibraries/storage/libraryfiles.h"
#include "foundation/records/audiobuffer.h"
#include "foundation/voxels/imagefiles/imagecodecs.h"
#include "narration/stream/narrationstream.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace
{
constexpr double k_sampleRate = 12000;

/// Mono signed 16-bit samples, little-endian.
std::vector<int16_t> ReadVoice(const fs::path& file)
{
    const std::optional<std::string> bytes = ZR::ReadWholeFile(file);
    if (!bytes || bytes->empty() || bytes->size() % sizeof(int16_t) != 0)
        throw std::runtime_error("The voice " + file.string() + " is not a whole number of 16-bit samples");
    std::vector<int16_t> samples(bytes->size() / sizeof(int16_t));
    std::memcpy(samples.data(), bytes->data(), bytes->size());
    return samples;
}

Raster ReadThumbnail(const fs::path& file)
{
    const std::optional<std::string> bytes = ZR::ReadWholeFile(file);
    if (!bytes)
        throw std::runtime_error("The thumbnail " + file.string() + " cannot be read");
    return DecodePNG({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
}

/// The voice cut into the buffers that the microphone delivers, each a record at its time; the last is filled with
/// silence.
ZR::FileHandle RecordVoice(const std::vector<int16_t>& voice)
{
    constexpr size_t k_buffer = Records::AudioBuffer::k_sampleCount;
    ZR::FileHandle stream = ZR::FileHandle::CreateInMemory();
    std::vector<int16_t> buffer(k_buffer);
    for (size_t start = 0; start < voice.size(); start += k_buffer)
    {
        const size_t taken = std::min(k_buffer, voice.size() - start);
        std::fill(std::copy_n(voice.begin() + ptrdiff_t(start), taken, buffer.begin()), buffer.end(), int16_t(0));
        Narration::AppendVoiceRecord(stream, double(start) / k_sampleRate, buffer);
    }
    return stream;
}

void WriteTutorial(const fs::path& target, const std::string& title, const fs::path& voiceFile,
                   const fs::path& thumbnailFile)
{
    const std::vector<int16_t> voice = ReadVoice(voiceFile);
    const Raster thumbnail = ReadThumbnail(thumbnailFile);

    PresentationFile::Narration narration;
    narration.narrationName = title;
    narration.narrationDurationSeconds = int32_t(std::ceil(double(voice.size()) / k_sampleRate));
    narration.narrationRecording = RecordVoice(voice);
    narration.narrationThumbnail = EncodePreview(thumbnail);

    // No creation date, so that the same voice always gives the same archive.
    PresentationFile presentation;
    presentation.header = {PresentationFile::k_currentVersion, 0, title, "Tevoran", "", "A tutorial of the Help menu"};
    presentation.preview = EncodePreview(thumbnail);
    presentation.narrations = {narration};
    presentation.presentationOrder = {PresentationFile::NARRATION};
    LibraryFiles::WriteRecord(target, presentation);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fputs("usage: tevoran-training OUT.qzp TITLE VOICE.pcm THUMBNAIL.png\n"
                   "  VOICE.pcm: mono signed 16-bit little-endian samples at 12000 Hz\n",
                   stderr);
        return 2;
    }
    LoggingFunc = [](const char* format, va_list arguments) { std::vfprintf(stderr, format, arguments); };
    try
    {
        WriteTutorial(argv[1], argv[2], argv[3], argv[4]);
        return 0;
    }
    catch (const std::exception& error)
    {
        Print(LogError, "%s", error.what());
        return 1;
    }
}
