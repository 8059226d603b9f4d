/*
 * Turns the words after the program name into an action with an archive folder, and builds the
 * version text. The parser tries the accepted forms in turn and falls through to the usage action,
 * so it reports bad input by its result and not by an exception.
 */
#include "mcp-tool/McpCommandLine.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/AppBuildInfo.h"
#include "MirvakCore/platform/XdgPaths.h"

namespace mirvak {
namespace {

// A tilde counts alone or before a slash: "~/Notes" becomes home / "Notes", while "~bob/x" stays a
// relative name under the working folder.
std::filesystem::path expandedFolder(const std::string& text) {
    std::filesystem::path folder(text);
    if (text == "~") {
        folder = xdg::home();
    } else if (text.rfind("~/", 0) == 0) {
        folder = xdg::home() / text.substr(2);
    }
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    return error ? folder : absolute;
}

} // namespace

McpCommandLine McpCommandLine::parse(const std::vector<std::string>& arguments) {
    McpCommandLine result;
    result.archiveRoot = Archive::defaultRoot();
    // Tested before any word count, so "--version extra" still gives the version.
    if (!arguments.empty() && arguments.front() == "--version") {
        result.action = Action::version;
        return result;
    }
    if (arguments.empty()) {
        return result;
    }
    if (arguments.size() == 2 && arguments[0] == "--archive" && !arguments[1].empty()) {
        result.archiveRoot = expandedFolder(arguments[1]);
        return result;
    }
    result.action = Action::usage;
    return result;
}

std::string McpCommandLine::versionText(const std::optional<std::filesystem::path>& executable,
                                        const std::string& argumentZero) {
    std::error_code error;
    std::filesystem::path program = executable ? *executable : std::filesystem::path(argumentZero);
    // A program started through a symbolic link finds the resources beside the link's target; if
    // resolving fails, the path is kept as given.
    const std::filesystem::path resolved = std::filesystem::canonical(program, error);
    if (!error) {
        program = resolved;
    }
    const AppBuildInfo info = AppBuildInfo::read(AppBuildInfo::fileURL(program.parent_path()));
    if (info.version == AppBuildInfo::unavailable) {
        return "dev";
    }
    if (info.build == AppBuildInfo::unavailable) {
        return info.version;
    }
    return info.version + " (" + info.build + ")";
}

} // namespace mirvak
