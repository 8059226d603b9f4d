#pragma once

#include "Mirvak/onboarding/BrowserSetupAccess.h"
#include "MirvakCore/platform/ApplicationBundle.h"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The browser setup on this desktop. A browser is the first of its
// executables found on PATH (chrome: google-chrome-stable, google-chrome;
// edge: microsoft-edge-stable, microsoft-edge; brave: brave-browser-stable,
// brave-browser; chromium: chromium, chromium-browser). Opening starts it
// detached, without a shell: a running browser hands the request to its
// open window. A store page goes as its one argument; without one the
// browser starts without a page, since it ignores its internal pages given
// on the command line, and the guide tells the user to type the address.
//
// The store page is the build's `extension-store-url.txt` beside the
// executable, accepted only when it is an https address on the store's
// host, without user, password or port, whose path begins with "/detail/"
// and ends with the extension's id.
class SystemBrowserSetup : public BrowserSetupAccess {
public:
    static constexpr std::string_view storeHost = "chromewebstore.google.com";
    static constexpr std::string_view storeFile = "extension-store-url.txt";

    struct Options {
        ApplicationBundle bundle;
        // The configured store address as written; nothing for none.
        std::optional<std::string> storeAddress;
        // Where host manifests and launchers go; xdg::configHome() and
        // xdg::dataHome() when empty.
        std::filesystem::path configHome;
        std::filesystem::path dataHome;
        // The folders searched for browsers; $PATH when empty.
        std::vector<std::filesystem::path> searchPath;
        // The extension origins the host lets in; the product's and the
        // user's extra ids when empty.
        std::function<std::vector<std::string>()> extensionOrigins;
        // Starts the browser; ChildProcess::startDetached when empty.
        std::function<pid_t(const std::filesystem::path& executable, const std::vector<std::string>& arguments)>
            start;
    };

    // The running application's bundle, store file, folders and PATH.
    SystemBrowserSetup();
    explicit SystemBrowserSetup(Options options);

    // The store page when the configured address passes every check.
    std::optional<std::string> extensionStoreURL() const;
    static std::optional<std::string> validStoreURL(std::string_view address);
    // The browser's executable; throws "Install <name> first, then try
    // connecting again." when none is found.
    std::filesystem::path applicationURL(const std::string& browser) const;
    // "Google Chrome" for any key but "edge" and "brave".
    static std::string displayName(std::string_view browser);
    // The address a user types to reach the browser's extensions page.
    static std::string extensionsPage(std::string_view browser);
    static const std::vector<std::string>& executables(std::string_view browser);
    // The browsers of `executables` found on PATH, in the order Chrome,
    // Edge, Brave, Chromium.
    static std::vector<std::string> installedBrowsers();

    bool usesUnpackedExtension() const override;
    void installBridge(const std::string& browser) override;
    void openExtensionPage(const std::string& browser, Completion done) override;

private:
    Options options_;
};

} // namespace mirvak
