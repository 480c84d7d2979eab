/*
 * Turns mono 16-bit samples into an MP3 file with FFmpeg. The public class forwards to a `Writer`,
 * which keeps FFmpeg's types out of the header. Constructing the writer opens container, encoder
 * and file, in that order, and writes the header. After that samples are cut into frames, each
 * frame is sent to the encoder, and `Drain` moves the finished packets into the container.
 * `Finish` flushes the encoder before it writes the trailer, and the destructor does the same for
 * a file still open.
 */
#include "audio/mp3file.h"

#include "audio/audiodiagnostics.h"
#include "audio/voice.h"
#include "media/avowned.h"
#include "zrframework/zrlog.h"

// FFmpeg is a C library, and its headers leave the linkage to C++ callers; without this block the
// linker would look for mangled names.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <boost/filesystem/operations.hpp>

#include <stdexcept>

namespace
{
constexpr int64_t k_requestedBitRate = 192'000;

// A codec without a list states no restriction, so it passes. A list ends with a rate of 0, which
// stops the loop.
bool SupportsSampleRate(const AVCodec& codec, int rate)
{
    if (!codec.supported_samplerates)
        return true;
    for (const int* supported = codec.supported_samplerates; *supported; ++supported)
        if (*supported == rate)
            return true;
    return false;
}
} // namespace

class Mp3File::Writer
{
public:
    explicit Writer(const std::string& path)
    {
        RouteAudioDiagnostics();
        AVFormatContext* container = nullptr;
        // With no format or format name given, FFmpeg picks the container from the extension of
        // `path`; when none fits, `container` stays null and the check below throws.
        avformat_alloc_output_context2(&container, nullptr, nullptr, path.c_str());
        m_container.reset(container);
        RequireAv(container, "Could not find suitable output format");
        RequireAv(m_packet && m_frame, "Memory error");

        OpenEncoder();
        av_dump_format(container, 0, "", 1);
        // The prefix keeps a colon in the name from being read as a protocol.
        RequireAv(avio_open(&container->pb, ("file:" + path).c_str(), AVIO_FLAG_WRITE) >= 0, "Cannot open file");
        container->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
        if (avformat_write_header(container, nullptr) < 0)
        {
            m_container.reset();
            // The `error_code` form of `remove` does not throw, so a failed removal cannot take
            // the place of the error thrown below.
            boost::system::error_code error;
            boost::filesystem::remove(path, error);
            throw std::runtime_error("Cannot open file");
        }
    }

    // With a frame size of 576, 1,354 samples go out as 576, 576 and 202. FFmpeg takes a short
    // frame from a fixed-size encoder only as the last of the stream, so a call whose length is
    // not a multiple of the frame size has to be the final one.
    void Encode(std::span<const int16_t> samples)
    {
        const size_t frameSize = size_t(m_encoder->frame_size);
        for (size_t start = 0; start < samples.size(); start += frameSize)
            EncodeChunk(samples.subspan(start, std::min(frameSize, samples.size() - start)));
    }

    void Finish()
    {
        Drain(nullptr);
        RequireAv(av_write_trailer(m_container.get()) >= 0 && avio_closep(&m_container->pb) >= 0,
                  "Error writing audio frame");
        // Set only after flush, trailer and close have succeeded; the destructor reads it to avoid
        // writing a second trailer.
        m_isFinished = true;
    }

    bool IsFinished() const { return m_isFinished; }
    int GetFrameSize() const { return m_encoder->frame_size; }

private:
    void OpenEncoder()
    {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP3);
        RequireAv(codec && SupportsSampleRate(*codec, Voice::k_sampleRate), "Audio codec not found");
        m_stream = avformat_new_stream(m_container.get(), nullptr);
        m_encoder.reset(avcodec_alloc_context3(codec));
        RequireAv(m_stream && m_encoder, "Could not alloc audio stream");
        m_stream->id = m_stream->index;

