#include "Mirvak/capture/CaptureWorker.h"

#include "Mirvak/capture/CaptureEngine.h"
#include "Mirvak/capture/CaptureEngineSupport.h"
#include "Mirvak/capture/CaptureLifecycleJournal.h"
#include "Mirvak/capture/InputLineReader.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/capture/CaptureRequest.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/Text.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#ifndef MIRVAK_VERSION
#define MIRVAK_VERSION "unknown"
#endif

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// Process-wide state of the worker.
struct WorkerState {
    std::mutex mutex;
    std::shared_ptr<CaptureEngine> activeCaptureEngine; // set once, never cleared
    std::optional<fs::path> lifecycleJournalDirectory;

    std::shared_ptr<CaptureEngine> engine() {
        std::lock_guard lock(mutex);
        return activeCaptureEngine;
    }
    std::optional<fs::path> journal() {
        std::lock_guard lock(mutex);
        return lifecycleJournalDirectory;
    }
};

WorkerState& state() {
    static auto* instance = new WorkerState(); // lives until the process exits
    return *instance;
}

// "Mirvak.ipc": every standard-output write, in submission order.
SerialExecutor& workerIPCQueue() {
    static auto* queue = [] {
        auto* created = new SerialExecutor();
        nameQueue(*created, "Mirvak.ipc");
        return created;
    }();
    return *queue;
}

void record(const std::string& kind, std::map<std::string, std::string> fields = {}) {
    recordCaptureLifecycle(kind, CaptureLifecycleProducer::workerRuntime, fields, state().journal());
}

// Waits until every message queued so far has been written.
void drainWorkerMessages() {
    workerIPCQueue().submit([] {}).wait();
}

[[noreturn]] void exitWorker(int status) {
    // Other threads (capture, encoders, the command reader) are still
    // running; leave without running static destructors under them.
    // Nothing is buffered: messages and logs are written straight to
    // their descriptors.
    ::_exit(status);
}

// The message with every text made valid UTF-8. Texts come from outside
// (a request path, a device name, a helper's transcript) and a single bad
// byte would make the whole line unencodable; the parent gets the message
// with U+FFFD in place of the bad bytes instead.
WorkerMessage withValidText(WorkerMessage message) {
    message.kind = text::sanitizedUtf8(message.kind);
    if (message.detail) {
        message.detail = text::sanitizedUtf8(*message.detail);
    }
    if (message.health) {
        for (TrackHealth& health : *message.health) {
            health.id = text::sanitizedUtf8(health.id);
            if (health.error) {
                health.error = text::sanitizedUtf8(*health.error);
            }
        }
    }
    if (message.liveTranscript) {
        message.liveTranscript->id = text::sanitizedUtf8(message.liveTranscript->id);
        message.liveTranscript->sourceID = text::sanitizedUtf8(message.liveTranscript->sourceID);
        message.liveTranscript->text = text::sanitizedUtf8(message.liveTranscript->text);
    }
    return message;
}

void writeWorkerMessage(const WorkerMessage& message) {
    std::string line;
    try {
        line = message.line();
    } catch (const std::exception&) {
        return; // a message that cannot be encoded is dropped
    }
    std::string_view pending = line;
    while (!pending.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, pending.data(), pending.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            const int code = written < 0 ? errno : EIO;
            record("parent_output_pipe_failed", lifecycleErrorFields(PosixError(code, "standard output", "write")));
            if (auto engine = state().engine()) {
                engine->requestStop(SessionState::incomplete);
            }
            return;
        }
        pending.remove_prefix(static_cast<std::size_t>(written));
    }
}

void finishCaptureWorker(const fs::path& directory) {
    std::map<std::string, std::string> fields{
        {"finalManifestState", "unavailable"},
        {"segmentCount", "unavailable"},
        {"warningCount", "unavailable"},
    };
    try {
        const Meeting meeting = Archive::read(directory);
        fields["finalManifestState"] = std::string(toString(meeting.state));
        fields["segmentCount"] = std::to_string(meeting.segments.size());
        fields["warningCount"] = std::to_string(meeting.warnings.size());
    } catch (const std::exception& error) {
        captureLog().error("Cannot read the final manifest: " + describe(error));
    }
    record("worker_finished", fields);
    drainWorkerMessages();
    exitWorker(0);
}

