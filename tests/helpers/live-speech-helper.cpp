// A scripted stand-in for the live speech helper: serves the watch-spool
// protocol of the capture worker's live transcript without recognising
// speech. Started as a Parakeet runtime would be:
//
//   live-speech-helper <script> --model <manifest> --watch <spool folder>
//
// The manifest is a JSON object telling it how to behave:
//   "mode":        "answer" (default) | "silent" (never answers) |
//                  "crash" (exits 3 once started) | "garbage" (answers with
//                  a result whose window does not fit the request)
//   "readyAfter":  seconds before ready.json appears (default 0)
//   "status":      the progress detail written to status.json meanwhile
//   "statusBytes": pad status.json to this many bytes
//   "text":        words of every answer (default "provisional words")
//   "preview":     true to grow one preview window per source, as the real
//                  helper does for chunks that follow each other (up to 12 s
//                  of audio per window)
//
// Each answer's text is the configured words, the request's source and the
// number of audio frames found in the chunk's CAF file, so tests can see
// that real audio went through. Like the real helper it never deletes spool
// files and ends when its parent goes away.
//
// With --batch <spool folder> in place of --watch it serves the batch spool
// of a transcription job instead: ready.json once started, then for each
// request.json {"sequence": n} an output.json with one span holding the
// configured words and the bytes of input.wav, carrying the sequence
// ("batchSequence": "wrong" answers with n + 1, "missing" leaves it out);
// it ends with status 0 once stop.json exists. "mode": "crash" exits 3.

#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Json.h"
#include "tests/helpers/HelperCommandLine.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

using fake::readFile;

// Audio frames in a CAF file: data chunk bytes divided by the bytes per
// packet of its description.
long long cafFrames(const fs::path& path) {
    const std::string bytes = readFile(path);
    auto big = [&](std::size_t at, int count) {
        unsigned long long value = 0;
        for (int index = 0; index < count; ++index) {
            value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(index)]);
        }
        return value;
    };
    if (bytes.size() < 68 || bytes.compare(0, 4, "caff") != 0 || bytes.compare(8, 4, "desc") != 0) {
        return -1;
    }
    const auto bytesPerPacket = big(20 + 8 + 4 + 4, 4);
    const std::size_t dataStart = 8 + 12 + 32 + 12 + 4;
    if (bytesPerPacket == 0 || bytes.size() < dataStart) {
        return -1;
    }
    return static_cast<long long>((bytes.size() - dataStart) / bytesPerPacket);
}

struct Window {
    std::string id;
    double start = 0;
    double end = 0;
};

