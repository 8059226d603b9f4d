#pragma once

// Qt's headers first: moc cannot parse the standard library's <concepts>
// (reached through the core's headers) unless a Qt header came before.
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include "widgets/RecorderWidgetEntry.h"
#include "widgets/RecorderWidgetFamily.h"
#include "widgets/RecorderWidgetProvider.h"
#include "widgets/RecorderWidgetView.h"

#include <functional>
#include <vector>

namespace mirvak {

class RecordingAutomationClient;

// Drives one widget window the way a widget host drives a widget: it asks
// the provider for a timeline, shows its first entry, switches to the next
// at that entry's date, and asks for a new timeline at the reload date. It
// also asks at once when the snapshot file's folder changes (the
// application replaced the file), so the window follows the application
// without any other channel to it. A one-second timer redraws the running
// clock. Links go to the URL opener (the desktop's handler of mirvak:
// links by default); buttons go to the recording automation.
//
// Lives on the GUI thread; everything happens on its event loop.
class RecorderWidgetHost : public QObject {
    Q_OBJECT

public:
    using UrlOpener = std::function<void(const QString&)>;

    RecorderWidgetHost(RecorderWidgetFamily family, RecorderWidgetProvider provider,
                       RecordingAutomationClient* automation, UrlOpener openUrl = {}, QObject* parent = nullptr);
    ~RecorderWidgetHost() override;

    // Reads the first timeline and starts watching.
    void start();

    RecorderWidgetView& view() { return view_; }
    // The entry on screen.
    const RecorderWidgetEntry& shownEntry() const { return shown_; }

    // Asks the provider for a new timeline now.
    void reloadTimeline();
    bool snapshotFileExists() const;

signals:
    // After each entry was put on screen.
    void entryShown();

private:
    void show(const RecorderWidgetEntry& entry);
    void scheduleNextEntry();
    void watchSnapshotFolder();
    int millisecondsUntil(Date date) const;

    RecorderWidgetFamily family_;
    RecorderWidgetProvider provider_;
    RecordingAutomationClient* automation_;
    UrlOpener openUrl_;
    RecorderWidgetView view_;
    RecorderWidgetEntry shown_;
    std::vector<RecorderWidgetEntry> pending_;
    QTimer nextEntry_;
    QTimer reload_;
    QTimer clock_;
    QFileSystemWatcher watcher_;
    // Whether the snapshot file existed at the last reload.
    bool fileExisted_ = false;
};

} // namespace mirvak
