#include "Mirvak/detection/NativeHostSetup.h"

#include "MirvakCore/detection/BrowserIdentity.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/detection/NativeHostInstaller.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/XdgPaths.h"

namespace mirvak {

NativeHostSetup NativeHostSetup::standard(std::vector<std::string>* ignored) {
    return NativeHostSetup{ApplicationBundle::running(), xdg::configHome(), xdg::dataHome(),
                           BrowserIdentity::allowedOrigins(UserDefaults(), ignored)};
}

std::filesystem::path NativeHostSetup::install(std::string_view browser, std::string_view missingExecutable) const {
    if (!bundle.executable) {
        throw DetectionInputError::invalid(std::string(missingExecutable));
    }
    return NativeHostInstaller::install(browser, *bundle.executable, configHome, dataHome, allowedOrigins);
}

} // namespace mirvak