int serveBatch(const fs::path& spool, const Json& settings) {
    if (settings.value("mode", "answer") == "crash") {
        std::fprintf(stderr, "live-speech-helper: crashing as asked\n");
        return 3;
    }
    const std::string words = settings.value("text", "batch words");
    const std::string sequence = settings.value("batchSequence", "echo");
    mirvak::writeFileAtomically(spool / "ready.json", "{}");
    const pid_t parent = ::getppid();
    std::string answered;
    for (;;) {
        if (::getppid() != parent) {
            return 0;
        }
        if (fs::exists(spool / "stop.json")) {
            return 0;
        }
        const std::string request = readFile(spool / "request.json");
        if (!request.empty() && request != answered && !fs::exists(spool / "output.json")) {
            const Json parsed = Json::parse(request, nullptr, false);
            const long long n = parsed.is_object() ? parsed.value("sequence", -1LL) : -1;
            Json output = Json::object();
            output["result"] = Json{{"language", "en"}};
            const auto bytes = fs::exists(spool / "input.wav") ? fs::file_size(spool / "input.wav") : 0;
            output["transcription"] = Json::array(
                {Json{{"offsets", Json{{"from", 0}, {"to", 500}}}, {"text", words + " " + std::to_string(bytes)}}});
            if (sequence == "echo") {
                output["sequence"] = n;
            } else if (sequence == "wrong") {
                output["sequence"] = n + 1;
            }
            mirvak::writeFileAtomically(spool / "output.json", mirvak::json::compact(output));
            answered = request;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

int main(int argc, char** argv) {
    fs::path model;
    fs::path spool;
    fs::path batch;
    for (int index = 1; index + 1 < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--model") {
            model = argv[index + 1];
        } else if (argument == "--watch") {
            spool = argv[index + 1];
        } else if (argument == "--batch") {
            batch = argv[index + 1];
        }
    }
    if (!batch.empty()) {
        Json settings = Json::parse(readFile(model), nullptr, false);
        return serveBatch(batch, settings.is_object() ? settings : Json::object());
    }
    if (spool.empty() || !spool.is_absolute()) {
        std::fprintf(stderr, "usage: live-speech-helper <script> --model <manifest> --watch <absolute folder>\n");
        return 64;
    }
    Json settings = Json::object();
    if (!model.empty()) {
        settings = Json::parse(readFile(model), nullptr, false);
        if (settings.is_discarded() || !settings.is_object()) {
            settings = Json::object();
        }
    }
    const std::string mode = settings.value("mode", "answer");
    const double readyAfter = settings.value("readyAfter", 0.0);
    const std::string words = settings.value("text", "provisional words");
    const bool preview = settings.value("preview", false);
    std::fprintf(stderr, "live-speech-helper: mode %s, spool %s\n", mode.c_str(), spool.c_str());

    if (mode == "crash") {
        std::fprintf(stderr, "live-speech-helper: crashing as asked\n");
        return 3;
    }
    if (settings.contains("status")) {
        std::string status = mirvak::json::compact(Json{{"detail", settings["status"].get<std::string>()}});
        const auto padding = settings.value("statusBytes", 0);
        if (padding > static_cast<int>(status.size())) {
            status = "{\"detail\":" + Json(settings["status"].get<std::string>()).dump() +
                     std::string(static_cast<std::size_t>(padding) - status.size(), ' ') + "}";
        }
        mirvak::writeFileAtomically(spool / "status.json", status);
    }

    const pid_t parent = ::getppid();
    const auto started = std::chrono::steady_clock::now();
    bool ready = false;
    std::set<std::string> answered;
    std::map<std::string, Window> windows; // per source
    for (;;) {
        if (::getppid() != parent) {
            std::error_code ignored;
            fs::remove_all(spool, ignored);
            return 0;
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!ready && elapsed >= readyAfter) {
            mirvak::writeFileAtomically(spool / "ready.json", "{\"ready\":true}");
            ready = true;
        }
        if (ready && mode != "silent") {
            std::set<std::string> names;
            std::error_code error;
            for (fs::directory_iterator entry(spool, error), end; !error && entry != end; entry.increment(error)) {
                const std::string name = entry->path().filename().string();
                const std::string suffix = ".request.json";
                if (name.size() > suffix.size() && name.ends_with(suffix)) {
                    names.insert(name.substr(0, name.size() - suffix.size()));
                }
            }
            for (const auto& name : names) {
                if (answered.count(name) != 0 || fs::exists(spool / (name + ".result.json"))) {
                    continue;
                }
                const Json request = Json::parse(readFile(spool / (name + ".request.json")), nullptr, false);
                if (request.is_discarded()) {
                    continue;
                }
                const std::string source = request.value("source", "");
                const double start = request.value("start", 0.0);
                const double duration = request.value("duration", 0.0);
                Window& window = windows[source];
                // Like the real helper, a window takes no more chunks once it
                // holds 12 s of audio.
                if (window.id.empty() || std::abs(window.end - start) > 0.05 || window.end - window.start >= 12.0) {
                    window = Window{name, start, start};
                }
                window.end = start + duration;
                const long long frames = cafFrames(spool / (name + ".caf"));

                Json result = Json::object();
                result["result"] = Json{{"language", "und"}};
                const double from = preview ? window.start : start;
                double to = (start + duration - from) * 1000;
                if (mode == "garbage") {
                    to += 5000;
                }
                result["transcription"] = Json::array(
                    {Json{{"offsets", Json{{"from", 0}, {"to", to}}},
                          {"text", words + " " + source + " " + std::to_string(frames)}}});
                if (preview || mode == "garbage") {
                    result["preview"] = Json{
                        {"id", window.id}, {"start", from}, {"end", mode == "garbage" ? window.end + 5 : window.end}};
                }
                mirvak::writeFileAtomically(spool / (name + ".result.json"), mirvak::json::compact(result));
                answered.insert(name);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
