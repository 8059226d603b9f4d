#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"

#include <QWidget>

#include <functional>

class QScrollArea;
class QSplitter;
class QToolButton;
class QVBoxLayout;

namespace mirvak {

class RecorderStore;

// What the workspace takes from outside: the live insights panel and the
// brief of the meeting's calendar event (the shell's; left out when empty)
// and, for tests, a pane in place of the recording notes panel.
struct RecordingWorkspaceSlots {
    std::function<QWidget*(RecorderStore&, QWidget* parent)> liveInsights;
    std::function<QWidget*(RecorderStore&, const ArchiveEntry&, QWidget* parent)> brief;
    std::function<QWidget*(RecorderStore&, const ArchiveEntry&, QWidget* parent)> notes;
};

// The recording area while a listed meeting is being recorded: the session
// header across the top, then a main column of the live panels (inputs,
// live transcript, live insights, "Ask about this call" and a collapsed
// "Recording details & diagnostics" group) beside the notes pane, or, when
// the workspace is narrower than 820 points, one scrolling column with the
// notes below. Switching between the two layouts moves the panels instead
// of rebuilding them, so a draft and the transcript's scroll position stay.
class RecordingWorkspaceView : public QWidget {
    Q_OBJECT

public:
    static constexpr int compactBelow = 820;

    RecordingWorkspaceView(RecorderStore& store, ArchiveEntry entry, RecordingWorkspaceSlots panels = {},
                           QWidget* parent = nullptr);

    const ArchiveEntry& entry() const { return entry_; }
    bool compact() const { return compact_; }
    static bool isCompact(double width) { return width < compactBelow; }

    QWidget* mainColumn() const { return mainColumn_; }
    QWidget* notesPane() const { return notes_; }
    QToolButton* diagnosticsToggle() const { return diagnosticsToggle_; }
    QWidget* diagnostics() const { return diagnostics_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setCompact(bool compact);

    RecorderStore& store_;
    ArchiveEntry entry_;
    bool compact_ = false;
    bool laidOut_ = false;
    QVBoxLayout* body_ = nullptr;
    QWidget* mainColumn_ = nullptr;
    QWidget* notes_ = nullptr;
    QToolButton* diagnosticsToggle_ = nullptr;
    QWidget* diagnostics_ = nullptr;
    QSplitter* split_ = nullptr;
    QScrollArea* wideScroll_ = nullptr;
    QScrollArea* compactScroll_ = nullptr;
    QWidget* compactColumn_ = nullptr;
};

} // namespace mirvak
