// A scripted stand-in for a whisper-compatible command-line recogniser, run
// as the transcription job runs the real one:
//
//   fake-whisper-cli -m <model> -f <input.wav> -l <language> -oj -of <base> -t 4
//
// The "model" file is a JSON object telling it what to do:
//   "mode":    "answer" (default): write <base>.json and exit 0;
//              "hang": write <model>.started and wait until it is killed;
//              "fail": say so on standard error and exit 1
//   "outputs": whisper-style documents; call n writes element n (the last
//              one once they run out)
// Every call appends one line to <model>.calls: a JSON object with the
// arguments and what the input WAV's header says (sample rate, channels,
// bits per sample), so a test can see what it was given.

#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Json.h"
#include "tests/helpers/HelperCommandLine.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

using fake::readFile;

std::uint32_t little(const std::string& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int index = count - 1; index >= 0; --index) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(index)]);
    }
    return value;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    auto value = [&](const std::string& flag) { return fake::flagValue(arguments, flag); };
    const fs::path model = value("-m");
    const fs::path input = value("-f");
    const std::string base = value("-of");
    if (model.empty() || input.empty() || base.empty()) {
        std::fprintf(stderr, "usage: fake-whisper-cli -m <model> -f <wav> -l <language> -oj -of <base>\n");
        return 64;
    }
    const Json settings = Json::parse(readFile(model), nullptr, false);
    if (settings.is_discarded() || !settings.is_object()) {
        std::fprintf(stderr, "fake-whisper-cli: the model is not a JSON object\n");
        return 2;
    }

    const std::string wav = readFile(input);
    Json call = Json{{"arguments", arguments}};
    if (wav.size() >= 44 && wav.compare(0, 4, "RIFF") == 0) {
        call["channels"] = little(wav, 22, 2);
        call["sampleRate"] = little(wav, 24, 4);
        call["bitsPerSample"] = little(wav, 34, 2);
    }
    std::size_t calls = 0;
    {
        std::ifstream earlier(model.string() + ".calls");
        for (std::string line; std::getline(earlier, line);) {
            ++calls;
        }
    }
    std::ofstream(model.string() + ".calls", std::ios::app) << call.dump() << "\n";

    const std::string mode = settings.value("mode", "answer");
    if (mode == "hang") {
        mirvak::writeFileAtomically(model.string() + ".started", "{}");
        for (;;) {
            ::pause();
        }
    }
    if (mode == "fail") {
        std::fprintf(stderr, "fake-whisper-cli: failing as asked\n");
        return 1;
    }
    const Json outputs = settings.value("outputs", Json::array());
    if (!outputs.is_array() || outputs.empty()) {
        std::fprintf(stderr, "fake-whisper-cli: no outputs configured\n");
        return 2;
    }
    const Json& output = outputs[std::min(calls, outputs.size() - 1)];
    mirvak::writeFileAtomically(base + ".json", mirvak::json::compact(output));
    return 0;
}
