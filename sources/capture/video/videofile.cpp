/*
 * Encodes RGB pictures and 16-bit mono sound into an MP4 with H.264 video and AAC audio. Writer
 * sets up both encoders and their streams, then opens the file and writes the header, which needs
 * the streams' parameters. Pictures go from AddFrame to Encode one by one, while AddAudio cuts its
 * bytes into frames of the encoder's size and keeps the rest in m_carry. Encode moves finished
 * packets of either track into the shared container. Finish must come last and only once;
 * VideoFile's destructor calls it.
 */
#include "capture/video/videofile.h"
#include "media/avowned.h"

#include "zrframework/zrlog.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <stdexcept>
#include <vector>

namespace
{
constexpr int k_audioBitRate = 192'000;
constexpr int k_framesPerKeyFrame = 10;

// Adds the scaler to the types that AvRelease frees; without the using line the new overload would
// hide the inherited ones.
struct Release : AvRelease
{
    using AvRelease::operator();
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};

template <class T>
using Owned = AvOwned<T, Release>;

/// An encoder with its stream and the frame that feeds it.
struct Track
{
    Owned<AVCodecContext> encoder;
    Owned<AVFrame> frame;
    // Owned by the container.
    AVStream* stream = nullptr;
    // Counts in the encoder's time base: pictures for video, samples for audio.
    int64_t nextTimeStamp = 0;
    const char* writeFailure = nullptr;
};
} // namespace

class VideoFile::Writer
{
public:
    Writer(const std::string& path, const Format& format)
    {
        av_log_set_level(AV_LOG_ERROR);
        AVFormatContext* container = nullptr;
        avformat_alloc_output_context2(&container, nullptr, "mp4", nullptr);
        m_container.reset(container);
        RequireAv(container, "Could not find suitable output format");
        RequireAv(m_packet && m_video.frame && m_audio.frame, "Memory error");

        OpenVideo(format);
        OpenAudio();
        // The prefix keeps a colon in the name from being read as a protocol.
        RequireAv(avio_open(&container->pb, ("file:" + path).c_str(), AVIO_FLAG_WRITE) >= 0, "Cannot open file");
        RequireAv(avformat_write_header(container, nullptr) >= 0, "Cannot open file");
    }

    void AddFrame(const Raster& raster)
    {
        AVFrame& frame = *m_video.frame;
        const glm::ivec3 size = raster.GetSize();
        // sws_getCachedContext either returns the scaler it is given or frees it and makes
        // another, hence the release before the reset.
        m_scaler.reset(sws_getCachedContext(m_scaler.release(), size.x, size.y, AV_PIX_FMT_RGB24, frame.width,
                                            frame.height, AV_PIX_FMT_YUV420P, SWS_BICUBLIN, nullptr, nullptr, nullptr));
        RequireAv(raster.GetDataType() == Raster::RGB8 && m_scaler && av_frame_make_writable(&frame) >= 0,
                  m_video.writeFailure);

        // Rasters begin with the bottom row, but the encoder expects the top one first. Starting
        // at the last row with a negative stride flips the picture without a copy: of 1080 rows,
        // it reads row 1079 down to row 0.
        const uint8_t* const topRow[4] = {raster.GetScanLinePtr(size.y - 1, 0)};
        const int stride[4] = {-int(raster.GetScanLineSizeAligned())};
        sws_scale(m_scaler.get(), topRow, stride, 0, size.y, frame.data, frame.linesize);
        frame.pts = m_video.nextTimeStamp++;
        Encode(m_video, &frame);
    }

    void AddAudio(std::span<const uint8_t> bytes)
    {
        m_carry.insert(m_carry.end(), bytes.begin(), bytes.end());
        // With 1024 samples a frame this is 2048 bytes: 5000 carried bytes give two frames and
        // leave 904 for the next call.
        const size_t frameBytes = m_audio.encoder->frame_size * sizeof(int16_t);
        size_t used = 0;
        for (; m_carry.size() - used >= frameBytes; used += frameBytes)
            EncodeSamples(std::span(m_carry).subspan(used, frameBytes));
        m_carry.erase(m_carry.begin(), m_carry.begin() + used);
    }

    void Finish()
    {
        // The last audio frame may be short; a lone leftover byte is no sample and is dropped.
        if (m_carry.size() >= sizeof(int16_t))
            EncodeSamples(m_carry);
        // Both encoders are drained before the trailer, which completes the index that players
        // need to read an MP4.
        Encode(m_video, nullptr);
        Encode(m_audio, nullptr);
        RequireAv(av_write_trailer(m_container.get()) >= 0 && avio_closep(&m_container->pb) >= 0, m_video.writeFailure);
    }

private:
    AVCodecContext& CreateEncoder(Track& track, AVCodecID id, const char* noCodec, const char* noStream)
    {
        const AVCodec* codec = avcodec_find_encoder(id);
        RequireAv(codec, noCodec);
        track.stream = avformat_new_stream(m_container.get(), nullptr);
        track.encoder.reset(avcodec_alloc_context3(codec));
        RequireAv(track.stream && track.encoder, noStream);
        track.stream->id = track.stream->index;
        // MP4 keeps the codec parameters in its header, not in the key frames.
        track.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        return *track.encoder;
    }

    static void OpenEncoder(Track& track, const char* failure)
    {
        // The parameters are copied after opening, since the encoder's extra data is ready only
        // then.
        RequireAv(avcodec_open2(track.encoder.get(), nullptr, nullptr) >= 0 &&
                      avcodec_parameters_from_context(track.stream->codecpar, track.encoder.get()) >= 0,
                  failure);
        track.stream->time_base = track.encoder->time_base;
    }

