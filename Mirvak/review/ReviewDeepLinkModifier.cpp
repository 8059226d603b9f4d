/*
 * Ties a review widget to its window's focused values and to a toast laid over its content. State
 * changes end in publish, which hands out a fresh action or withdraws the old one, and an event
 * filter on the review repeats this when the widget is shown or gets a new parent. A copy made
 * through the action comes back through report, which shows the toast and starts a timer. The
 * notice in confirmation_ links the two: its id decides whether an expiring timer may still hide
 * the toast.
 */
#include "Mirvak/review/ReviewDeepLinkModifier.h"

#include "Mirvak/review/ReviewCommandKeys.h"
#include "Mirvak/ui/Announcement.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace mirvak {

ReviewDeepLinkModifier::ReviewDeepLinkModifier(QWidget* review, std::string meetingID, std::string meetingTitle,
                                               bool enabled, std::function<std::optional<double>()> currentTime,
                                               std::shared_ptr<NoticeTimers> timers)
    : QObject(review), review_(review), meetingID_(std::move(meetingID)),
      meetingTitle_(ReviewDeepLinkAction::displayTitle(meetingTitle)), enabled_(enabled),
      currentTime_(std::move(currentTime)), timers_(std::move(timers)) {
    setObjectName("reviewDeepLink");
    if (!timers_) {
        timers_ = std::make_shared<QtNoticeTimers>();
    }
    toast_ = new QLabel(review);
    toast_->setObjectName("reviewDeepLinkToast");
    toast_->setWordWrap(true);
    toast_->setMaximumWidth(420);
    toast_->setTextFormat(Qt::PlainText);
    toast_->setContentsMargins(14, 8, 14, 8);
    toast_->setStyleSheet("#reviewDeepLinkToast { background: rgba(40,40,42,230); color: white; "
                          "border-radius: 14px; }");
    toast_->hide();
    // The review may not be in its final window yet, so the filter goes in before the first
    // publish and later events repeat it.
    review->installEventFilter(this);
    publish();
}

ReviewDeepLinkModifier::~ReviewDeepLinkModifier() {
    // The timers can be shared with the caller and outlive this object, so a pending one is
    // cancelled by id.
    if (confirmation_) {
        timers_->cancel(confirmation_->id);
    }
    if (publishedTo_) {
        publishedTo_->withdraw(this);
    }
}

ReviewDeepLinkModifier* ReviewDeepLinkModifier::find(const QWidget* widget) {
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        // Looks only at each ancestor's direct children, so the nearest review wins and a review
        // nested further down or beside the path is not picked up.
        if (auto* modifier = at->findChild<ReviewDeepLinkModifier*>(QString(), Qt::FindDirectChildrenOnly)) {
            return modifier;
        }
    }
    return nullptr;
}

ReviewDeepLinkAction ReviewDeepLinkModifier::action() const {
    ReviewDeepLinkAction action;
    action.meetingID = meetingID_;
    action.meetingTitle = meetingTitle_;
    action.currentTime = currentTime_;
    // The action is handed out by value and may be kept longer than the modifier; the guarded
    // pointer then turns a late report into a no-op.
    QPointer<const ReviewDeepLinkModifier> self(this);
    action.report = [self](const std::string& message) {
        if (self) {
            const_cast<ReviewDeepLinkModifier*>(self.data())->report(message);
        }
    };
    action.writeClipboard = clipboardWriter_;
    return action;
}

void ReviewDeepLinkModifier::setEnabled(bool enabled) {
    enabled_ = enabled;
    publish();
}

void ReviewDeepLinkModifier::setMeetingTitle(const std::string& title) {
    const std::string shown = ReviewDeepLinkAction::displayTitle(title);
    // Compares the titles as displayed: going from an empty title to one of blanks gives "Untitled
    // meeting" both times and publishes nothing.
    if (shown == meetingTitle_) {
        return;
    }
    meetingTitle_ = shown;
    publish();
}

void ReviewDeepLinkModifier::setClipboardWriter(std::function<bool(QMimeData*)> writer) {
    clipboardWriter_ = std::move(writer);
    publish();
}

void ReviewDeepLinkModifier::publish() {
    if (!review_) {
        return;
    }
    FocusedValues* focused = FocusedValues::of(review_);
    // After a move to another window the old registry has to drop its entry first, or it would go
    // on offering this review's action.
    if (publishedTo_ && publishedTo_ != focused) {
        publishedTo_->withdraw(this);
    }
    publishedTo_ = focused;
    if (focused) {
        if (enabled_) {
            // The published action is a snapshot of the title and the clipboard writer, which is
            // why their setters publish again.
            focused->publish(ReviewKeys::deepLink, this, action());
        } else {
            focused->withdraw(this);
        }
    }
}

void ReviewDeepLinkModifier::report(const std::string& message) {
    if (confirmation_) {
        timers_->cancel(confirmation_->id);
    }
    // Each notice gets its own id, even for a repeated message, so two copies in a row stay
    // distinguishable.
    const DeepLinkNotice notice{Uuid::random(), message};
    confirmation_ = notice;
    toast_->setText(QString::fromStdString(message));
    toast_->adjustSize();
    placeToast();
    toast_->show();
    toast_->raise();
    Announcement::announce(toast_, toast_->text());
    QPointer<ReviewDeepLinkModifier> self(this);
    const Uuid id = notice.id;
    timers_->start(id, toastDuration, [self, id] {
        // Hides the toast only if this timer's notice is still the current one; a callback from a
        // replaced notice finds another id and does nothing.
        if (self && self->confirmation_ && self->confirmation_->id == id) {
            self->confirmation_.reset();
            self->toast_->hide();
        }
    });
}

bool ReviewDeepLinkModifier::eventFilter(QObject* watched, QEvent* event) {
    if (watched == review_) {
        switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Show:
            // Reaches its window's registry once it is placed in one.
            publish();
            break;
        case QEvent::Resize:
            placeToast();
            break;
        default:
            break;
        }
    }
    // The filter only observes: the review still receives the events handled above.
    return QObject::eventFilter(watched, event);
}

void ReviewDeepLinkModifier::placeToast() {
    if (!review_) {
        return;
    }
    // A wrapped label's own size hint is narrow; the toast takes the width
    // of its text on one line, up to its maximum, and wraps beyond.
    const QMargins margins = toast_->contentsMargins();
    // With side margins of 14, a text 100 px wide gives 100 + 2 + 28 = 130 px; one of 500 px would
    // need 530, is capped at 420 and grows in height instead.
    const int textWidth = toast_->fontMetrics().horizontalAdvance(toast_->text()) + 2;
    const int width = std::min(toast_->maximumWidth(), textWidth + margins.left() + margins.right());
    const QSize size(width, toast_->heightForWidth(width));
    toast_->resize(size);
    // Centred, 18 px above the bottom edge: a 130 x 32 toast in an 800 x 600 review lands at x
    // 335, y 550.
    toast_->move((review_->width() - size.width()) / 2, review_->height() - 18 - size.height());
}

} // namespace mirvak
