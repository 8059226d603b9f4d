/*
 * Drives an UpdateEngine through update cycles and publishes the outcome in fields that emit
 * changed(). start() allows checks and, outside tests, sets up an hourly one. checkForUpdates()
 * starts the engine on first use, picks the kind of check and marks the cycle active; the engine
 * reports back through the listener methods until cycleFinished() ends the cycle. A relaunch the
 * engine asks for is kept as a handler, which installAndRestart() runs once nothing blocks it and
 * the user agrees.
 */
#include "Mirvak/recorder/MirvakUpdater.h"

#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace mirvak {
namespace {

constexpr std::chrono::seconds checkInterval{3600};

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

MirvakUpdater::MirvakUpdater(std::shared_ptr<UserDefaults> defaults, std::optional<Url> feedURL,
                             std::shared_ptr<UpdateEngine> engine, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), feedURL_(std::move(feedURL)), engine_(std::move(engine)) {
    engine_->setListener(this);
}

// The engine is shared and may outlive this object, so it must not keep a pointer to it.
MirvakUpdater::~MirvakUpdater() { engine_->setListener(nullptr); }

// Takes the first line of a text file beside the executable, found through /proc/self/exe so that
// the working directory does not matter. A missing file, an empty one or another scheme gives
// none.
std::optional<Url> MirvakUpdater::bundleFeedURL() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    std::ifstream file(executable.parent_path() / "update-feed.txt");
    std::string line;
    if (!file || !std::getline(file, line)) {
        return std::nullopt;
    }
    auto url = Url::parse(text::trimmed(line));
    if (!url || (url->scheme() != "https" && url->scheme() != "http")) {
        return std::nullopt;
    }
    return url;
}

// An unchanged value emits nothing. The field is set before the signal, so slots read the new
// value.
template <class T>
void MirvakUpdater::publish(T& field, T value) {
    if (field == value) {
        return;
    }
    field = std::move(value);
    emit changed();
}

bool MirvakUpdater::automaticChecks() const { return defaults_->boolean(automaticChecksKey).value_or(true); }
void MirvakUpdater::setAutomaticChecks(bool on) { defaults_->setBoolean(automaticChecksKey, on); }
bool MirvakUpdater::automaticInstall() const { return defaults_->boolean(automaticInstallKey).value_or(false); }
void MirvakUpdater::setAutomaticInstall(bool on) {
    defaults_->setBoolean(automaticInstallKey, on);
    // Passed on at once, so a background check still fetching its feed already follows the new
    // setting.
    engine_->setAutomaticDownloads(on);
}

void MirvakUpdater::start() {
    if (started_) {
        return;
    }
    started_ = true;
    // The timer below does the scheduling, so the engine is told not to check by itself.
    engine_->setAutomaticChecks(false);
    engine_->setAutomaticDownloads(automaticInstall());
    publish(canCheckForUpdates_, true);
    const char* testing = std::getenv("MIRVAK_RUNNING_TESTS");
    if (testing != nullptr && std::strcmp(testing, "1") == 0) {
        // Under test a check can still be requested, but none starts by itself.
        return;
    }
    timer_ = new QTimer(this);
    timer_->setInterval(checkInterval);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Read at each tick, so a changed setting counts without a restart.
        if (automaticChecks()) {
            checkForUpdates(false);
        }
    });
    timer_->start();
    if (automaticChecks()) {
        checkForUpdates(false);
    }
}

void MirvakUpdater::checkForUpdates(bool userInitiated) {
    if (!canCheckForUpdates_) {
        return;
    }
    if (cycleActive_) {
        // The engine holds an update it is about to show: bring it forward.
        if (userInitiated && engine_->canCheckNow()) {
            // Reached once willShowUpdate() has allowed checks again within a running cycle. A
            // timer tick in that state is dropped.
            engine_->checkUserInitiated();
        }
        return;
    }
    // Cleared first because cycleFinished() stores an error only while no status is set.
    publish(status_, std::optional<std::string>());
    if (!engineStarted_) {
        try {
            engine_->start();
        } catch (const std::exception& error) {
            publish(status_, std::optional<std::string>(error.what()));
            if (userInitiated && showCheckFailure) {
                showCheckFailure(error.what());
            }
            return;
        }
        // Set only after a successful start, so a failed one is tried again at the next check.
        engineStarted_ = true;
    }
    // The cycle is marked before the engine is called, since an engine may report its end from
    // within the call.
    cycleActive_ = true;
    cycleAnnouncedInstall_ = false;
    publish(canCheckForUpdates_, false);
    if (userInitiated) {
        engine_->checkUserInitiated();
    } else if (automaticInstall()) {
        engine_->checkInBackground();
    } else {
        engine_->checkInformationOnly();
    }
}

