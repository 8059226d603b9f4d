/*
 * Collects FFmpeg's log output into whole lines per thread and writes each to the system log. Once
 * routeToSystemLog has installed it, forward receives the messages.
 */
#include "Mirvak/media/FFmpegLog.h"

#include "MirvakCore/platform/SystemLog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <mutex>

namespace mirvak {

namespace {

const SystemLog& log() {
    static const SystemLog instance("FFmpeg");
    return instance;
}

void forward(void* component, int level, const char* format, va_list arguments) {
    // Lower levels are more severe, and a custom callback has to apply the threshold itself.
    if (level > av_log_get_level()) {
        return;
    }
    // A message may arrive in pieces; its line ends with a line break.
    thread_local std::string pending;
    // Kept between calls so that only the first piece of a line gets the component prefix.
    thread_local int printPrefix = 1;
    char piece[1024];
    av_log_format_line2(component, level, format, arguments, piece, sizeof piece, &printPrefix);
    pending += piece;
    if (pending.empty() || pending.back() != '\n') {
        return;
    }
    const std::string line = FFmpegLog::cleanedLine(std::move(pending));
    // A moved-from string has unspecified content, so it is emptied before the next line.
    pending.clear();
    if (!line.empty()) {
        // The piece that ends the line sets the level for all of it.
        log().write(level <= AV_LOG_ERROR ? SystemLog::Level::error : SystemLog::Level::info, line);
    }
}

} // namespace

std::string FFmpegLog::cleanedLine(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

void FFmpegLog::routeToSystemLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (av_log_get_level() == AV_LOG_INFO) {
            av_log_set_level(AV_LOG_WARNING);
        }
        av_log_set_callback(forward);
    });
}

} // namespace mirvak
