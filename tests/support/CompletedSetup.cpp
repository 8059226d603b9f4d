#include "tests/support/CompletedSetup.h"

#include "tests/support/FileContents.h"

#include <nlohmann/json.hpp>

namespace mirvak::test {

void seedCompletedSetup(const std::filesystem::path& defaultsFile) {
    nlohmann::json defaults = nlohmann::json::object();
    if (const std::string stored = readFile(defaultsFile); !stored.empty()) {
        defaults = nlohmann::json::parse(stored);
    }
    // The choices a fresh setup would offer (the stored detection
    // preferences', else detection of both kinds, automatic), finished, with
    // the introduction dismissed so that reopening the application brings
    // the main window.
    bool native = true;
    bool browser = true;
    std::string mode = "automatic";
    if (const auto stored = defaults.find("detection.preferences"); stored != defaults.end() && stored->is_object()) {
        native = stored->value("nativeDetection", true);
        browser = stored->value("browserDetection", true);
        mode = stored->value("mode", std::string("off"));
    }
    defaults["onboarding.v1"] = {
        {"requirements", {{"nativeMeetings", native}, {"browserMeetings", browser}, {"includeMicrophone", true}}},
        {"browser", "chrome"},
        {"mode", mode},
        {"completed", true},
        {"introductionDismissed", true},
        {"requestedScreen", false},
        {"requestedAccessibility", false},
        {"wizardStep", "review"},
    };
    writeFile(defaultsFile, defaults.dump(2));
}

} // namespace mirvak::test
