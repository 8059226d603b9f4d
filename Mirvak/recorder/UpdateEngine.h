#pragma once

#include "MirvakCore/platform/Url.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirvak {

// An update the engine found.
struct UpdateItem {
    std::string displayVersion;
    bool operator==(const UpdateItem&) const = default;
};

// A download the engine is about to make; the controller may rewrite it.
struct UpdateDownload {
    std::optional<Url> url;
    std::vector<std::pair<std::string, std::string>> headers;
};

// What drives updates: reads the feed, checks, downloads and, where the
// platform allows it, installs. The update controller (MirvakUpdater)
// decides when it may check; the engine reports through its Listener.
//
// Every call and every report happens on the GUI thread. Each check the
// controller starts ends with exactly one cycleFinished().
class UpdateEngine {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // About to download: the request as it will be sent.
        virtual UpdateDownload prepareDownload(UpdateDownload download) = 0;
        // The cycle ended; `error` is its description when it failed.
        virtual void cycleFinished(const std::optional<std::string>& error) = 0;
        // Wants to relaunch the application to install; `resume` continues
        // the installation. Answers whether the relaunch is postponed.
        virtual bool relaunchRequested(std::function<void()> resume) = 0;
        // An update is about to be shown (by the engine or the application).
        virtual void willShowUpdate(const UpdateItem& item) = 0;
        virtual void foundUpdate(const UpdateItem& item) = 0;
        virtual void finishedShowingUpdate() = 0;
        virtual void foundNoUpdate() = 0;
        virtual void aborted(const std::string& error) = 0;
        virtual void willInstall() = 0;
    };

    virtual ~UpdateEngine() = default;

    // Called once by the controller before anything else.
    virtual void setListener(Listener* listener) = 0;
    // Starts the engine; throws mirvak::Error (its description is shown)
    // when it cannot.
    virtual void start() = 0;
    // Whether a check can run right now.
    virtual bool canCheckNow() const = 0;
    // A check that shows what it finds to the user.
    virtual void checkUserInitiated() = 0;
    // A scheduled check; with automatic downloads it fetches the update.
    virtual void checkInBackground() = 0;
    // A check that shows nothing and only reports.
    virtual void checkInformationOnly() = 0;
    virtual void setAutomaticChecks(bool on) = 0;
    virtual void setAutomaticDownloads(bool on) = 0;
};

} // namespace mirvak
