/*
 * Ties one palette overlay to the presenter's current request. Two paths lead to sync(): the
 * presenter's changed signal, and a newly learnt window, which arrives through the event filter, a
 * zero-delay timer and setWindow(). sync() compares request ids to decide between keeping,
 * replacing and closing the overlay. close() hides it, schedules its deletion and gives the
 * keyboard focus back to the widget recorded before it opened.
 */
#include "Mirvak/search-views/CommandPaletteHost.h"

#include "Mirvak/search-views/CommandPaletteOverlay.h"
#include "Mirvak/search-views/CommandPalettePresenter.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace mirvak {

CommandPaletteHost::CommandPaletteHost(RecorderStore& store, CommandPalettePresenter& presenter,
                                       PaletteAction::Services services, QWidget* content)
    : QObject(content), store_(store), presenter_(&presenter), services_(std::move(services)),
      content_(content) {
    content->installEventFilter(this);
    connect(&presenter, &CommandPalettePresenter::changed, this, &CommandPaletteHost::sync);
    learnWindowLater();
}

CommandPaletteHost::~CommandPaletteHost() = default;

CommandPaletteOverlay* CommandPaletteHost::overlay() const { return overlay_; }

bool CommandPaletteHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::ParentChange) {
        learnWindowLater();
    }
    return QObject::eventFilter(watched, event);
}

void CommandPaletteHost::learnWindowLater() {
    QWidget* seen = content_ ? content_->window() : nullptr;
    if (!seen) {
        return;
    }
    // One turn later, and only while the content is still in that window:
    // a content moved on meanwhile reports nothing for the old one.
    QPointer<QWidget> window(seen);
    // The host is the timer's context object, so a host destroyed before the turn comes cancels
    // the call.
    QTimer::singleShot(0, this, [this, window] {
        if (window && content_ && content_->window() == window) {
            setWindow(window);
            if (presenter_) {
                presenter_->registerWindow(window);
            }
        }
    });
}

void CommandPaletteHost::setWindow(QWidget* window) {
    if (window_ == window) {
        return;
    }
    window_ = window;
    sync();
}

void CommandPaletteHost::sync() {
    if (!presenter_ || !content_ || !presenter_->isPresented(window_)) {
        close();
        return;
    }
    const CommandPalettePresenter::Request& request = *presenter_->request();
    // A repeated signal for the same request keeps the overlay, and with it the text typed so far.
    if (overlay_ && overlay_->requestID() == request.id) {
        return;
    }
    close();
    // Read after close(), so that the widget remembered is not one inside the overlay just hidden.
    focusBefore_ = QApplication::focusWidget();
    QPointer<CommandPalettePresenter> presenter = presenter_;
    overlay_ = new CommandPaletteOverlay(
        store_, request,
        [presenter] {
            if (presenter) {
                presenter->dismiss();
            }
        },
        services_, content_);
    overlay_->show();
    overlay_->raise();
}

void CommandPaletteHost::close() {
    if (!overlay_) {
        return;
    }
    // Later: the overlay's model may be the caller (a row it performs).
    overlay_->hide();
    overlay_->deleteLater();
    overlay_ = nullptr;
    // Focus goes back only when hiding the overlay left nobody with it; a widget that has taken it
    // meanwhile keeps it.
    if (focusBefore_ && focusBefore_->isVisible() && !QApplication::focusWidget()) {
        focusBefore_->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace mirvak
