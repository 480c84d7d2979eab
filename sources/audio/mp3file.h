#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

/// A voice memo being written: MP3 of mono 12,000 Hz samples, requested at 192 kb/s (the encoder gives 64 kb/s at
/// that rate). Each step that fails throws `std::runtime_error` with what failed; a file that could not be started is
/// removed again. Not thread-safe.
class Mp3File
{
public:
    explicit Mp3File(const std::string& path);
    /// Finishes the file if `Finish` has not; a failure then is logged.
    ~Mp3File();
    Mp3File(const Mp3File&) = delete;
    Mp3File& operator=(const Mp3File&) = delete;

    /// Encodes the samples in pieces of the encoder's frame size, the last piece shorter.
    void Encode(std::span<const int16_t> samples);
    /// Writes what the encoder still holds and the trailer, and closes the file.
    void Finish();

    /// Samples per MP3 frame.
    int GetFrameSize() const;

private:
    class Writer;
    std::unique_ptr<Writer> m_writer;
};
