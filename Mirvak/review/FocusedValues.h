#pragma once

#include "Mirvak/review/ReviewDeepLinkAction.h"
#include "Mirvak/review/ReviewPlaybackCommand.h"
#include "Mirvak/review/ReviewMeetingCommand.h"
#include "Mirvak/review/ReviewPlaybackSpeedCommand.h"
#include "Mirvak/ui/ArchiveViewModeBinding.h"
#include "Mirvak/ui/ReviewTranscriptCommand.h"
#include "Mirvak/review/TranscriptFindModel.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace mirvak {

// The toolbar search field's keyboard focus as the Find command moves it:
// whether the field has the focus, and giving it (true) or taking it away.
struct ArchiveSearchFocus {
    std::function<bool()> get;
    std::function<void(bool)> set;
};

// What the focused view tree of one main window publishes for the menu
// commands: the review's meeting command, its "add a note at the playhead"
// action, its transcript panel's command and its link action, and the
// archive's search focus, organisation sheets and view mode. Each window has its own registry, so the menu bar of a window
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

    // The archive's values: the toolbar search field's focus, whether an
    // organisation sheet of the browser is open, the browser's view mode
    // while the archive is shown, and the review's meeting for the
    // "Meeting" menu.
    const std::optional<ArchiveSearchFocus>& archiveSearchFocus() const { return archiveSearchFocus_; }
    void publishArchiveSearchFocus(const void* owner, std::optional<ArchiveSearchFocus> focus);
    std::optional<bool> archiveOrganizationEditorPresented() const { return organizationEditorPresented_; }
    void publishArchiveOrganizationEditorPresented(const void* owner, std::optional<bool> presented);
    const std::optional<ArchiveViewModeBinding>& archiveViewMode() const { return archiveViewMode_; }
    void publishArchiveViewMode(const void* owner, std::optional<ArchiveViewModeBinding> mode);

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
    std::optional<ArchiveSearchFocus> archiveSearchFocus_;
    const void* archiveSearchFocusOwner_ = nullptr;
    std::optional<bool> organizationEditorPresented_;
    const void* organizationEditorOwner_ = nullptr;
    std::optional<ArchiveViewModeBinding> archiveViewMode_;
    const void* archiveViewModeOwner_ = nullptr;
    QPointer<TranscriptFindModel> transcriptFind_;
    const void* transcriptFindOwner_ = nullptr;
};

} // namespace mirvak