bool MirvakUpdater::restartBlocked() const { return !canRestart() || hasUnsavedDocuments(); }

void MirvakUpdater::installAndRestart() {
    if (restartBlocked()) {
        publish(status_, std::optional<std::string>(restartBlockedMessage));
        return;
    }
    // With no question to ask, nothing restarts. Here and when blocked, the handler is kept for a
    // later attempt.
    if (!confirmRestart || !confirmRestart()) {
        return;
    }
    // The state may have changed while the question was open.
    if (restartBlocked()) {
        return;
    }
    // Taken out before it runs, so a nested call cannot resume twice. The null assignment is
    // needed because a moved-from std::function has an unspecified state.
    std::function<void()> resume = std::move(installHandler_);
    installHandler_ = nullptr;
    publish(restartPending_, false);
    if (resume) {
        resume();
    }
}

// Both addresses must be HTTPS on the same host, compared without case, and the download may carry
// no user info and no port but 443. A subdomain of the feed's host or port 8443 is refused.
bool MirvakUpdater::isTrustedDownload(const std::optional<Url>& download, const std::optional<Url>& feed) {
    if (!download || !feed) {
        return false;
    }
    if (!feed->host() || feed->scheme() != "https" || download->scheme() != "https") {
        return false;
    }
    if (!download->host() || lowercased(*download->host()) != lowercased(*feed->host())) {
        return false;
    }
    if (download->hasUserInfo()) {
        return false;
    }
    return !download->port() || *download->port() == "443";
}

UpdateDownload MirvakUpdater::preparedDownload(UpdateDownload download, const std::optional<Url>& feed) {
    if (!isTrustedDownload(download.url, feed)) {
        // The refused address is replaced, so the engine never requests it.
        download.url = Url::parse("http://127.0.0.1:1/rejected-update");
        return download;
    }
    // Names are compared in lower case, so "Cookie" and "COOKIE" both go; other headers stay.
    std::erase_if(download.headers, [](const auto& header) {
        const std::string name = lowercased(header.first);
        return name == "authorization" || name == "cookie";
    });
    return download;
}

UpdateDownload MirvakUpdater::prepareDownload(UpdateDownload download) {
    return preparedDownload(std::move(download), feedURL_);
}

void MirvakUpdater::cycleFinished(const std::optional<std::string>& error) {
    cycleActive_ = false;
    publish(canCheckForUpdates_, true);
    // A status set during the cycle, such as the blocked-restart message, is kept over the error.
    if (!status_ && error) {
        publish(status_, error);
    }
    // An installation this cycle announced did not happen after all: quit
    // must not stay refused for the rest of the run.
    if (error && cycleAnnouncedInstall_) {
        publish(installationPending_, false);
    }
    cycleAnnouncedInstall_ = false;
}

// The handler is stored before the question, so a refusal leaves the restart pending. The result
// is true whether or not the restart went ahead.
bool MirvakUpdater::relaunchRequested(std::function<void()> resume) {
    installHandler_ = std::move(resume);
    publish(restartPending_, true);
    installAndRestart();
    return true;
}

void MirvakUpdater::willShowUpdate(const UpdateItem& item) {
    publish(availableVersion_, std::optional<std::string>(item.displayVersion));
    // Allowed before the cycle ends, so the user can bring the shown update forward.
    publish(canCheckForUpdates_, true);
}

void MirvakUpdater::foundUpdate(const UpdateItem& item) {
    publish(availableVersion_, std::optional<std::string>(item.displayVersion));
}

void MirvakUpdater::finishedShowingUpdate() { publish(availableVersion_, std::optional<std::string>()); }
void MirvakUpdater::foundNoUpdate() { publish(availableVersion_, std::optional<std::string>()); }
void MirvakUpdater::aborted(const std::string&) { publish(availableVersion_, std::optional<std::string>()); }

void MirvakUpdater::willInstall() {
    // Lets cycleFinished() withdraw the pending installation if this same cycle ends in an error.
    cycleAnnouncedInstall_ = true;
    publish(installationPending_, true);
}

} // namespace mirvak
