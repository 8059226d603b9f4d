#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QObject>

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/review/DeepLinkNotice.h"
#include "Mirvak/ui/NoticeTimers.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/surfaces/MirvakDeepLink.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mirvak {

// Takes the application's own links (opened from other programs, the
// command line or the desktop's URL handler), hands each readable one to
// the recorder and keeps a notice of why a link could not be followed.
//
// Before the recorder exists (library start-up still running) the latest
// readable link is parked, replacing an earlier one silently, and
// delivered on attach. A link the recorder refuses is dropped, not kept
// for a retry: the notice asks the user to open it again. Every link that
// reaches the recorder, followed or refused, ends with the main window
// brought forward.
//
// A notice expires after `noticeDuration` unless a newer notice replaced
// it (which gets its own full duration), a followed link cleared it or the
// user dismissed it; an older timer never clears a newer notice.
//
// Threading: GUI thread only; links of one event are handled strictly in
// order, each to completion.
class DeepLinkRouter : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds noticeDuration{8000};

    static constexpr const char* unreadableMessage =
        "Mirvak couldn\u2019t understand this link. Check that it was copied completely.";
    static constexpr const char* meetingNotListedMessage =
        "This link points to a meeting that isn\u2019t in your archive. It may have been moved to Trash, "
        "deleted, or recorded on another computer.";
    static constexpr const char* recordingMessage =
        "Mirvak is recording. Open the link again after the recording ends.";
    static constexpr const char* busyMessage =
        "Finish or cancel what you\u2019re editing in Mirvak, then open the link again.";

    // `timers` decides how notices expire: QTimers when empty.
    explicit DeepLinkRouter(std::function<void()> activateMainWindow, std::shared_ptr<NoticeTimers> timers = {},
                            QObject* parent = nullptr);
    ~DeepLinkRouter() override;

    // One URL text. Another scheme, or none, is ignored silently; the
    // scheme compares without regard to case.
    void open(const std::string& url);
    // Attaches the recorder (held weakly). Again with the same recorder:
    // nothing. Delivers the parked link, or, when a notice shows, brings
    // the main window forward so that the user sees it.
    void attach(RecorderStore& store);
    void dismissNotice();
    // Shows `message` as the notice, with a notice's full duration: the
    // banner over the main windows' content that tells why a link was not
    // followed also tells what a command did where its screen went away
    // (a meeting moved to Trash from its review).
    void showNotice(std::string message);

    const std::optional<DeepLinkNotice>& notice() const { return notice_; }
    const std::optional<MirvakDeepLink>& pending() const { return pending_; }
    RecorderStore* store() const { return store_.data(); }

    // The text of a refusal code of RecorderStore::handleDeepLink; none for
    // a followed link.
    static std::optional<std::string> refusalMessage(int result);

signals:
    // The notice changed (a new one, or gone).
    void noticeChanged();

private:
    void clearNotice();
    void deliver(const MirvakDeepLink& link, RecorderStore& store);

    std::function<void()> activateMainWindow_;
    std::shared_ptr<NoticeTimers> timers_;
    std::optional<DeepLinkNotice> notice_;
    std::optional<MirvakDeepLink> pending_;
    QPointer<RecorderStore> store_;
};

} // namespace mirvak
