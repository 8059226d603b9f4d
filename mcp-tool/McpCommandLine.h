#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// What the command line of `mirvak-mcp` asks for:
//   (nothing)            serve the default library
//   --archive <folder>   serve that folder ("~" at its start is the home
//                        folder; a relative path is taken from the
//                        working folder)
//   --version …          print the version text (later words ignored)
// Anything else is a usage error: the usage line on standard error and
// exit status 64. Options are whole, case-sensitive words; there is no
// "--archive=…" form and no short option.
struct McpCommandLine {
    enum class Action {
        serve,
        version,
        usage,
    };

    static constexpr int usageStatus = 64;
    static constexpr const char* usageLine = "usage: mirvak-mcp [--archive <folder>]\n";

    Action action = Action::serve;
    std::filesystem::path archiveRoot;

    // `arguments` without the program name.
    static McpCommandLine parse(const std::vector<std::string>& arguments);

    // The application's version: "<shortVersion> (<build>)" from
    // "resources/version.json" beside the running executable (symbolic links
    // resolved), the short version alone when `build` is missing or not a
    // string, and "dev" when the file cannot be read or has no string
    // `shortVersion` (a tool copied away from the application).
    // `executable` is the running program's path when the system reports
    // one; `argumentZero` serves otherwise.
    static std::string versionText(const std::optional<std::filesystem::path>& executable,
                                   const std::string& argumentZero);
};

} // namespace mirvak
