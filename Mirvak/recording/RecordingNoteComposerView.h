#pragma once

#include "Mirvak/recording/RecordingNoteComposerRules.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QMessageBox;

namespace mirvak {

class ProblemLabel;
class RecordingNoteComposer;

// The editor of one recording note: a header naming the open note, a text
// field bound both ways to the composer's text, a status line or the
// problem block (Retry Saving, Discard Unsaved Changes with a
// confirmation), and the New Note button. It redraws from the composer's
// `changed()`; what it shows that depends on the recorder (whether a note
// may begin) is read again on `refresh()`, which the host calls when the
// recorder changes.
class RecordingNoteComposerView : public QWidget {
    Q_OBJECT

public:
    explicit RecordingNoteComposerView(RecordingNoteComposer& composer, QWidget* parent = nullptr);

    void refresh();
    RecordingNoteComposerRules::State state() const;

    // Asks before discarding, as the problem block's button does; the
    // confirmation is window-modal and returns at once.
    void confirmDiscard();
    QMessageBox* discardConfirmation() const;

private:
    RecordingNoteComposer& composer_;
    QLabel* headerIcon_;
    QLabel* header_;
    QProgressBar* saving_;
    QPlainTextEdit* editor_;
    QLabel* status_;
    ProblemLabel* problem_;
    QPushButton* retry_;
    QPushButton* discard_;
    QLabel* footerHint_;
    QPushButton* newNote_;
    QPointer<QMessageBox> confirmation_;
};

} // namespace mirvak
