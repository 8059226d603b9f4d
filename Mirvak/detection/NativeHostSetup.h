#pragma once

#include "MirvakCore/platform/ApplicationBundle.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Where a native-messaging host is installed from and to: the application
// that serves it, the XDG folders the launcher and the browsers' manifests
// go to, and the extension origins the manifest lets in. Shared by the
// command line's installer and the Detection settings' buttons, so that
// both install the same host.
struct NativeHostSetup {
    ApplicationBundle bundle;
    std::filesystem::path configHome;
    std::filesystem::path dataHome;
    std::vector<std::string> allowedOrigins;

    // The running executable, $XDG_CONFIG_HOME and $XDG_DATA_HOME, and the
    // product's extension with the ids listed in the user defaults
    // (malformed ones are left out and appended to `ignored` when given).
    static NativeHostSetup standard(std::vector<std::string>* ignored = nullptr);

    // Installs the host for `browser` and returns its manifest's path.
    // Without an executable throws `DetectionInputError` with
    // `missingExecutable` (each caller words that case its own way);
    // otherwise throws what `NativeHostInstaller::install` throws.
    std::filesystem::path install(std::string_view browser, std::string_view missingExecutable) const;
};

} // namespace mirvak
