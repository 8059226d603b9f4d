// A capture worker that records nothing and does what a test tells it, for
// the recorder's supervision tests: the recorder starts it exactly like the
// real worker (`fake-capture-worker --capture-worker <request>`).
//
// Its behaviour comes from the environment variable MIRVAK_FAKE_WORKER, a
// comma-separated list of these words:
//   started           write a "started" message at once
//   transcript=TEXT   then a live transcript row of the microphone, 1 s
//                     to 4 s, saying TEXT (no commas), as the live
//                     speech helper's rows reach the recorder
//   segment           commit a 2-second segment of the microphone at once
//                     (its file and the manifest's entry)
//   file=NAME         leave a file NAME in the meeting folder at once, as
//                     a segment being written leaves one
//   error=TEXT        write an "error" message with TEXT at once
//   exit=N            then exit with status N at once, touching nothing
//   flood             then write 1,048,577 bytes without a line feed
//   ignore-commands   read commands but never act on them
//   ignore-term       ignore SIGTERM
//   final=STATE       the manifest state a "stop" leaves (default
//                     finalized; "pause" always leaves paused)
//   status=N          the exit status after a command (default 0)
//   pause-state=STATE the manifest state a "pause" leaves (default paused)
// Every run appends "fake worker <pid>" to standard error (the worker log),
// and "command <line>" for every line it reads.
// On "pause" or "stop" it writes the manifest state, a "stopped" message and
// exits; at the end of input it leaves the manifest incomplete.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/capture/CaptureRequest.h"
#include "MirvakCore/archive/library/capture/WorkerMessage.h"
#include "MirvakCore/platform/Json.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

using namespace mirvak;

std::map<std::string, std::string> behaviour() {
    std::map<std::string, std::string> words;
    const char* text = std::getenv("MIRVAK_FAKE_WORKER");
    std::istringstream list(text ? text : "");
    std::string word;
    while (std::getline(list, word, ',')) {
        const auto equals = word.find('=');
        if (equals == std::string::npos) {
            words[word] = "";
        } else {
            words[word.substr(0, equals)] = word.substr(equals + 1);
        }
    }
    return words;
}

void send(const WorkerMessage& message) {
    const std::string line = message.line();
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line.data(), line.size());
}

void finish(const std::filesystem::path& folder, SessionState state, int status) {
    Meeting meeting = Archive::read(folder);
    meeting.state = state;
    Archive::save(meeting, folder);
    send(WorkerMessage("stopped"));
    std::_Exit(status);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "--capture-worker") {
        std::fprintf(stderr, "usage: fake-capture-worker --capture-worker <request>\n");
        return 64;
    }
    std::fprintf(stderr, "fake worker %d\n", static_cast<int>(::getpid()));
    const auto words = behaviour();
    if (words.contains("ignore-term")) {
        ::signal(SIGTERM, SIG_IGN);
    }
    CaptureRequest request;
    try {
        std::ifstream file(argv[2]);
        std::stringstream contents;
        contents << file.rdbuf();
        request = CaptureRequest::fromJSON(json::parse(contents.str()));
    } catch (const std::exception& error) {
        send(WorkerMessage("error", std::string(error.what())));
        return 1;
    }
    if (words.contains("started")) {
        send(WorkerMessage("started"));
    }
    if (const auto said = words.find("transcript"); said != words.end()) {
        WorkerMessage row("liveTranscript");
        row.liveTranscript = LiveTranscriptUpdate{"row-1", "microphone", 1, 4, said->second};
        send(row);
    }
    if (words.contains("segment")) {
        const std::string name = "microphone-1.mov";
        std::ofstream(request.directory / name, std::ios::binary) << std::string(1000, 'm');
        Meeting meeting = Archive::read(request.directory);
        meeting.segments.push_back(
            Segment{"S1", "microphone", name, 0, 2, 1000, Archive::hash(request.directory / name)});
        Archive::save(meeting, request.directory);
    }
    if (auto file = words.find("file"); file != words.end()) {
        std::ofstream(request.directory / file->second, std::ios::binary) << "partial";
    }
    if (auto error = words.find("error"); error != words.end()) {
        send(WorkerMessage("error", error->second));
    }
    if (auto exit = words.find("exit"); exit != words.end()) {
        std::_Exit(std::stoi(exit->second));
    }
    if (words.contains("flood")) {
        const std::string bytes(1'048'577, 'x');
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t written = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
            if (written <= 0) {
                return 1;
            }
            done += static_cast<std::size_t>(written);
        }
    }
    const int status = words.contains("status") ? std::stoi(words.at("status")) : 0;
    SessionState stopState = SessionState::finalized;
    if (auto final = words.find("final"); final != words.end()) {
        stopState = final->second == "incomplete" ? SessionState::incomplete
                    : final->second == "paused"   ? SessionState::paused
                    : final->second == "recording" ? SessionState::recording
                                                   : SessionState::finalized;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        std::fprintf(stderr, "command %s\n", line.c_str());
        if (words.contains("ignore-commands")) {
            continue;
        }
        if (line == "pause") {
            const auto pauseState = words.find("pause-state");
            finish(request.directory,
                   pauseState != words.end() && pauseState->second == "recording" ? SessionState::recording
                                                                                 : SessionState::paused,
                   status);
        }
        if (line == "stop") {
            finish(request.directory, stopState, status);
        }
    }
    if (!words.contains("ignore-commands")) {
        finish(request.directory, SessionState::incomplete, status);
    }
    // Input ended but commands are ignored: linger until killed.
    for (;;) {
        ::pause();
    }
}
