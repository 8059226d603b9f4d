#pragma once

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mirvak::test {

// Browsers "installed" for the lifetime of the object: a folder of small
// scripts named like the browsers' programs, put first on PATH (alone with
// `only`, so that the machine's own browsers are not found either).
class FakeBrowsers {
public:
    explicit FakeBrowsers(const std::vector<std::string>& programs, bool only = false) {
        const std::filesystem::path bin = folder_.path() / "bin";
        std::filesystem::create_directories(bin);
        for (const std::string& program : programs) {
            std::ofstream(bin / program) << "#!/bin/sh\nexit 0\n";
            std::filesystem::permissions(bin / program, std::filesystem::perms::owner_all);
        }
        const char* path = std::getenv("PATH");
        environment_.set("PATH", only || path == nullptr ? bin.string() : bin.string() + ":" + path);
    }

    // Every browser Mirvak knows.
    static std::vector<std::string> all() { return {"google-chrome", "microsoft-edge", "brave-browser", "chromium"}; }

private:
    TemporaryFolder folder_;
    ScopedEnvironment environment_;
};

} // namespace mirvak::test
