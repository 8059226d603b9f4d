#pragma once

#include "Mirvak/onboarding/BrowserSetupAccess.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mirvak {

// Takes the user through connecting the browser extension for one browser:
// installs the bridge, brings the browser up, keeps the position in the
// four-step guide for loading the extension from the application's folder,
// and holds whether the extension has connected. It never looks for the
// connection itself: its owner reports it through `update`.
//
// A model of the GUI thread; `changed()` is emitted when a field takes
// another value. `connect` runs one attempt at a time; while the browser
// opens, `update` and the step operations may run, and the attempt drops
// its results when the browser changed meanwhile.
class BrowserSetup : public QObject {
    Q_OBJECT

public:
    enum class Phase { idle,
                       installing,
                       waiting,
                       connected,
                       failed };
    enum class GuideStep : std::int64_t { developerMode = 0,
                                          loadUnpacked = 1,
                                          chooseFolder = 2,
                                          waiting = 3 };

    // The step of a raw value 0…3; nothing otherwise.
    static std::optional<GuideStep> guideStep(std::int64_t raw);

    // Without a backend the desktop's (SystemBrowserSetup).
    explicit BrowserSetup(std::shared_ptr<BrowserSetupAccess> backend = {}, QObject* parent = nullptr);
    ~BrowserSetup() override;

    GuideStep guideStep() const { return guideStep_; }
    Phase phase() const { return phase_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& problem() const { return problem_; }
    bool bridgeInstalled() const { return bridgeInstalled_; }
    const std::string& selectedBrowser() const { return selectedBrowser_; }
    bool connected() const { return connected_; }
    BrowserSetupAccess& backend() const { return *backend_; }

    void nextGuideStep();
    void previousGuideStep();
    // The owner's report of the connection for a browser; another browser
    // starts the guide over.
    void update(const std::string& browser, bool connected);
    // Installs the bridge and opens the browser; the outcome is left in the
    // fields. `done` (optional) runs when the attempt ends, also when it
    // was refused at once.
    void connect(const std::string& browser, std::function<void()> done = {});

signals:
    void changed();

private:
    template <class T>
    void write(T& field, T value) {
        if (!(field == value)) {
            field = std::move(value);
            emit changed();
        }
    }
    void pageOpened(const std::string& browser, std::exception_ptr error);

    GuideStep guideStep_ = GuideStep::developerMode;
    Phase phase_ = Phase::idle;
    bool busy_ = false;
    std::optional<std::string> problem_;
    bool bridgeInstalled_ = false;
    std::string selectedBrowser_ = "chrome";
    bool connected_ = false;
    std::shared_ptr<BrowserSetupAccess> backend_;
    // Tells a page opening that ends after this model is gone to do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace mirvak
