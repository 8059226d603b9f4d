#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QKeyEvent;

namespace mirvak {

class ReviewPlaybackModel;

// The space bar of one review: an event filter on the application that
// plays or pauses the review when a plain Space press is meant for the
// review's window and nothing there wants the key itself.
//
// It takes a key press only when all of these hold: the monitor is enabled
// and its review still exists; the key is Space with no Shift, Ctrl, Alt or
// Meta (keypad and group-switch flags ignored) and no auto-repeat; the
// press goes to the window of `windowWidget`, which is active and whose
// object name begins with "main"; the focus widget takes no text and is no
// control; and the focus lies outside the player view, whose controls keep
// the space bar. Everything else passes on untouched. GUI thread only.
class PlaybackSpaceKeyMonitor : public QObject {
    Q_OBJECT

public:
    explicit PlaybackSpaceKeyMonitor(QObject* parent = nullptr);
    ~PlaybackSpaceKeyMonitor() override;

    bool isEnabled() const { return isEnabled_; }
    void setEnabled(bool enabled) { isEnabled_ = enabled; }
    // A widget of the review: its window is the review's window.
    void setWindowWidget(QWidget* widget) { windowWidget_ = widget; }
    // Remembers the review and installs the filter once.
    void install(ReviewPlaybackModel* playback);
    void remove();
    bool isInstalled() const { return installed_; }

    // True when the press was used.
    bool handleKeyPress(QObject* target, const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isEnabled_ = false;
    QPointer<QWidget> windowWidget_;
    QPointer<ReviewPlaybackModel> playback_;
    bool installed_ = false;
};

} // namespace mirvak
