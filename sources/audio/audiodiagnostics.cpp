#include "audio/audiodiagnostics.h"

#include "zrframework/zrlog.h"

#include <alsa/asoundlib.h>
extern "C"
{
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
/// The sound library's own log level that keeps it silent; its log would go to the standard error.
constexpr const char* k_silentOpenAlLogLevel = "0";

void LogAlsaError(const char* file, int line, const char* function, int error, const char* format, ...)
{
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    if (error)
        Print(LogInfo, "ALSA %s:%d (%s): %s: %s", file, line, function, message, snd_strerror(error));
    else
        Print(LogInfo, "ALSA %s:%d (%s): %s", file, line, function, message);
}

/// FFmpeg writes its lines in pieces; each piece is logged as it comes, without its line break.
void LogFFmpeg(void* context, int level, const char* format, va_list arguments)
{
    if (level > av_log_get_level())
        return;
    char message[1024];
    std::vsnprintf(message, sizeof(message), format, arguments);
    const size_t length = std::strlen(message);
    if (length && message[length - 1] == '\n')
        message[length - 1] = '\0';
    if (message[0])
        Print(level <= AV_LOG_ERROR ? LogError : LogInfo, "FFmpeg: %s", message);
    (void)context;
}
} // namespace

void RouteAudioDiagnostics()
{
    static std::once_flag routed;
    std::call_once(routed, [] {
        snd_lib_error_set_handler(LogAlsaError);
        setenv("ALSOFT_LOGLEVEL", k_silentOpenAlLogLevel, 0);
        av_log_set_callback(LogFFmpeg);
    });
}
