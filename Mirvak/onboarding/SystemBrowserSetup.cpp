#include "Mirvak/onboarding/SystemBrowserSetup.h"

#include "MirvakCore/platform/ExecutableOnPath.h"

#include "MirvakCore/detection/BrowserIdentity.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/detection/NativeHostInstaller.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Url.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/XdgPaths.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readStoreFile(const ApplicationBundle& bundle) {
    if (!bundle.executable) {
        return std::nullopt;
    }
    std::ifstream file(bundle.executable->parent_path() / SystemBrowserSetup::storeFile);
    std::string line;
    if (!file || !std::getline(file, line) || line.empty()) {
        return std::nullopt;
    }
    return line;
}

std::vector<fs::path> pathFolders() {
    std::vector<fs::path> folders;
    const char* path = std::getenv("PATH");
    std::stringstream entries(path ? path : "");
    std::string entry;
    while (std::getline(entries, entry, ':')) {
        if (!entry.empty()) {
            folders.emplace_back(entry);
        }
    }
    return folders;
}

bool isExecutableFile(const fs::path& file) {
    std::error_code error;
    return fs::is_regular_file(file, error) && ::access(file.c_str(), X_OK) == 0;
}

} // namespace

SystemBrowserSetup::SystemBrowserSetup() : SystemBrowserSetup(Options{}) {}

SystemBrowserSetup::SystemBrowserSetup(Options options) : options_(std::move(options)) {
    if (!options_.bundle.executable && !options_.bundle.resourcesFolder) {
        options_.bundle = ApplicationBundle::running();
        if (!options_.storeAddress) {
            options_.storeAddress = readStoreFile(options_.bundle);
        }
    }
    if (options_.configHome.empty()) {
        options_.configHome = xdg::configHome();
    }
    if (options_.dataHome.empty()) {
        options_.dataHome = xdg::dataHome();
    }
    if (options_.searchPath.empty()) {
        options_.searchPath = pathFolders();
    }
    if (!options_.extensionOrigins) {
        options_.extensionOrigins = [] { return BrowserIdentity::allowedOrigins(UserDefaults()); };
    }
    if (!options_.start) {
        options_.start = [](const fs::path& executable, const std::vector<std::string>& arguments) {
            ChildProcess::Options child;
            child.executable = executable;
            child.arguments = arguments;
            return ChildProcess::startDetached(std::move(child));
        };
    }
}

std::optional<std::string> SystemBrowserSetup::validStoreURL(std::string_view address) {
    const std::optional<Url> url = Url::parse(address);
    if (!url || url->scheme() != "https" || url->host() != std::string(storeHost) || url->port() || url->hasUserInfo() || !url->path().starts_with("/detail/")) {
        return std::nullopt;
    }
    const std::string& path = url->path();
    const std::string last = path.substr(path.find_last_of('/') + 1);
    if (last != BrowserIdentity::extensionID) {
        return std::nullopt;
    }
    return url->absoluteString();
}

std::optional<std::string> SystemBrowserSetup::extensionStoreURL() const {
    return options_.storeAddress ? validStoreURL(*options_.storeAddress) : std::nullopt;
}

bool SystemBrowserSetup::usesUnpackedExtension() const { return !extensionStoreURL(); }

std::string SystemBrowserSetup::displayName(std::string_view browser) {
    if (browser == "edge") {
        return "Microsoft Edge";
    }
    if (browser == "brave") {
        return "Brave";
    }
    if (browser == "chromium") {
        return "Chromium";
    }
    return "Google Chrome";
}

std::vector<std::string> SystemBrowserSetup::installedBrowsers() {
    std::vector<std::string> installed;
    for (const char* browser : {"chrome", "edge", "brave", "chromium"}) {
        for (const std::string& name : executables(browser)) {
            if (executableOnPath(name)) {
                installed.emplace_back(browser);
                break;
            }
        }
    }
    return installed;
}

std::string SystemBrowserSetup::extensionsPage(std::string_view browser) {
    if (browser == "edge") {
        return "edge://extensions";
    }
    if (browser == "brave") {
        return "brave://extensions";
    }
    return "chrome://extensions";
}

const std::vector<std::string>& SystemBrowserSetup::executables(std::string_view browser) {
    static const std::map<std::string, std::vector<std::string>, std::less<>> table{
        {"chrome", {"google-chrome-stable", "google-chrome"}},
        {"edge", {"microsoft-edge-stable", "microsoft-edge"}},
        {"brave", {"brave-browser-stable", "brave-browser"}},
        {"chromium", {"chromium", "chromium-browser"}},
    };
    static const std::vector<std::string> none;
    const auto found = table.find(browser);
    return found == table.end() ? none : found->second;
}

fs::path SystemBrowserSetup::applicationURL(const std::string& browser) const {
    if (BrowserIdentity::bundleID(browser)) {
        for (const std::string& name : executables(browser)) {
            for (const fs::path& folder : options_.searchPath) {
                if (isExecutableFile(folder / name)) {
                    return folder / name;
                }
            }
        }
    }
    throw DetectionInputError::invalid("Install " + displayName(browser) + " first, then try connecting again.");
}

void SystemBrowserSetup::installBridge(const std::string& browser) {
    applicationURL(browser);
    if (!options_.bundle.executable) {
        throw DetectionInputError::invalid("Mirvak executable is unavailable");
    }
    NativeHostInstaller::install(browser, *options_.bundle.executable, options_.configHome, options_.dataHome,
                                 options_.extensionOrigins());
}

void SystemBrowserSetup::openExtensionPage(const std::string& browser, Completion done) {
    try {
        const fs::path application = applicationURL(browser);
        std::vector<std::string> arguments;
        if (const std::optional<std::string> store = extensionStoreURL()) {
            arguments.push_back(*store);
        }
        options_.start(application, arguments);
        if (usesUnpackedExtension()) {
            std::error_code error;
            if (!options_.bundle.resourcesFolder || !fs::exists(*options_.bundle.resourcesFolder / "BrowserExtension" / "manifest.json", error)) {
                throw DetectionInputError::invalid(
                    "The bundled extension is missing. Reinstall Mirvak and try again.");
            }
        }
    } catch (...) {
        done(std::current_exception());
        return;
    }
    done(nullptr);
}

} // namespace mirvak
