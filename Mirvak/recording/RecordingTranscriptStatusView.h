#pragma once

#include <QFrame>

#include <string>

class QLabel;
class QListView;
class QModelIndex;
class QPushButton;

namespace mirvak {

class LiveTranscriptListModel;
class RecorderStore;

// The workspace's card of the provisional live transcript: the recorder's
// live status line, then one row per live line (time, source, text and the
// live assistant's translation), newest at the bottom. The list follows the
// newest line until the user scrolls it by hand (the wheel or the scroll
// bar); "Follow Latest" resumes following and jumps to the bottom. A
// line's text is copied with Ctrl+C or its context menu.
class RecordingTranscriptStatusView : public QFrame {
    Q_OBJECT

public:
    // Live words come from the on-device recogniser the capture worker
    // runs; its first words follow once its speech model has loaded.
    static constexpr const char* processingPlaceholder =
        "Words appear here as the on-device speech recogniser (pocketsphinx, English) hears them, once its speech "
        "model has loaded. The finished transcript is prepared after you stop and save.";
    static constexpr const char* offPlaceholder = "Transcription is off for this recording.";
    // The recording permits transcription, but processing was switched off
    // when it started: the recorder then started no recogniser.
    static constexpr const char* processingOffPlaceholder =
        "No words will appear here: processing is switched off in Settings → Processing, so live transcription did "
        "not start for this recording. The finished transcript, too, is made only while processing is switched on.";

    explicit RecordingTranscriptStatusView(RecorderStore& store, QWidget* parent = nullptr);

    bool followsLatest() const { return followsLatest_; }
    void followLatest();
    // Puts a line's text (and its translation) on the clipboard.
    void copy(const QModelIndex& index);
    void redraw();

    QListView* list() const { return list_; }
    LiveTranscriptListModel* model() const { return model_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* placeholder() const { return placeholder_; }
    QPushButton* followButton() const { return follow_; }
    QPushButton* processingSettingsButton() const { return processingSettings_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopFollowing();

    RecorderStore& store_;
    bool followsLatest_ = true;
    double lastEnd_ = -1;
    LiveTranscriptListModel* model_;
    QLabel* status_;
    QLabel* placeholder_;
    QWidget* listArea_;
    QListView* list_;
    QPushButton* follow_;
    QPushButton* processingSettings_;
};

} // namespace mirvak
