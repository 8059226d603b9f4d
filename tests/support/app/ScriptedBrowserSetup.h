#pragma once

// A browser setup backend played by the test: installing records the
// browser (or throws `installFailure`), and opening a page waits until the
// test calls finishOpening(). Header only, so that it links into every test
// program without a library of its own.
#include "Mirvak/onboarding/BrowserSetupAccess.h"
#include "MirvakCore/detection/DetectionInputError.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirvak::test {

class ScriptedBrowserSetup : public BrowserSetupAccess {
public:
    bool usesUnpackedExtension() const override { return unpacked; }
    void installBridge(const std::string& browser) override {
        installs.push_back(browser);
        if (installFailure) {
            throw DetectionInputError::invalid(*installFailure);
        }
    }
    void openExtensionPage(const std::string& browser, Completion done) override {
        opened.push_back(browser);
        pending = std::move(done);
    }
    void finishOpening(std::exception_ptr error = nullptr) {
        Completion done = std::move(pending);
        pending = nullptr;
        done(error);
    }

    bool unpacked = true;
    std::optional<std::string> installFailure;
    std::vector<std::string> installs;
    std::vector<std::string> opened;
    Completion pending;
};

} // namespace mirvak::test
