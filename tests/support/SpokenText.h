#pragma once

#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/FileContents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace mirvak::test {

// `text` spoken by flite's `voice` ("slt", "awb", "kal", "rms") into the
// WAV file `output`; whether flite succeeded.
inline bool speak(const std::string& voice, const std::string& text, const std::filesystem::path& output) {
    ChildProcess::Options flite;
    flite.executable = "flite";
    flite.arguments = {"-voice", voice, "-t", text, "-o", output.string()};
    return ChildProcess::run(std::move(flite)).status.succeeded();
}

// One round of two speakers: slt says two sentences, then awb two, each
// followed by 0.6 s of silence, as one 16 kHz mono WAV file `wav` (the
// pieces are made in `scratch`). Returns the round's length in seconds; a
// tool that fails fails the test.
inline double twoVoicesRound(const std::filesystem::path& scratch, const std::filesystem::path& wav) {
    const auto run = [](const std::string& executable, std::vector<std::string> arguments) {
        ChildProcess::Options options;
        options.executable = executable;
        options.arguments = std::move(arguments);
        const auto output = ChildProcess::run(std::move(options));
        EXPECT_TRUE(output.status.succeeded()) << executable << ": " << output.standardError;
    };
    const std::vector<std::pair<std::string, std::string>> lines{
        {"slt", "The quarterly budget meeting starts tomorrow morning with the sales figures."},
        {"slt", "Please bring the revised project timeline and the notes from last week."},
        {"awb", "Our travel plans changed because the airport was closed on Monday."},
        {"awb", "We will drive to the conference on Friday and return on Sunday evening."},
    };
    std::string samples;
    for (const auto& [voice, text] : lines) {
        run("/usr/bin/flite", {"-voice", voice, "-t", text, "-o", (scratch / "line.wav").string()});
        run("/usr/bin/ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-i", (scratch / "line.wav").string(), "-ar",
                                "16000", "-ac", "1", "-f", "f32le", (scratch / "line.f32").string()});
        samples += readFile(scratch / "line.f32") + std::string(16000 * 4 * 6 / 10, '\0');
    }
    writeFile(scratch / "round.f32", samples);
    run("/usr/bin/ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "f32le", "-ar", "16000", "-ac", "1", "-i",
                            (scratch / "round.f32").string(), wav.string()});
    return static_cast<double>(samples.size()) / 64000;
}

} // namespace mirvak::test
