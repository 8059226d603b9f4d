#pragma once

#include "Mirvak/review/ReviewDeepLinkAction.h"
#include "Mirvak/review/ReviewMeetingCommand.h"
#include "Mirvak/review/ReviewPlaybackCommand.h"
#include "Mirvak/review/ReviewPlaybackSpeedCommand.h"
#include "Mirvak/ui/ReviewTranscriptCommand.h"
#include "Mirvak/review/TranscriptFindModel.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace mirvak {

// What the focused view tree of one main window publishes for the menu
// commands: the review's meeting command, its "add a note at the playhead"
// action, its transcript panel's command and its link action. Each window has its own registry, so the menu bar of a window
// acts on that window's review only. A publisher names itself, and only
// the current publisher's withdrawal clears a value.
//
// Threading: GUI thread only.
class FocusedValues : public QObject {
    Q_OBJECT

public:
    explicit FocusedValues(QObject* parent = nullptr) : QObject(parent) {}

    // The registry of the window that holds `widget`; none outside a main
    // window.
    static FocusedValues* of(const QWidget* widget);

    // The meeting under review, for the commands that export it.
    const std::optional<ReviewMeetingCommand>& reviewMeeting() const { return reviewMeeting_; }
    void publishReviewMeeting(const void* owner, std::optional<ReviewMeetingCommand> command);
    const std::function<void()>& reviewNoteAtPlayhead() const { return reviewNote_; }
    void publishReviewNote(const void* owner, std::function<void()> action);
    const std::optional<ReviewTranscriptCommand>& reviewTranscript() const { return reviewTranscript_; }
    void publishReviewTranscript(const void* owner, std::optional<ReviewTranscriptCommand> command);
    const std::optional<ReviewDeepLinkAction>& reviewDeepLink() const { return reviewDeepLink_; }
    void publishReviewDeepLink(const void* owner, std::optional<ReviewDeepLinkAction> action);
    // The review's playback (play, pause, skip) and speed commands for the
    // Playback menu.
    const std::optional<ReviewPlaybackCommand>& reviewPlayback() const { return reviewPlayback_; }
    const std::optional<ReviewPlaybackSpeedCommand>& reviewPlaybackSpeed() const { return reviewPlaybackSpeed_; }
    void publishReviewPlayback(const void* owner, std::optional<ReviewPlaybackCommand> playback,
                               std::optional<ReviewPlaybackSpeedCommand> speed);
    // The transcript panel's find model while the panel takes the find
    // commands.
    TranscriptFindModel* transcriptFind() const { return transcriptFind_; }
    void publishTranscriptFind(const void* owner, TranscriptFindModel* find);

    // Clears what `owner` published (a review going away).
    void withdraw(const void* owner);

signals:
    void changed();

private:
    std::optional<ReviewMeetingCommand> reviewMeeting_;
    const void* reviewMeetingOwner_ = nullptr;
    std::function<void()> reviewNote_;
    const void* reviewNoteOwner_ = nullptr;
    std::optional<ReviewTranscriptCommand> reviewTranscript_;
    const void* reviewTranscriptOwner_ = nullptr;
    std::optional<ReviewDeepLinkAction> reviewDeepLink_;
    const void* reviewDeepLinkOwner_ = nullptr;
    std::optional<ReviewPlaybackCommand> reviewPlayback_;
    std::optional<ReviewPlaybackSpeedCommand> reviewPlaybackSpeed_;
    const void* reviewPlaybackOwner_ = nullptr;
    QPointer<TranscriptFindModel> transcriptFind_;
    const void* transcriptFindOwner_ = nullptr;
};

} // namespace mirvak
