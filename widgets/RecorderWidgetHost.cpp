#include "widgets/RecorderWidgetHost.h"

#include "widgets/RecordingAutomationClient.h"

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

namespace mirvak {

namespace {

constexpr int clockTickMilliseconds = 1000;

} // namespace

RecorderWidgetHost::RecorderWidgetHost(RecorderWidgetFamily family, RecorderWidgetProvider provider,
                                       RecordingAutomationClient* automation, UrlOpener openUrl, QObject* parent)
    : QObject(parent), family_(family), provider_(std::move(provider)), automation_(automation),
      openUrl_(openUrl ? std::move(openUrl) : [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); }),
      view_(family), shown_{Date{}, RecorderWidgetSnapshot::unavailable()} {
    view_.setWindowFlag(Qt::FramelessWindowHint);
    nextEntry_.setSingleShot(true);
    reload_.setSingleShot(true);
    connect(&nextEntry_, &QTimer::timeout, this, [this] {
        if (!pending_.empty()) {
            const RecorderWidgetEntry entry = pending_.front();
            pending_.erase(pending_.begin());
            show(entry);
            scheduleNextEntry();
        }
    });
    connect(&reload_, &QTimer::timeout, this, &RecorderWidgetHost::reloadTimeline);
    clock_.setInterval(clockTickMilliseconds);
    connect(&clock_, &QTimer::timeout, this, [this] { view_.updateClock(provider_.now()); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        // The folder may have been created or replaced: watch it again. The
        // application rewrites the file every 30 s only to renew its date,
        // which the regular reload picks up; what changes the widget comes
        // with the application's reload signal. Only the file's appearing
        // or going away is a reason of its own.
        watchSnapshotFolder();
        if (snapshotFileExists() != fileExisted_) {
            reloadTimeline();
        }
    });
    if (automation_ != nullptr) {
        connect(automation_, &RecordingAutomationClient::timelinesChanged, this, &RecorderWidgetHost::reloadTimeline);
    }
    connect(&view_, &RecorderWidgetView::linkActivated, this, [this](const QString& url) { openUrl_(url); });
    connect(&view_, &RecorderWidgetView::intentTriggered, this, [this](RecorderWidgetIntent intent) {
        if (automation_ != nullptr) {
            automation_->run(intent);
        }
    });
}

RecorderWidgetHost::~RecorderWidgetHost() = default;

void RecorderWidgetHost::start() {
    watchSnapshotFolder();
    reloadTimeline();
    clock_.start();
}

bool RecorderWidgetHost::snapshotFileExists() const {
    const auto storage = provider_.storage();
    std::error_code error;
    return storage && std::filesystem::exists(storage->fileURL, error);
}

void RecorderWidgetHost::reloadTimeline() {
    fileExisted_ = snapshotFileExists();
    RecorderWidgetTimeline timeline = provider_.timeline();
    pending_ = std::move(timeline.entries);
    if (pending_.empty()) {
        return;
    }
    const RecorderWidgetEntry first = pending_.front();
    pending_.erase(pending_.begin());
    show(first);
    scheduleNextEntry();
    reload_.start(millisecondsUntil(timeline.reloadAfter));
}

void RecorderWidgetHost::show(const RecorderWidgetEntry& entry) {
    shown_ = entry;
    view_.setContent(RecorderWidgetContent{entry.snapshot, entry.date, family_});
    view_.updateClock(provider_.now());
    emit entryShown();
}

void RecorderWidgetHost::scheduleNextEntry() {
    if (pending_.empty()) {
        nextEntry_.stop();
        return;
    }
    nextEntry_.start(millisecondsUntil(pending_.front().date));
}

void RecorderWidgetHost::watchSnapshotFolder() {
    if (!watcher_.directories().isEmpty()) {
        watcher_.removePaths(watcher_.directories());
    }
    const auto storage = provider_.storage();
    if (!storage) {
        return;
    }
    // Until the application has made the shared folder, the nearest folder
    // above it that exists is watched, and the watch moves down as the
    // folders appear. The widget itself never creates anything.
    const auto nearestExisting = [&storage] {
        std::error_code error;
        std::filesystem::path folder = storage->fileURL.parent_path();
        while (!std::filesystem::is_directory(folder, error) && folder.has_parent_path() &&
               folder != folder.parent_path()) {
            folder = folder.parent_path();
        }
        return folder;
    };
    // A folder made below the watched one between looking and watching
    // raises no event, and neither would anything made inside it later:
    // look again once watching, and move down until nothing changed.
    std::filesystem::path folder = nearestExisting();
    for (;;) {
        watcher_.addPath(QString::fromStdString(folder.string()));
        const std::filesystem::path deeper = nearestExisting();
        if (deeper == folder) {
            return;
        }
        watcher_.removePath(QString::fromStdString(folder.string()));
        folder = deeper;
    }
}

int RecorderWidgetHost::millisecondsUntil(Date date) const {
    const double milliseconds = std::ceil((date.secondsSince1970 - provider_.now().secondsSince1970) * 1000);
    if (!(milliseconds > 0)) {
        return 0;
    }
    return static_cast<int>(std::min(milliseconds, static_cast<double>(std::numeric_limits<int>::max())));
}

} // namespace mirvak
