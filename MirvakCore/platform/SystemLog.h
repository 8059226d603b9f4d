#pragma once

#include <string>
#include <string_view>

namespace mirvak {

// The system log: one line per message on standard error, which journald
// records for desktop sessions and services, and which worker processes
// send to their log files. Each line names the level, the subsystem
// "local.mirvak.recorder" and the logger's category:
//
//     2024-05-01T09:30:12.345Z info local.mirvak.recorder[CaptureLifecycle] message
//
// When standard error is the journal's stream (JOURNAL_STREAM matches it),
// the time stamp is left to journald and a "<N>" priority prefix tells it
// the level. Line breaks inside a message are written as "\n" so that a
// message always stays one line. Safe to use from any thread.
class SystemLog {
public:
    static constexpr std::string_view subsystem = "local.mirvak.recorder";

    enum class Level { debug, info, error };

    explicit SystemLog(std::string category);
    // Writes to `fd` instead of standard error (tests).
    SystemLog(std::string category, int fd);

    const std::string& category() const { return category_; }

    void debug(std::string_view message) const { write(Level::debug, message); }
    void info(std::string_view message) const { write(Level::info, message); }
    void error(std::string_view message) const { write(Level::error, message); }

    void write(Level level, std::string_view message) const;

private:
    std::string category_;
    int fd_;
};

std::string_view toString(SystemLog::Level level);

} // namespace mirvak
