#pragma once

#include "Mirvak/recorder/UpdateEngine.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QTimer;

namespace mirvak {

class UserDefaults;

// The application's software-update controller. It decides when the
// update engine may check (never on the engine's own schedule: once at
// start and hourly, while "PrivateUpdatesAutomaticChecks" is on, and when
// the user asks), keeps downloads on the feed's own HTTPS host, and holds
// back the restart that installs an update until `canRestart` allows it
// and the user confirms. Views read the published state and redraw on
// changed(), which is emitted only when a published value really changes.
//
// Lives on the GUI thread. The dialogs are installed by the application
// shell (`showCheckFailure`, `confirmRestart`); without them no alert is
// shown and no restart is confirmed.
class MirvakUpdater : public QObject, private UpdateEngine::Listener {
    Q_OBJECT

public:
    static constexpr const char* automaticChecksKey = "PrivateUpdatesAutomaticChecks";
    static constexpr const char* automaticInstallKey = "PrivateUpdatesAutomaticInstall";
    static constexpr const char* restartBlockedMessage =
        "Finish recordings and processing, and save your work before installing the update.";

    // `feedURL` is the reference address downloads must match.
    MirvakUpdater(std::shared_ptr<UserDefaults> defaults, std::optional<Url> feedURL,
                  std::shared_ptr<UpdateEngine> engine, QObject* parent = nullptr);
    ~MirvakUpdater() override;

    // The feed address the build was configured with, read from the
    // resource file "update-feed.txt" beside the executable; none when it
    // is missing, empty or no absolute https or http address.
    static std::optional<Url> bundleFeedURL();

    // Once: keeps the engine from checking on its own, enables checks and,
    // unless MIRVAK_RUNNING_TESTS is "1", starts the hourly timer and a
    // first background check (while automatic checks are on).
    void start();
    // One check. Without `userInitiated`, a background check (automatic
    // install on) or an information-only one.
    void checkForUpdates(bool userInitiated);
    // The restart gate: asks to restart when `canRestart` allows it and
    // nothing is unsaved, and after "Restart Now" asks both again before
    // resuming the installation.
    void installAndRestart();

    bool automaticChecks() const;
    void setAutomaticChecks(bool on);
    bool automaticInstall() const;
    void setAutomaticInstall(bool on);

    // Published.
    const std::optional<std::string>& availableVersion() const { return availableVersion_; }
    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    bool installationPending() const { return installationPending_; }
    bool restartPending() const { return restartPending_; }
    const std::optional<std::string>& status() const { return status_; }
    // A feed address was configured; without one the package manager
    // updates this copy.
    bool hasFeed() const { return feedURL_.has_value(); }
    // The hourly timer is scheduled.
    bool timerScheduled() const { return timer_ != nullptr; }
    // The engine, for the shell to install its dialogs.
    UpdateEngine& engine() const { return *engine_; }

    // Whether the application may restart now; answers false until the
    // application delegate installs its predicate.
    std::function<bool()> canRestart = [] { return false; };
    // Documents with unsaved edits hold the restart back too.
    std::function<bool()> hasUnsavedDocuments = [] { return false; };
    // "Could Not Check for Updates" with the description.
    std::function<void(const std::string& description)> showCheckFailure;
    // "Restart Mirvak to Install Update?": true for "Restart Now".
    std::function<bool()> confirmRestart;

    // The download check: the feed's own HTTPS host, no user info, the
    // standard port. Untrusted downloads are sent to an address nobody
    // answers; trusted ones lose their credentials headers.
    static bool isTrustedDownload(const std::optional<Url>& download, const std::optional<Url>& feed);
    static UpdateDownload preparedDownload(UpdateDownload download, const std::optional<Url>& feed);

signals:
    void changed();

private:
    // UpdateEngine::Listener
    UpdateDownload prepareDownload(UpdateDownload download) override;
    void cycleFinished(const std::optional<std::string>& error) override;
    bool relaunchRequested(std::function<void()> resume) override;
    void willShowUpdate(const UpdateItem& item) override;
    void foundUpdate(const UpdateItem& item) override;
    void finishedShowingUpdate() override;
    void foundNoUpdate() override;
    void aborted(const std::string& error) override;
    void willInstall() override;

    template <class T>
    void publish(T& field, T value);
    bool restartBlocked() const;

    std::shared_ptr<UserDefaults> defaults_;
    std::optional<Url> feedURL_;
    std::shared_ptr<UpdateEngine> engine_;

    std::optional<std::string> availableVersion_;
    bool canCheckForUpdates_ = false;
    bool installationPending_ = false;
    bool started_ = false;
    bool engineStarted_ = false;
    std::optional<std::string> status_;
    bool restartPending_ = false;
    std::function<void()> installHandler_;
    QTimer* timer_ = nullptr;
    bool cycleActive_ = false;
    // The running cycle announced an installation.
    bool cycleAnnouncedInstall_ = false;
};

} // namespace mirvak
