/*
 * Small stateless helpers for number text, the temporary folder and thread names, plus one log
 * shared by the whole process.
 */
#include "Mirvak/capture/CaptureEngineSupport.h"

#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/SystemLog.h"

#include <fmt/format.h>

#include <pthread.h>

#include <cmath>
#include <cstdlib>

namespace mirvak {

std::string shortestDecimal(double value) {
    std::string text = fmt::format("{}", value);
    // 5 prints as "5" and becomes "5.0"; 12.5 and 1e+20 stay as they are, and infinity and NaN get
    // no suffix.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::filesystem::path temporaryFolder() {
    if (const char* variable = std::getenv("TMPDIR"); variable != nullptr && *variable != '\0') {
        // The error_code overload reports a failed lookup as false instead of throwing.
        std::error_code error;
        if (std::filesystem::is_directory(variable, error)) {
            return variable;
        }
    }
    return "/tmp";
}

void nameQueue(SerialExecutor& queue, const char* label) {
    // Runs as a job because it must name the queue's own thread. Linux refuses longer names
    // instead of shortening them.
    queue.submit([name = std::string(label).substr(0, 15)] { ::pthread_setname_np(::pthread_self(), name.c_str()); });
}

SystemLog& captureLog() {
    // Never destroyed: threads that outlive main (a helper's watcher, a
    // worker's supervisor) may still log while the process exits.
    static SystemLog* const log = new SystemLog("Capture");
    return *log;
}

} // namespace mirvak
