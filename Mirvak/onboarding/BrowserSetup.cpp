/*
 * Runs one attempt at a time to connect a browser's extension and keeps the outcome in fields that
 * announce their own changes. An attempt installs the bridge, then asks the backend to open the
 * extension page, and pageOpened turns the answer into a phase. The owner's reports come in
 * through update and can arrive in between, so results are checked against the selected browser
 * before they touch the phase or the problem. Each field is written separately, so a listener can
 * see a state halfway through a change.
 */
#include "Mirvak/onboarding/BrowserSetup.h"

#include "Mirvak/onboarding/SystemBrowserSetup.h"
#include "MirvakCore/detection/BrowserIdentity.h"
#include "MirvakCore/platform/Error.h"

namespace mirvak {

namespace {

// A failure that carries no text of its own (nothing an exception says)
// reads as the connection step's own sentence, not as "Unknown error".
std::string connectionProblem(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception&) {
        return describe(error);
    } catch (...) {
        return "The connection could not be prepared.";
    }
}

} // namespace

std::optional<BrowserSetup::GuideStep> BrowserSetup::guideStep(std::int64_t raw) {
    // Tested before the cast, so 4 or -1 gives nothing instead of an enumeration value without a
    // name.
    if (raw < 0 || raw > 3) {
        return std::nullopt;
    }
    return static_cast<GuideStep>(raw);
}

BrowserSetup::BrowserSetup(std::shared_ptr<BrowserSetupAccess> backend, QObject* parent)
    : QObject(parent), backend_(backend ? std::move(backend) : std::make_shared<SystemBrowserSetup>()) {}

// A pending page callback holds its own share of the flag, so it can still read it after the model
// is gone.
BrowserSetup::~BrowserSetup() { *alive_ = false; }

void BrowserSetup::nextGuideStep() {
    if (guideStep_ != GuideStep::waiting) {
        write(guideStep_, static_cast<GuideStep>(static_cast<std::int64_t>(guideStep_) + 1));
    }
}

void BrowserSetup::previousGuideStep() {
    if (guideStep_ != GuideStep::developerMode) {
        write(guideStep_, static_cast<GuideStep>(static_cast<std::int64_t>(guideStep_) - 1));
    }
}

void BrowserSetup::update(const std::string& browser, bool connected) {
    if (browser != selectedBrowser_) {
        write(selectedBrowser_, browser);
        write(guideStep_, GuideStep::developerMode);
        write(bridgeInstalled_, false);
        write(problem_, std::optional<std::string>());
        write(phase_, Phase::idle);
    }
    write(connected_, connected);
    if (connected) {
        write(phase_, Phase::connected);
        write(problem_, std::optional<std::string>());
    } else if (phase_ == Phase::connected) {
        write(phase_, Phase::waiting);
    }
}

void BrowserSetup::connect(const std::string& browser, std::function<void()> done) {
    // Refers to the local `done`, so it serves only the returns inside this call. The page
    // callback takes `done` over by move.
    const auto finish = [&done] {
        if (done) {
            done();
        }
    };
    if (busy_ || !BrowserIdentity::bundleID(browser)) {
        finish();
        return;
    }
    if (browser != selectedBrowser_) {
        update(browser, false);
    }
    write(busy_, true);
    write(phase_, Phase::installing);
    write(problem_, std::optional<std::string>());
    try {
        backend_->installBridge(browser);
    } catch (...) {
        // Listeners run inside each write and may have selected another browser, whose state this
        // failure must not overwrite.
        if (selectedBrowser_ == browser) {
            write(problem_, std::optional<std::string>(connectionProblem(std::current_exception())));
            write(phase_, Phase::failed);
        }
        write(busy_, false);
        finish();
        return;
    }
    write(bridgeInstalled_, true);
    // The extension is already connected, so there is no page to open.
    if (connected_) {
        if (selectedBrowser_ == browser) {
            write(phase_, Phase::connected);
        }
        write(busy_, false);
        finish();
        return;
    }
    backend_->openExtensionPage(browser, [this, alive = alive_, browser, done = std::move(done)](std::exception_ptr error) {
        if (!*alive) {
            return;
        }
        pageOpened(browser, error);
        if (done) {
            done();
        }
    });
}

void BrowserSetup::pageOpened(const std::string& browser, std::exception_ptr error) {
    if (selectedBrowser_ == browser) {
        if (error) {
            write(problem_, std::optional<std::string>(connectionProblem(error)));
            write(phase_, Phase::failed);
        } else {
            write(phase_, connected_ ? Phase::connected : Phase::waiting);
        }
    }
    // Cleared even when the result was dropped; otherwise connect would refuse every later
    // attempt.
    write(busy_, false);
}

} // namespace mirvak