void readWorkerCommands(const std::shared_ptr<CaptureEngine>& engine) {
    // No command is anywhere near this long; a longer line is skipped whole
    // and leaves one record.
    InputLineReader reader(STDIN_FILENO, InputLineReader::defaultLimit, [] {
        record("worker_command_too_long", {{"limitBytes", std::to_string(InputLineReader::defaultLimit)}});
    });
    while (const auto line = reader.next()) {
        std::optional<std::string> kind;
        std::optional<std::string> deviceID;
        try {
            const nlohmann::json command = json::parse(*line);
            json::expectObject(command);
            kind = json::required<std::string>(command, "kind");
            deviceID = json::optional<std::string>(command, "deviceID");
        } catch (const std::exception&) {
            kind.reset();
        }
        if (kind == "microphone") {
            if (engine->options().microphone) {
                std::weak_ptr<CaptureEngine> weak = engine;
                engine->discovery()->submit([weak, deviceID] {
                    if (auto target = weak.lock()) {
                        target->selectMicrophone(deviceID);
                    }
                });
            }
            continue;
        }
        if (*line == "pause" || *line == "stop") {
            record("worker_command_received", {{"command", *line}});
            engine->requestStop(*line == "pause" ? SessionState::paused : SessionState::finalized);
            return;
        }
    }
    record("parent_input_pipe_closed");
    engine->requestStop(SessionState::incomplete);
}

// A start that failed before an engine existed: nothing was recorded, and
// the parent learns why from the one "error" line.
[[noreturn]] void startFailedWithoutEngine(const std::exception& error) {
    record("worker_start_failed", lifecycleErrorFields(error));
    sendWorkerMessage(WorkerMessage("error", describe(error)));
    drainWorkerMessages();
    exitWorker(1);
}

// The engine finalises what it has and ends the process through `done`.
void startFailed(const std::exception& error, CaptureEngine& engine) {
    record("worker_start_failed", lifecycleErrorFields(error));
    sendWorkerMessage(WorkerMessage("error", describe(error)));
    engine.requestStop(SessionState::incomplete);
}

CaptureRequest readRequest(const std::string& requestPath) {
    std::ifstream file(requestPath, std::ios::binary);
    if (!file) {
        throw PosixError(errno != 0 ? errno : ENOENT, requestPath, "Cannot read capture request");
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    if (file.bad()) {
        throw PosixError(EIO, requestPath, "Cannot read capture request");
    }
    return CaptureRequest::fromJSON(json::parse(contents.str()));
}

void startCaptureWorker(const std::string& requestPath, double segmentSeconds) {
    CaptureRequest request;
    try {
        request = readRequest(requestPath);
    } catch (const std::exception& error) {
        startFailedWithoutEngine(error);
    }
    {
        std::lock_guard lock(state().mutex);
        state().lifecycleJournalDirectory = request.directory;
    }
    record("worker_runtime_started",
           {
               {"parentPID", std::to_string(::getppid())},
               {"windowID", request.windowID ? std::to_string(*request.windowID) : "none"},
               {"automaticMicrophones", request.capturesAllMicrophones.value_or(false) ? "true" : "false"},
               {"configuredMicrophoneCount", std::to_string(request.microphoneIDs.size())},
               {"appVersion", MIRVAK_VERSION},
               {"appBuild", "unknown"},
           });

    std::shared_ptr<CaptureEngine> engine;
    try {
        const fs::path directory = request.directory;
        engine = CaptureEngine::make(
            request, sendWorkerMessage, [directory] { finishCaptureWorker(directory); }, CaptureBackends::system(),
            segmentSeconds);
    } catch (const std::exception& error) {
        startFailedWithoutEngine(error);
    }
    {
        std::lock_guard lock(state().mutex);
        state().activeCaptureEngine = engine;
    }
    std::thread([engine] { readWorkerCommands(engine); }).detach();

    try {
        engine->start();
        record("capture_start_completed");
    } catch (const std::exception& error) {
        startFailed(error, *engine);
    }
}

} // namespace

void sendWorkerMessage(const WorkerMessage& message) {
    workerIPCQueue().submit([message = withValidText(message)] { writeWorkerMessage(message); });
}

void runCaptureWorker(const std::string& requestPath) {
    runCaptureWorker(requestPath, CaptureEngine::defaultSegmentSeconds);
}

void runCaptureWorker(const std::string& requestPath, double segmentSeconds) {
    // Writing to a parent that has gone away must fail, not kill us.
    ::signal(SIGPIPE, SIG_IGN);
    startCaptureWorker(requestPath, segmentSeconds);
    // The engine's queues and the command reader keep working; the process
    // ends through one of the exits above.
    for (;;) {
        ::pause();
    }
}

} // namespace mirvak
