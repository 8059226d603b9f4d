#pragma once

#include "MirvakCore/platform/ChildProcess.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mirvak::bench {

// Runs a tool that makes a benchmark's input (flite, ffmpeg …) to its end;
// a failure stops the benchmark with the tool's standard error.
inline void runTool(const std::string& executable, const std::vector<std::string>& arguments) {
    ChildProcess::Options options;
    options.executable = executable;
    options.arguments = arguments;
    const auto output = ChildProcess::run(std::move(options));
    if (!output.status.succeeded()) {
        throw std::runtime_error(executable + " failed: " + output.standardError);
    }
}

} // namespace mirvak::bench
