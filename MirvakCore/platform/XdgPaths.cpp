#include "MirvakCore/platform/XdgPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak::xdg {
namespace {

std::optional<std::filesystem::path> absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

std::filesystem::path withoutTrailingSeparators(std::string text) {
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return std::filesystem::path(text);
}

// One line of user-dirs.dirs: `XDG_VIDEOS_DIR="$HOME/Videos"`. The value is
// either "$HOME" followed by "/" and a path below it, or an absolute path;
// a backslash takes the next character literally. Anything else (a relative
// path, another variable) is not a valid entry.
std::optional<std::filesystem::path> parseUserDirLine(std::string_view line, std::string_view key) {
    auto skipSpaces = [&] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
    };
    skipSpaces();
    if (!line.starts_with(key)) {
        return std::nullopt;
    }
    line.remove_prefix(key.size());
    skipSpaces();
    if (line.empty() || line.front() != '=') {
        return std::nullopt;
    }
    line.remove_prefix(1);
    skipSpaces();
    if (line.empty() || line.front() != '"') {
        return std::nullopt;
    }
    line.remove_prefix(1);

    bool relativeToHome = false;
    if (line.starts_with("$HOME") && line.size() > 5 && (line[5] == '/' || line[5] == '"')) {
        relativeToHome = true;
        line.remove_prefix(5);
    } else if (line.empty() || line.front() != '/') {
        return std::nullopt;
    }

    std::string value;
    bool closed = false;
    while (!line.empty()) {
        char c = line.front();
        line.remove_prefix(1);
        if (c == '"') {
            closed = true;
            break;
        }
        if (c == '\\' && !line.empty()) {
            c = line.front();
            line.remove_prefix(1);
        }
        value.push_back(c);
    }
    if (!closed) {
        return std::nullopt;
    }
    if (relativeToHome) {
        std::string homeText = home().string();
        return withoutTrailingSeparators(homeText + value);
    }
    return withoutTrailingSeparators(value);
}

std::optional<std::filesystem::path> userDir(std::string_view key) {
    std::ifstream file(configHome() / "user-dirs.dirs");
    if (!file) {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> result;
    std::string line;
    while (std::getline(file, line)) {
        // Later lines win, as when the shell sources the file.
        if (auto parsed = parseUserDirLine(line, key)) {
            result = std::move(parsed);
        }
    }
    return result;
}

} // namespace

std::filesystem::path home() {
    if (auto fromEnvironment = absoluteFromEnvironment("HOME")) {
        return withoutTrailingSeparators(fromEnvironment->string());
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return std::filesystem::path(found->pw_dir);
    }
    // No home anywhere (a stripped-down container): the root is the only
    // absolute answer left, and callers then fail visibly on permissions.
    return std::filesystem::path("/");
}

std::filesystem::path videosFolder() {
    if (auto fromUserDirs = userDir("XDG_VIDEOS_DIR")) {
        return *fromUserDirs;
    }
    return home() / "Videos";
}

std::filesystem::path dataHome() {
    return absoluteFromEnvironment("XDG_DATA_HOME").value_or(home() / ".local" / "share");
}

std::filesystem::path configHome() {
    return absoluteFromEnvironment("XDG_CONFIG_HOME").value_or(home() / ".config");
}

std::filesystem::path cacheHome() {
    return absoluteFromEnvironment("XDG_CACHE_HOME").value_or(home() / ".cache");
}

std::filesystem::path runtimeDir() {
    if (auto fromEnvironment = absoluteFromEnvironment("XDG_RUNTIME_DIR")) {
        return *fromEnvironment;
    }
    const std::filesystem::path perUser = std::filesystem::path("/run/user") / std::to_string(::getuid());
    struct stat status {};
    if (::stat(perUser.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid()) {
        return perUser;
    }
    return cacheHome();
}

std::filesystem::path applicationSupport() {
    return dataHome() / "Mirvak";
}

} // namespace mirvak::xdg
