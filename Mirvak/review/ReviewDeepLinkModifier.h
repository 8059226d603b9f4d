#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QObject>

#include "Mirvak/review/DeepLinkNotice.h"
#include "Mirvak/ui/NoticeTimers.h"
#include "Mirvak/review/ReviewDeepLinkAction.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QWidget;

namespace mirvak {
class FocusedValues;
}

namespace mirvak {

// What a meeting review applies to its content to offer link copies: it
// builds the review's ReviewDeepLinkAction, makes it available to every
// view inside the review (`find`), publishes it to its window's menu
// commands while enabled, and shows the outcome of a copy as a toast over
// the bottom edge of the review for 2.5 seconds (a newer copy replaces the
// toast and gets its own full time).
//
// Owned by the review widget; withdraws what it published when it goes.
class ReviewDeepLinkModifier : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds toastDuration{2500};

    ReviewDeepLinkModifier(QWidget* review, std::string meetingID, std::string meetingTitle, bool enabled,
                           std::function<std::optional<double>()> currentTime,
                           std::shared_ptr<NoticeTimers> timers = {});
    ~ReviewDeepLinkModifier() override;

    // The modifier of the nearest review holding `widget`; none outside a
    // review.
    static ReviewDeepLinkModifier* find(const QWidget* widget);

    ReviewDeepLinkAction action() const;
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // The review's meeting was renamed.
    void setMeetingTitle(const std::string& title);
    // Replaces how copies reach the clipboard (tests).
    void setClipboardWriter(std::function<bool(QMimeData*)> writer);

    // Shows `message` as the toast.
    void report(const std::string& message);
    const std::optional<DeepLinkNotice>& confirmation() const { return confirmation_; }
    QLabel* toast() const { return toast_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void publish();
    void placeToast();

    QPointer<QWidget> review_;
    // Where it published last: the review's window may be going away
    // with it when the modifier withdraws.
    QPointer<FocusedValues> publishedTo_;
    std::string meetingID_;
    std::string meetingTitle_;
    bool enabled_ = true;
    std::function<std::optional<double>()> currentTime_;
    std::function<bool(QMimeData*)> clipboardWriter_;
    std::shared_ptr<NoticeTimers> timers_;
    std::optional<DeepLinkNotice> confirmation_;
    QLabel* toast_ = nullptr;
};

} // namespace mirvak
