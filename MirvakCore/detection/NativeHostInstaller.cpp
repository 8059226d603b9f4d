#include "MirvakCore/detection/NativeHostInstaller.h"

#include "MirvakCore/detection/BrowserIdentity.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

bool isExecutableFile(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Creates the folder and its missing parents, each new one with `mode`.
void createFolders(const fs::path& folder, mode_t mode) {
    fs::path partial;
    for (const fs::path& component : folder) {
        partial /= component;
        if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) {
            throw PosixError(errno, partial.string(), "create folder");
        }
    }
}

} // namespace

const std::map<std::string, std::string, std::less<>>& NativeHostInstaller::locations() {
    static const std::map<std::string, std::string, std::less<>> table{
        {"chrome", "google-chrome/NativeMessagingHosts"},
        {"edge", "microsoft-edge/NativeMessagingHosts"},
        {"brave", "BraveSoftware/Brave-Browser/NativeMessagingHosts"},
        {"chromium", "chromium/NativeMessagingHosts"},
    };
    return table;
}

std::string NativeHostInstaller::launcherScript(std::string_view browser, const fs::path& executable) {
    std::string quoted;
    for (const char c : executable.native()) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return "#!/bin/sh\nexec '" + quoted + "' --native-host " + std::string(browser) + " \"$@\"\n";
}

fs::path NativeHostInstaller::install(std::string_view browser, const fs::path& executable, const fs::path& configHome,
                                      const fs::path& dataHome, const std::vector<std::string>& allowedOrigins) {
    const auto location = locations().find(browser);
    if (location == locations().end() || !executable.is_absolute() || !isExecutableFile(executable)) {
        throw DetectionInputError::invalid("Build Mirvak before installing its browser bridge");
    }
    const fs::path launchers = dataHome / "Mirvak" / "Detection" / "NativeHosts";
    createFolders(launchers, 0700);
    const fs::path manifests = configHome / location->second;
    createFolders(manifests, 0777);

    const fs::path launcher = launchers / (std::string(browser) + "-host");
    writeFileAtomically(launcher, launcherScript(browser, executable), 0700);
    if (::chmod(launcher.c_str(), 0700) != 0) {
        throw PosixError(errno, launcher.string(), "set launcher permissions");
    }

    const nlohmann::json manifest = {{"allowed_origins", allowedOrigins},
                                     {"description", manifestDescription},
                                     {"name", BrowserIdentity::nativeHost},
                                     {"path", launcher.string()},
                                     {"type", "stdio"}};
    const fs::path manifestFile = manifests / (std::string(BrowserIdentity::nativeHost) + ".json");
    writeFileAtomically(manifestFile, json::pretty(manifest, json::SlashStyle::unescaped));
    return manifestFile;
}

bool NativeHostInstaller::isInstalled(std::string_view browser, const fs::path& configHome) noexcept {
    try {
        const auto location = locations().find(browser);
        if (location == locations().end()) {
            return false;
        }
        std::ifstream stream(configHome / location->second / (std::string(BrowserIdentity::nativeHost) + ".json"),
                             std::ios::binary);
        if (!stream) {
            return false;
        }
        std::ostringstream text;
        text << stream.rdbuf();
        const nlohmann::json manifest = json::parse(text.str());
        if (!manifest.is_object()) {
            return false;
        }
        const auto path = manifest.find("path");
        return path != manifest.end() && path->is_string() && isExecutableFile(path->get<std::string>());
    } catch (...) {
        return false;
    }
}

} // namespace mirvak
