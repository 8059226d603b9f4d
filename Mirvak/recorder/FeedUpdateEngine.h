#pragma once

#include "Mirvak/recorder/UpdateEngine.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

class LLMTransport;

// The update engine of this desktop: reads a JSON feed over HTTPS,
//   {"version": "0.2.0", "url": "https://…/mirvak_0.2.0_amd64.deb",
//    "sha256": "<64 hex digits>"}
// and reports whether its version is newer than the running one. The
// background check also downloads the package, through the controller's
// download check, into the cache folder once its SHA-256 matches the
// feed's. Installing is the package manager's work (as root), so this
// engine never announces an installation or a relaunch.
//
// Without a feed address it cannot start: this copy is updated by the
// system's package manager. Network work runs off the GUI thread; every
// report comes on the GUI thread.
class FeedUpdateEngine : public QObject, public UpdateEngine {
    Q_OBJECT

public:
    static constexpr const char* packageManagerMessage =
        "This copy of Mirvak is updated by your system’s package manager.";

    struct Options {
        std::optional<Url> feed;
        std::string currentVersion;
        // Where a verified download is kept.
        std::filesystem::path cacheFolder;
        // The project's HTTP transport by default.
        std::shared_ptr<LLMTransport> transport;
        // For tests: trusted certificate authorities and address overrides
        // (see HttpRequest).
        std::optional<std::string> certificateAuthorities;
        std::vector<std::string> connectTo;
    };

    explicit FeedUpdateEngine(Options options, QObject* parent = nullptr);
    ~FeedUpdateEngine() override;

    void setListener(Listener* listener) override { listener_ = listener; }
    void start() override;
    bool canCheckNow() const override { return !busy_; }
    void checkUserInitiated() override;
    void checkInBackground() override;
    void checkInformationOnly() override;
    void setAutomaticChecks(bool on) override { automaticChecks_ = on; }
    void setAutomaticDownloads(bool on) override { automaticDownloads_ = on; }

    // Shows the result of a user-initiated check (a dialog of the
    // application): the update found, or none; without it nothing is shown.
    std::function<void(const std::optional<UpdateItem>& item)> presentUpdate;

    // Whether `candidate` is a newer dotted version than `current`
    // ("0.10.0" is newer than "0.9.3"; missing parts count as 0).
    static bool isNewer(const std::string& candidate, const std::string& current);
    // The verified package of the last background check.
    const std::optional<std::filesystem::path>& downloaded() const { return downloaded_; }

private:
    enum class Kind { userInitiated, background, informationOnly };
    struct Feed {
        std::string version;
        std::optional<Url> url;
        std::string sha256;
    };

    void check(Kind kind);
    void fetched(Kind kind, Feed feed);
    void download(const Feed& feed);
    void finish(const std::optional<std::string>& error);

    Options options_;
    Listener* listener_ = nullptr;
    bool busy_ = false;
    bool automaticChecks_ = false;
    bool automaticDownloads_ = false;
    std::optional<UpdateItem> shown_;
    std::optional<std::filesystem::path> downloaded_;
};

} // namespace mirvak