    void OpenVideo(const Format& format)
    {
        AVCodecContext& encoder =
            CreateEncoder(m_video, AV_CODEC_ID_H264, "Video codec not found", "Could not alloc video stream");
        // Chroma is stored for pairs of rows and columns.
        encoder.width = m_video.frame->width = format.size.x & ~1;
        // An odd 1081 becomes 1080; AddFrame scales each picture to this size.
        encoder.height = m_video.frame->height = format.size.y & ~1;
        m_video.frame->format = encoder.pix_fmt = AV_PIX_FMT_YUV420P;
        encoder.bit_rate = format.bitRate;
        encoder.time_base = {1, format.frameRate};
        encoder.gop_size = k_framesPerKeyFrame;
        encoder.max_b_frames = 1;
        av_opt_set(encoder.priv_data, "preset", "fast", 0);
        av_opt_set(encoder.priv_data, "tune", "zerolatency", 0);
        av_opt_set(encoder.priv_data, "qp", "18", 0);
        OpenEncoder(m_video, "Could not open video codec");
        RequireAv(av_frame_get_buffer(m_video.frame.get(), 0) >= 0, "Memory error");
    }

    void OpenAudio()
    {
        AVCodecContext& encoder =
            CreateEncoder(m_audio, AV_CODEC_ID_AAC, "Audio codec not found", "Could not alloc audio stream");
        AVFrame& frame = *m_audio.frame;
        frame.format = encoder.sample_fmt = AV_SAMPLE_FMT_FLTP;
        frame.sample_rate = encoder.sample_rate = k_sampleRate;
        av_channel_layout_default(&encoder.ch_layout, 1);
        av_channel_layout_default(&frame.ch_layout, 1);
        encoder.bit_rate = k_audioBitRate;
        encoder.time_base = {1, k_sampleRate};
        encoder.profile = FF_PROFILE_AAC_LOW;
        OpenEncoder(m_audio, "Could not open audio codec");
        // Known only once the encoder is open. The buffer gets room for a full frame.
        frame.nb_samples = encoder.frame_size;
        RequireAv(av_frame_get_buffer(&frame, 0) >= 0, "Could not allocate audio frame");
    }

    void EncodeSamples(std::span<const uint8_t> bytes)
    {
        AVFrame& frame = *m_audio.frame;
        // The encoder may still hold the previous frame's buffer. This comes before nb_samples can
        // shrink, so that a replacement buffer has full size.
        RequireAv(av_frame_make_writable(&frame) >= 0, "Error filling audio frame");
        frame.nb_samples = int(bytes.size() / sizeof(int16_t));
        auto* samples = reinterpret_cast<float*>(frame.data[0]);
        for (int i = 0; i < frame.nb_samples; ++i)
        {
            int16_t sample;
            std::memcpy(&sample, &bytes[i * sizeof(sample)], sizeof(sample));
            // Maps -32768 to -1 and 16384 to 0.5.
            samples[i] = float(sample) / 32768;
        }
        frame.pts = m_audio.nextTimeStamp;
        m_audio.nextTimeStamp += frame.nb_samples;
        Encode(m_audio, &frame);
    }

    /// Writes whatever packets the encoder has ready after `frame`; null drains it.
    void Encode(Track& track, const AVFrame* frame)
    {
        RequireAv(avcodec_send_frame(track.encoder.get(), frame) >= 0, track.writeFailure);
        int result;
        // One frame may yield no packet or several. EAGAIN means that the encoder wants more
        // input, EOF that it is drained.
        while ((result = avcodec_receive_packet(track.encoder.get(), m_packet.get())) >= 0)
        {
            // Without a duration the container would end the video before its last frame.
            m_packet->duration = std::max<int64_t>(m_packet->duration, 1);
            // Writing the header may change the stream's time base: from 1/30 to 1/15360, time
            // stamp 3 becomes 1536.
            av_packet_rescale_ts(m_packet.get(), track.encoder->time_base, track.stream->time_base);
            m_packet->stream_index = track.stream->index;
            // Takes over the packet's data and leaves m_packet blank for the next round.
            RequireAv(av_interleaved_write_frame(m_container.get(), m_packet.get()) >= 0, track.writeFailure);
        }
        RequireAv(result == AVERROR(EAGAIN) || result == AVERROR_EOF, track.writeFailure);
    }

    Owned<AVFormatContext> m_container;
    Track m_video{.frame{av_frame_alloc(), {}}, .writeFailure = "Error writing video frame"};
    Track m_audio{.frame{av_frame_alloc(), {}}, .writeFailure = "Error writing audio frame"};
    Owned<AVPacket> m_packet{av_packet_alloc()};
    Owned<SwsContext> m_scaler;
    std::vector<uint8_t> m_carry;
};

VideoFile::VideoFile(const std::string& path, const Format& format) : m_writer(std::make_unique<Writer>(path, format))
{
}

VideoFile::~VideoFile()
{
    // A destructor must not let an exception out, so a failure to finish is only reported.
    try
    {
        m_writer->Finish();
    }
    catch (const std::runtime_error& error)
    {
        QZERROR("%s", error.what());
    }
}

void VideoFile::AddFrame(const Raster& frame) { m_writer->AddFrame(frame); }

void VideoFile::AddAudio(std::span<const uint8_t> bytes) { m_writer->AddAudio(bytes); }
