#pragma once

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/automation/RecordingAutomationActions.h"
#include "Mirvak/recording/automation/WidgetSnapshotWriter.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/surfaces/RecorderWidgetSnapshot.h"

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace mirvak {

// The application's side of the recorder widget: builds the widget's
// snapshot from the recorder and the automation's status, writes it to the
// shared status file, and asks the widget to reload only when what it shows
// changed. A publication starts at construction, on a change of what the
// widget shows of the recorder, and every 30 s (so the file's date stays
// fresh); requests during a publication are folded into at most three
// passes.
//
// The recorder announces every change of any of its fields (health each
// second, every live transcript line): the publisher keeps a small key of
// the fields it shows and publishes only when that key differs.
//
// Threading: GUI thread; only the file write leaves it.
class WidgetSnapshotPublisher : public QObject {
    Q_OBJECT

public:
    struct Functions {
        // The automation's status, answered on the GUI thread.
        std::function<void(RecordingAutomationActions::Answer<RecorderAutomationSnapshot>)> readStatus;
        // Writes the snapshot; answers on the GUI thread.
        std::function<void(const RecorderWidgetSnapshot&, std::function<void(std::exception_ptr)>)> writeSnapshot;
        // Asks the widget to reload what it shows.
        std::function<void()> reloadTimeline;
        // Calls its argument once, 30 s later on a clock that counts
        // through suspend.
        std::function<void(QObject* context, std::function<void()>)> heartbeat;
        std::function<Date()> now;
    };

    static constexpr int heartbeatSeconds = 30;
    static constexpr std::string_view problemPrefix = "Widget status could not be shared. ";

    // With the application's functions: the shared automation's status,
    // the shared folder's file, the automation's reload signal.
    explicit WidgetSnapshotPublisher(RecorderStore& store, QObject* parent = nullptr);
    WidgetSnapshotPublisher(RecorderStore& store, Functions functions, QObject* parent = nullptr);
    ~WidgetSnapshotPublisher() override;

    void schedulePublish();

    bool isPublishing() const { return publishing_; }
    const std::optional<RecorderWidgetSnapshot>& lastSnapshot() const { return lastSnapshot_; }

    // "Summarizing", "Transcribing" or "Processing queued" for each meeting
    // with a running or queued job, from the first such job in the list.
    static std::map<std::string, std::string> processingLabels(const std::vector<ProcessingJob>& jobs);

private:
    // What the widget shows of the recorder, compared on each change.
    struct WatchedKey {
        bool isRecording = false;
        bool isPaused = false;
        bool isQuitting = false;
        std::int64_t archiveRevision = 0;
        std::int64_t organizationRevision = 0;
        std::string title;
        bool showTitles = false;
        bool hasProcessing = false;
        std::int64_t processingRevision = 0;
        std::string jobs;
        bool operator==(const WatchedKey&) const = default;
    };

    WatchedKey watchedKey() const;
    void storeChanged();
    void armHeartbeat();
    void drain();
    void afterPass(bool retryWanted);
    void finishDrain();
    // One pass; `done(true)` when the recorder moved during the status read
    // and nothing was written (only with `allowRetry`).
    void publishOnce(bool allowRetry, std::function<void(bool)> done);

    QPointer<RecorderStore> store_;
    Functions functions_;
    WidgetSnapshotWriter writer_;
    std::optional<WatchedKey> watched_;
    std::size_t processingListener_ = 0;
    bool publishing_ = false;
    bool pending_ = false;
    int attempt_ = 0;
    std::optional<RecorderWidgetSnapshot> lastSnapshot_;
};

} // namespace mirvak
