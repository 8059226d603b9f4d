#pragma once

// Cloud backup as the application builds it for a library, but over a
// keyring in memory: an application started in a test reads no keyring of
// the desktop's (a test's session has none, and a missing one would show
// as cloud backup's alert over the main window).
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "tests/support/MemorySecretStore.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace mirvak::test {

inline std::function<std::shared_ptr<CloudUploadCoordinator>(const std::filesystem::path&)> memoryCloudBackup() {
    return [](const std::filesystem::path& root) {
        CloudUploadCoordinator::Services services;
        services.keyring = std::make_shared<MemorySecretStore>();
        return CloudUploadCoordinator::make(root, std::move(services));
    };
}

} // namespace mirvak::test
