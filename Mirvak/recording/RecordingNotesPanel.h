#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"

#include <QWidget>

namespace mirvak {

class MarkedMomentsView;
class RecorderStore;
class RecordingNoteComposer;
class RecordingNoteComposerView;

// The notes column of the recording workspace: the "Notes" heading, the
// meeting's note editor and, below a divider, the moments marked so far.
// It keeps the composer it was made with for its whole life; the recorder
// keeps one composer per meeting, so a new panel for the same meeting shows
// the same draft. Whether a note may begin follows the recorder, so the
// editor is read again on each of its changes.
class RecordingNotesPanel : public QWidget {
    Q_OBJECT

public:
    RecordingNotesPanel(RecorderStore& store, ArchiveEntry entry, RecordingNoteComposer& composer,
                        QWidget* parent = nullptr);

    const ArchiveEntry& entry() const { return entry_; }
    RecordingNoteComposerView* composerView() const { return composerView_; }
    MarkedMomentsView* momentsPanel() const { return moments_; }

private:
    ArchiveEntry entry_;
    RecordingNoteComposerView* composerView_;
    MarkedMomentsView* moments_ = nullptr;
};

} // namespace mirvak
