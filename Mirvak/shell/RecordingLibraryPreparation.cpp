#include "Mirvak/shell/RecordingLibraryPreparation.h"

#include "Mirvak/shell/RecordingLibraryError.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/ArchiveMigration.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/processing/ProcessingArchiveRelocation.h"

#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <limits>

namespace mirvak {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A signed 32-bit decimal with an optional sign, nothing else.
std::optional<std::int64_t> parseProcessID(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            return std::nullopt;
        }
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// The application itself: its first word is the program "Mirvak", by bare
// name or by a path ending in "/Mirvak". A program whose name only starts
// with the product's name (a test program, say) is not it.
bool isApplicationCommand(std::string_view command) {
    std::size_t end = 0;
    while (end < command.size() && !isSpace(command[end])) {
        ++end;
    }
    const std::string_view program = command.substr(0, end);
    const bool named = program == "Mirvak" ||
                       (program.size() > 7 && program.substr(program.size() - 7) == "/Mirvak");
    if (!named) {
        return false;
    }
    // Only the interactive application owns the library. The headless
    // roles other than the workers (which the caller counts on their own)
    // neither write into it nor outlive a copy on purpose: a stray speech
    // helper, a helper supervisor, a command-line client, the browser's
    // host or the desktop's search provider (started by the desktop on any
    // search, idling for a minute after it) must not keep the library from
    // opening.
    const std::string_view rest = trimmed(command.substr(end));
    std::size_t wordEnd = 0;
    while (wordEnd < rest.size() && !isSpace(rest[wordEnd])) {
        ++wordEnd;
    }
    const std::string_view role = rest.substr(0, wordEnd);
    for (std::string_view headless : {"--native-host", "--speech-helper", "--processing-helper-supervisor",
                                      "--check-screen-permission", "--install-browser-bridge", "--self-test",
                                      "--search-provider", "intent"}) {
        if (role == headless) {
            return false;
        }
    }
    return true;
}

} // namespace

RecordingLibraryPreparation::RecordingLibraryPreparation() : RecordingLibraryPreparation(Options{}) {}

RecordingLibraryPreparation::RecordingLibraryPreparation(Options options)
    : options_(std::move(options)), executor_(std::make_unique<SerialExecutor>()) {
    if (options_.legacyRoot.empty()) {
        options_.legacyRoot = Archive::legacyRoot();
    }
    if (options_.destinationRoot.empty()) {
        options_.destinationRoot = Archive::defaultRoot();
    }
    if (!options_.listProcesses) {
        options_.listProcesses = &RecordingLibraryPreparation::listOwnProcesses;
    }
    if (options_.ownProcessID == 0) {
        options_.ownProcessID = ::getpid();
    }
}

RecordingLibraryPreparation::~RecordingLibraryPreparation() = default;

std::future<std::filesystem::path> RecordingLibraryPreparation::prepare() {
    return executor_->submit([this] { return run(); });
}

std::filesystem::path RecordingLibraryPreparation::run() const {
    // Refused before anything is recorded there rather than when its first
    // recording is queued for transcription and fails for good.
    if (!text::isValidUtf8(options_.destinationRoot.string())) {
        throw RecordingLibraryError(RecordingLibraryError::Kind::locationNotText);
    }
    checkForOtherRecorders();
    // The staged copy is checked again just before it is published: a copy
    // started while this one was copying must not see its library move.
    // The processing state travels with the library: queued jobs name their
    // meeting folders by path, so the staged copy's requests are rewritten
    // to the destination before it is published.
    ArchiveMigration migration(options_.legacyRoot.lexically_normal(), options_.destinationRoot.lexically_normal(),
                               [this](const std::filesystem::path& stagingRoot, const std::filesystem::path& legacyRoot,
                                      const std::filesystem::path& destinationRoot) {
                                   checkForOtherRecorders();
                                   ProcessingArchiveRelocation::prepare(stagingRoot, legacyRoot, destinationRoot);
                               });
    return migration.prepare();
}

void RecordingLibraryPreparation::checkForOtherRecorders() const {
    const std::string output = options_.listProcesses();
    std::size_t start = 0;
    while (start <= output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            end = output.size();
        }
        const std::string_view line(output.data() + start, end - start);
        if (!line.empty() && isOtherRecorder(line, options_.ownProcessID)) {
            // Which process it was is for the log only: the user's text
            // stays the same whatever the copy runs.
            SystemLog("Startup").info("Another recorder runs: " + std::string(line));
            throw RecordingLibraryError(RecordingLibraryError::Kind::otherRecorderRunning);
        }
        start = end + 1;
    }
}

std::string RecordingLibraryPreparation::listOwnProcesses() {
    ChildProcess::Options options;
    options.executable = "/bin/ps";
    options.arguments = {"-U", std::to_string(::getuid()), "-o", "pid=,command="};
    options.standardError = ChildProcess::Stream::null;
    ChildProcess process(std::move(options)); // a launch failure propagates as it is
    std::string output = process.readAll();
    if (!process.wait().succeeded()) {
        throw RecordingLibraryError(RecordingLibraryError::Kind::cannotCheckRecorders);
    }
    return output;
}

bool RecordingLibraryPreparation::isOtherRecorder(std::string_view line, pid_t ownProcessID) {
    std::size_t begin = 0;
    while (begin < line.size() && isSpace(line[begin])) {
        ++begin;
    }
    std::size_t end = begin;
    while (end < line.size() && !isSpace(line[end])) {
        ++end;
    }
    if (end == begin || end >= line.size()) {
        return false;
    }
    const std::string_view pidText = line.substr(begin, end - begin);
    const std::string_view command = line.substr(end + 1);
    const std::optional<std::int64_t> pid = parseProcessID(pidText);
    if (!pid || *pid == ownProcessID) {
        return false;
    }
    if (command.find("/Mirvak --capture-worker ") != std::string_view::npos ||
        command.find("/Mirvak --processing-worker ") != std::string_view::npos) {
        return true;
    }
    return isApplicationCommand(trimmed(command));
}

} // namespace mirvak
