#pragma once

#include "foundation/voxels/raster.h"

#include <memory>
#include <span>
#include <string>

/// Writes an MP4 file of H.264 video and mono AAC audio. Destroying it drains both encoders and finishes the file.
/// A step that fails throws `std::runtime_error`.
class VideoFile
{
public:
    struct Format
    {
        glm::ivec2 size;
        int frameRate;
        int64_t bitRate;
    };

    static constexpr int k_sampleRate = 12000;

    VideoFile(const std::string& path, const Format& format);
    ~VideoFile();

    /// RGB8 with its bottom row first; scaled if it is not of the file's size.
    void AddFrame(const Raster& frame);
    /// Any number of bytes of 16-bit samples; what does not fill an audio frame waits for more.
    void AddAudio(std::span<const uint8_t> bytes);

private:
    class Writer;
    std::unique_ptr<Writer> m_writer;
};
