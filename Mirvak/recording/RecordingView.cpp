#include "Mirvak/recording/RecordingView.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/LiveRecordingPage.h"
#include "Mirvak/recording/RecordingSetupView.h"
#include "Mirvak/ui/AccessibleEventFilter.h"
#include "Mirvak/ui/ScrollPane.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace mirvak {

RecordingView::RecordingView(RecorderStore& store, RecordingWorkspaceSlots panels, QWidget* parent)
    : QWidget(parent), store_(store), slots_(std::move(panels)) {
    setObjectName("recording-view");
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // The recorder notifies once per field, and one step of the recorder
    // writes several (a pause ends the worker before it marks the
    // recording paused): the view follows once per turn of the event loop,
    // so no passing state swaps the page.
    connect(&store_, &RecorderStore::changed, this, [this] {
        if (!refreshScheduled_) {
            refreshScheduled_ = true;
            QMetaObject::invokeMethod(
                this, [this] {
                    refreshScheduled_ = false;
                    refresh();
                },
                Qt::QueuedConnection);
        }
    });
    refresh();
}

void RecordingView::refresh() {
    std::optional<ArchiveEntry> entry = store_.isRecording() ? store_.activeEntry() : std::nullopt;
    const std::string wanted = entry                  ? "workspace:" + entry->meeting.id()
                               : store_.isRecording() ? std::string("live")
                                                      : std::string("setup");
    if (wanted == presentation_) {
        return;
    }
    presentation_ = wanted;
    if (page_) {
        AccessibleEventFilter::leaving(page_);
        page_->hide();
        page_->deleteLater();
    }
    if (entry) {
        page_ = new RecordingWorkspaceView(store_, std::move(*entry), slots_, this);
    } else if (wanted == "live") {
        auto* scroll = ScrollPane().named("recording-live-scroll").horizontalBar(Qt::ScrollBarAsNeeded).overWallpaper().make(this);
        scroll->setWidget(new LiveRecordingPage(store_, scroll));
        page_ = scroll;
    } else {
        page_ = new RecordingSetupView(store_, this);
    }
    layout_->addWidget(page_);
    page_->show();
}

} // namespace mirvak
