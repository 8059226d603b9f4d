/*
 * Turns an event into one line of JSON, sends it to the system log and, when a folder is given,
 * appends it to the producer's file there. A single process-wide lock covers the whole of that, so
 * lines do not interleave and their times follow the order of writing. Failures along the way end
 * as a log entry holding an error number. The remaining functions prepare field values for such
 * records: they reduce errors and stop reasons to a fixed vocabulary and clean text.
 */
#include "Mirvak/capture/CaptureLifecycleJournal.h"

#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/DomainError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <optional>
#include <system_error>

namespace mirvak {

namespace {

std::mutex& journalLock() {
    static std::mutex lock;
    return lock;
}

const SystemLog& journalLog() {
    // Never destroyed: threads that outlive main (a helper's watcher, a
    // worker's supervisor) may still log while the process exits.
    static const SystemLog* const log = new SystemLog("CaptureLifecycle");
    return *log;
}

// Appends `line` to the file; returns 0 or the errno of the failure.
int append(const std::filesystem::path& file, std::string_view line) {
    // Only a regular file, never through a symbolic link and never blocking
    // on a FIFO: the journal lives in the meeting folder, and an entry
    // planted there must neither redirect nor stall our writes.
    std::optional<FileDescriptor> journal;
    try {
        journal = openRegularFile(AT_FDCWD, file, O_WRONLY | O_CREAT | O_APPEND, file.string(), {}, 0600);
        if (!journal) {
            struct stat status {};
            // An empty result carries no errno, so one is chosen: ELOOP when the path is a
            // symbolic link, EINVAL for anything else that is not a regular file.
            return ::lstat(file.c_str(), &status) == 0 && S_ISLNK(status.st_mode) ? ELOOP : EINVAL;
        }
        writeAllToDescriptor(journal->get(), line, file.string(), {});
    } catch (const PosixError& error) {
        return error.code();
    }
    // A failure here is reported although the line may already be in the file; it means only that
    // storage has not confirmed it.
    if (::fsync(journal->get()) != 0) {
        return errno;
    }
    return 0;
}

} // namespace

std::string_view toString(CaptureLifecycleProducer producer) {
    switch (producer) {
    case CaptureLifecycleProducer::recorder:
        return "recorder";
    case CaptureLifecycleProducer::workerRuntime:
        return "worker-runtime";
    }
    // Reached only by a value outside the enumeration.
    return "worker-runtime";
}

void recordCaptureLifecycle(std::string_view kind, CaptureLifecycleProducer producer,
                            const std::map<std::string, std::string>& fields,
                            const std::optional<std::filesystem::path>& directory) {
    // Taken before the clocks are read. Otherwise a thread could stamp its record, wait, and write
    // it after a later one.
    std::lock_guard guard(journalLock());
    std::string line;
    try {
        // Texts that are not valid UTF-8 (a device name, a path) would make
        // the record unwritable; they are kept with replacement characters.
        nlohmann::json fieldObject = nlohmann::json::object();
        for (const auto& [key, value] : fields) {
            // Two keys that differ only in invalid bytes can become the same text; the later one
            // then replaces the earlier.
            fieldObject[text::sanitizedUtf8(key)] = text::sanitizedUtf8(value);
        }
        nlohmann::json record = {
            {"fields", std::move(fieldObject)},
            {"kind", text::sanitizedUtf8(kind)},
            {"processIdentifier", static_cast<std::int64_t>(::getpid())},
            {"producer", std::string(toString(producer))},
            {"schemaVersion", 1},
            {"uptime", hostUptime()},
            {"utc", Date::now().iso8601()},
        };
        line = json::compact(record, json::SlashStyle::escaped);
    } catch (const std::exception&) {
        // No line exists at this point, so the event reaches neither the log nor the file and only
        // this notice remains.
        journalLog().error("Lifecycle journal write failed: code=" + std::to_string(EINVAL));
        return;
    }
    journalLog().info(line);
    // Added after logging, so the log entry has no trailing newline, and passed to the file
    // together with the record.
    line.push_back('\n');
    if (!directory) {
        return;
    }
    // For the recorder this is "recorder-events.jsonl".
    std::filesystem::path file = *directory / (std::string(toString(producer)) + "-events.jsonl");
    if (int failure = append(file, line); failure != 0) {
        journalLog().error("Lifecycle journal write failed: code=" + std::to_string(failure));
    }
}

// Tries the error types in turn and takes the first that matches. A PosixError with code 2 gives
// "NSPOSIXErrorDomain" and "2"; a plain std::runtime_error matches none and gives "other" and "0".
std::map<std::string, std::string> lifecycleErrorFields(const std::exception& error) {
    static constexpr std::array<std::string_view, 6> platformDomains{
        "NSCocoaErrorDomain",    "NSPOSIXErrorDomain", "NSOSStatusErrorDomain", "com.apple.ScreenCaptureKit.SCStreamErrorDomain",
        "SCStreamErrorDomain", "AVFoundationErrorDomain",
    };
    std::string domain = "other";
    long long code = 0;
    if (const auto* posix = dynamic_cast<const PosixError*>(&error)) {
        domain = "NSPOSIXErrorDomain";
        code = posix->code();
    } else if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        // Both standard categories count as POSIX. An error of another category keeps the domain
        // "other" but still reports its number.
        if (system->code().category() == std::generic_category() || system->code().category() == std::system_category()) {
            domain = "NSPOSIXErrorDomain";
        }
        code = system->code().value();
    } else if (const auto* domainError = dynamic_cast<const DomainError*>(&error)) {
        // A domain outside the list is journalled as "other" with its code kept, so the same
        // number under "other" can stand for different errors.
        for (std::string_view known : platformDomains) {
            if (domainError->domain() == known) {
                domain = known;
            }
        }
        code = domainError->code();
    }
    return {{"errorDomain", domain}, {"errorCode", std::to_string(code)}};
}

std::string lifecycleStopCause(std::string_view reason) {
    // The views refer to string literals, which live as long as the program, so the static map may
    // hold them.
    static const std::map<std::string_view, std::string_view> causes{
        {"user", "user"},
        {"application_quit", "application_quit"},
        {"setup_test_complete", "setup_test_complete"},
        {"New meeting in the same window or tab", "detection_meeting_replaced"},
        {"Explicit leave", "detection_explicit_leave"},
        {"Stopped by user; this occurrence is suppressed", "detection_user_stop"},
        {"Meeting signals lost after grace interval", "detection_signals_lost_after_grace"},
        {"detection_pause_manual", "detection_pause_manual"},
        {"detection_pause_hiddenWindow", "detection_pause_hidden_window"},
        {"detection_pause_retarget", "detection_pause_retarget"},
    };
    // The whole text must match, including case: "user" is found, "User" becomes "other".
    // Rewording a reason where it is given therefore needs the same change in this table.
    auto found = causes.find(reason);
    return std::string(found != causes.end() ? found->second : "other");
}

std::string utf8Text(std::string_view bytes) {
    return text::sanitizedUtf8(bytes);
}

} // namespace mirvak
