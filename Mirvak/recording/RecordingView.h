#pragma once

#include "Mirvak/recording/RecordingWorkspaceView.h"

#include <QWidget>

#include <string>

class QScrollArea;
class QVBoxLayout;

namespace mirvak {

class RecorderStore;

// The recording area of the main window. It draws nothing of its own: it
// shows the setup page while nothing records, the recording workspace of
// the meeting being recorded once the recorder lists it (one workspace per
// meeting id, kept across a pause), and the live recording page in
// between, and swaps them as the recorder changes. The page that goes is
// deleted once control has returned to the event loop, so a page whose own
// action started the recording finishes that action first.
class RecordingView : public QWidget {
    Q_OBJECT

public:
    explicit RecordingView(RecorderStore& store, RecordingWorkspaceSlots panels = {}, QWidget* parent = nullptr);

    // "setup", "live", or "workspace:" and the meeting id.
    const std::string& presentation() const { return presentation_; }
    QWidget* page() const { return page_; }
    void refresh();

private:
    RecorderStore& store_;
    RecordingWorkspaceSlots slots_;
    QVBoxLayout* layout_;
    std::string presentation_;
    QWidget* page_ = nullptr;
    bool refreshScheduled_ = false;
};

} // namespace mirvak
