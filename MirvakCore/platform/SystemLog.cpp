/*
 * Builds each log line completely in memory, then hands it to the descriptor under one
 * process-wide lock. Every write checks the descriptor against the journal again, which decides
 * between a priority prefix and a UTC time stamp; level, subsystem, category and escaped message
 * follow either way.
 */
#include "MirvakCore/platform/SystemLog.h"

#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/Error.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace mirvak {
namespace {

// Whether `fd` is the stream journald gave this process (systemd sets
// JOURNAL_STREAM to "<device>:<inode>" of that stream).
bool isJournalStream(int fd) {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (stream == nullptr) {
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return false;
    }
    // Device 9 and inode 4711 give "9:4711", which must equal the variable exactly.
    return fmt::format("{}:{}", static_cast<unsigned long long>(status.st_dev),
                       static_cast<unsigned long long>(status.st_ino)) == stream;
}

// Syslog severities, where a lower number is more urgent.
int syslogPriority(SystemLog::Level level) {
    switch (level) {
    case SystemLog::Level::debug:
        return 7;
    case SystemLog::Level::info:
        return 6;
    case SystemLog::Level::error:
        return 3;
    }
    return 6;
}

void appendEscaped(std::string& line, std::string_view message) {
    // Trailing breaks are dropped, not escaped, since write ends the line itself: "done\r\n"
    // becomes "done".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.remove_suffix(1);
    }
    for (char c : message) {
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else {
            line.push_back(c);
        }
    }
}

// Lines of one process never interleave, whatever their length; single
// write calls keep lines of different processes apart as far as the
// kernel allows.
std::mutex& writeLock() {
    // Created on first use, so loggers running during static initialization find it ready.
    static std::mutex lock;
    return lock;
}

} // namespace

std::string_view toString(SystemLog::Level level) {
    switch (level) {
    case SystemLog::Level::debug:
        return "debug";
    case SystemLog::Level::info:
        return "info";
    case SystemLog::Level::error:
        return "error";
    }
    return "info";
}

SystemLog::SystemLog(std::string category) : SystemLog(std::move(category), STDERR_FILENO) {}

SystemLog::SystemLog(std::string category, int fd) : category_(std::move(category)), fd_(fd) {}

void SystemLog::write(Level level, std::string_view message) const {
    std::string line;
    // The fixed parts take at most 56 bytes (stamp 25, level 6, subsystem 21, punctuation and
    // newline 4).
    line.reserve(message.size() + category_.size() + 64);
    if (isJournalStream(fd_)) {
        line += fmt::format("<{}>", syslogPriority(level));
    } else {
        const auto now = std::chrono::system_clock::now();
        // Whole seconds are split off so the remainder gives the milliseconds: 12.345 s becomes 12
        // and 345.
        const auto seconds = std::chrono::time_point_cast<std::chrono::seconds>(now);
        const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now - seconds).count();
        line += fmt::format("{:%FT%T}.{:03}Z ", fmt::gmtime(std::chrono::system_clock::to_time_t(seconds)),
                            milliseconds);
    }
    line += fmt::format("{} {}[{}] ", toString(level), subsystem, category_);
    appendEscaped(line, message);
    line.push_back('\n');

    // Taken only after formatting, so threads wait for each other just during output.
    std::lock_guard lock(writeLock());
    try {
        writeAllToDescriptor(fd_, line, {}, {});
    } catch (const PosixError&) {
        // Nowhere left to report a failing log.
    }
}

} // namespace mirvak
