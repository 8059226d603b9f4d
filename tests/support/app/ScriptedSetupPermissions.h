#pragma once

// A permission checker for tests of the setup and the recorder: it answers
// from a script instead of the desktop. Header only, so that it links into
// the test programs of the areas above the onboarding area alone.
#include "Mirvak/onboarding/SetupPermissionAccess.h"
#include "Mirvak/platform/DesktopAccess.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mirvak::test {

// Reads answer from `desktop`, called afresh each time, so a test changes
// the desktop and the next access update sees it. Refreshes, requests and
// listings complete at once, inside the call that started them, unless the
// test holds them to release later: that makes "a refresh is running"
// a state a test can hold and inspect.
class ScriptedSetupPermissions : public SetupPermissionAccess {
public:
    // What the desktop allows (screen, sound server, microphones, default).
    std::function<DesktopAccess()> desktop = [] { return DesktopAccess{}; };
    bool accessibility = true;
    // The answer of a window listing: `listing` when set, else `windows`,
    // or a failure with `listingFailure`.
    std::function<void(ScreenSourceProbe::Completion)> listing;
    std::vector<WindowChoice> windows;
    std::optional<std::string> listingFailure;
    // Whether opening a settings panel starts a program.
    bool settingsOpen = true;
    // Run for every request before it completes (a request may change the
    // script, as a granted permission would).
    std::function<void(SetupPermission)> onRequest;

    // Run at the start of every refresh.
    std::function<void()> refreshed;

    // Held while set; released in order by the release functions.
    bool holdRefreshes = false;
    bool holdListings = false;

    // What was asked, in order.
    int refreshes = 0;
    int listings = 0;
    std::vector<SetupPermission> requests;
    std::vector<SetupPermission> openedSettings;

    std::optional<bool> observedScreenGrant() const override { return desktop().screenCapture; }
    bool preflightScreenGrant() const override { return desktop().screenCapture; }
    bool accessibilityTrusted() const override { return accessibility; }
    // The microphone's status when set; else authorised with a sound
    // server and denied without one.
    std::optional<int> microphoneAnswer;
    int microphoneStatus() const override {
        return microphoneAnswer.value_or(desktop().soundServer ? 3 : 2);
    }
    std::vector<MicrophoneChoice> availableMicrophones() const override {
        std::vector<MicrophoneChoice> result;
        for (const MicrophoneDevice& device : desktop().microphones) {
            result.push_back({device.id, device.name});
        }
        return result;
    }
    std::optional<std::string> systemMicrophoneID() const override { return desktop().defaultMicrophoneID; }

    void refreshScreenAccess(std::function<void()> done) override {
        ++refreshes;
        if (refreshed) {
            refreshed();
        }
        if (holdRefreshes) {
            heldRefreshes_.push_back(std::move(done));
            return;
        }
        done();
    }
    void request(SetupPermission permission, std::function<void()> done) override {
        requests.push_back(permission);
        if (onRequest) {
            onRequest(permission);
        }
        done();
    }
    void probeScreenSources(ScreenSourceProbe::Completion completion) override {
        ++listings;
        if (holdListings) {
            heldListings_.push_back(std::move(completion));
            return;
        }
        answer(std::move(completion));
    }
    bool openSettings(SetupPermission permission) override {
        openedSettings.push_back(permission);
        return settingsOpen;
    }

    std::size_t heldRefreshes() const { return heldRefreshes_.size(); }
    std::size_t heldListings() const { return heldListings_.size(); }
    void releaseRefreshes() {
        std::vector<std::function<void()>> held;
        held.swap(heldRefreshes_);
        for (auto& done : held) {
            done();
        }
    }
    void releaseListings() {
        std::vector<ScreenSourceProbe::Completion> held;
        held.swap(heldListings_);
        for (auto& completion : held) {
            answer(std::move(completion));
        }
    }

private:
    void answer(ScreenSourceProbe::Completion completion) {
        if (listing) {
            listing(std::move(completion));
        } else if (listingFailure) {
            completion(std::make_exception_ptr(std::runtime_error(*listingFailure)));
        } else {
            completion(windows);
        }
    }

    std::vector<std::function<void()>> heldRefreshes_;
    std::vector<ScreenSourceProbe::Completion> heldListings_;
};

} // namespace mirvak::test
