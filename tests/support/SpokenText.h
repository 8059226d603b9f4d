#pragma once

#include "MirvakCore/platform/ChildProcess.h"

#include <filesystem>
#include <string>

namespace mirvak::test {

// `text` spoken by flite's `voice` ("slt", "awb", "kal", "rms") into the
// WAV file `output`; whether flite succeeded.
inline bool speak(const std::string& voice, const std::string& text, const std::filesystem::path& output) {
    ChildProcess::Options flite;
    flite.executable = "flite";
    flite.arguments = {"-voice", voice, "-t", text, "-o", output.string()};
    return ChildProcess::run(std::move(flite)).status.succeeded();
}

} // namespace mirvak::test
