#pragma once

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>
#include <stdexcept>

/// Frees what the encoders allocate, each object with its own call. An output container's file is closed with it.
struct AvRelease
{
    void operator()(AVCodecContext* encoder) const { avcodec_free_context(&encoder); }
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
    void operator()(AVFormatContext* container) const
    {
        avio_closep(&container->pb);
        avformat_free_context(container);
    }
};

template <class T, class Release = AvRelease>
using AvOwned = std::unique_ptr<T, Release>;

/// Throws `failure` if a step of writing a file did not succeed.
inline void RequireAv(bool succeeded, const char* failure)
{
    if (!succeeded)
        throw std::runtime_error(failure);
}