        AVCodecContext& encoder = *m_encoder;
        encoder.sample_fmt = AV_SAMPLE_FMT_S16;
        encoder.sample_rate = Voice::k_sampleRate;
        av_channel_layout_default(&encoder.ch_layout, 1);
        encoder.bit_rate = k_requestedBitRate;
        // One tick per sample, so that no two packets share a time stamp.
        encoder.time_base = {1, Voice::k_sampleRate};
        // Such containers keep the codec's header data themselves instead of in the packets. The
        // encoder reads the flag while opening, so it must be set before `avcodec_open2`.
        if (m_container->oformat->flags & AVFMT_GLOBALHEADER)
            encoder.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        RequireAv(avcodec_open2(&encoder, codec, nullptr) == 0 &&
                      avcodec_parameters_from_context(m_stream->codecpar, &encoder) >= 0,
                  "Could not open audio codec");
        m_stream->time_base = encoder.time_base;

        m_frame->format = encoder.sample_fmt;
        m_frame->sample_rate = encoder.sample_rate;
        av_channel_layout_default(&m_frame->ch_layout, 1);
    }

    void EncodeChunk(std::span<const int16_t> chunk)
    {
        AVFrame& frame = *m_frame;
        // Unreferencing gives each chunk a new buffer, since the encoder may still hold the last
        // one. It also clears the fields, which is why they are set again here.
        av_frame_unref(&frame);
        frame.format = m_encoder->sample_fmt;
        frame.sample_rate = m_encoder->sample_rate;
        av_channel_layout_default(&frame.ch_layout, 1);
        frame.nb_samples = int(chunk.size());
        RequireAv(av_frame_get_buffer(&frame, 0) >= 0, "Error filling audio frame");
        std::copy(chunk.begin(), chunk.end(), reinterpret_cast<int16_t*>(frame.data[0]));
        // The time stamp is the number of samples sent before this chunk: chunks of 576 get 0,
        // 576, 1,152.
        frame.pts = m_samplesWritten;
        m_samplesWritten += frame.nb_samples;
        Drain(&frame);
    }

    /// Sends `frame`, or the end of the stream when null, and writes every packet that comes out.
    void Drain(const AVFrame* frame)
    {
        RequireAv(avcodec_send_frame(m_encoder.get(), frame) >= 0, "Error encoding audio frame");
        int result;
        // One frame may yield no packet or several. `EAGAIN` means the encoder wants more input
        // and `EOF` that it is fully flushed; any other code is a failure.
        while ((result = avcodec_receive_packet(m_encoder.get(), m_packet.get())) >= 0)
        {
            // Writing the header may have changed the stream's time base, so the packets are
            // converted from the encoder's.
            av_packet_rescale_ts(m_packet.get(), m_encoder->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            RequireAv(av_interleaved_write_frame(m_container.get(), m_packet.get()) >= 0, "Error writing audio frame");
        }
        RequireAv(result == AVERROR(EAGAIN) || result == AVERROR_EOF, "Error encoding audio frame");
    }

    // Members are destroyed in reverse order, so the container goes last. It owns the stream,
    // which is why `m_stream` is a plain pointer.
    AvOwned<AVFormatContext> m_container;
    AvOwned<AVCodecContext> m_encoder;
    AvOwned<AVFrame> m_frame{av_frame_alloc()};
    AvOwned<AVPacket> m_packet{av_packet_alloc()};
    AVStream* m_stream = nullptr;
    int64_t m_samplesWritten = 0;
    bool m_isFinished = false;
};

Mp3File::Mp3File(const std::string& path) : m_writer(std::make_unique<Writer>(path)) {}

Mp3File::~Mp3File()
{
    if (m_writer->IsFinished())
        return;
    // An exception leaving a destructor would end the program, so the failure stops here.
    try
    {
        m_writer->Finish();
    }
    catch (const std::runtime_error& error)
    {
        QZERROR("%s", error.what());
    }
}

void Mp3File::Encode(std::span<const int16_t> samples) { m_writer->Encode(samples); }

void Mp3File::Finish() { m_writer->Finish(); }

int Mp3File::GetFrameSize() const { return m_writer->GetFrameSize(); }
