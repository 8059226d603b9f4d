/*
 * Turns URL text into a delivery to the recorder or a notice for the user. open() filters by
 * scheme and parses, then either parks the link in pending_ or passes it to deliver(), which
 * attach() also calls for a parked link. deliver() turns the recorder's result code into a new
 * notice or clears the one showing. Each notice has its own id, which is also the key its timer is
 * started and cancelled under.
 */
#include "Mirvak/shell/DeepLinkRouter.h"

#include "Mirvak/recorder/RecorderStore.h"

#include <QPointer>

#include <algorithm>
#include <cctype>

namespace mirvak {

namespace {

// The scheme of URL text: letters, digits, "+", "-" and "." after a first
// letter, up to the first ":"; none when the text has no such prefix.
std::optional<std::string> schemeOf(const std::string& url) {
    const std::size_t colon = url.find(':');
    // A colon at position 0 is turned away here too, so that scheme is not empty when front()
    // reads it below.
    if (colon == std::string::npos || colon == 0) {
        return std::nullopt;
    }
    const std::string scheme = url.substr(0, colon);
    // The character functions take only unsigned char values or EOF, so a byte that is negative as
    // a plain char has to be cast first.
    if (!std::isalpha(static_cast<unsigned char>(scheme.front()))) {
        return std::nullopt;
    }
    const bool valid = std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
    return valid ? std::optional<std::string>(scheme) : std::nullopt;
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

DeepLinkRouter::DeepLinkRouter(std::function<void()> activateMainWindow, std::shared_ptr<NoticeTimers> timers,
                               QObject* parent)
    : QObject(parent), activateMainWindow_(std::move(activateMainWindow)), timers_(std::move(timers)) {
    if (!timers_) {
        timers_ = std::make_shared<QtNoticeTimers>();
    }
}

DeepLinkRouter::~DeepLinkRouter() {
    // The timers are shared and can outlive the router, so a running one is cancelled here.
    if (notice_) {
        timers_->cancel(notice_->id);
    }
}

std::optional<std::string> DeepLinkRouter::refusalMessage(int result) {
    if (result == RecorderStore::deepLinkApplied) {
        return std::nullopt;
    }
    if (result == RecorderStore::deepLinkMeetingNotListed) {
        return meetingNotListedMessage;
    }
    if (result == RecorderStore::deepLinkRecording) {
        return recordingMessage;
    }
    // The recorder's "not now", and any code it may add later.
    return busyMessage;
}

void DeepLinkRouter::open(const std::string& url) {
    const auto scheme = schemeOf(url);
    if (!scheme || lowered(*scheme) != MirvakDeepLink::scheme) {
        return;
    }
    const auto link = MirvakDeepLink::fromURL(url);
    if (!link) {
        showNotice(unreadableMessage);
        // Without a recorder the window is left as it is; attach() brings it forward later if the
        // notice is still showing.
        if (store_ && activateMainWindow_) {
            activateMainWindow_();
        }
        return;
    }
    if (!store_) {
        pending_ = link;
        return;
    }
    deliver(*link, *store_);
}

void DeepLinkRouter::attach(RecorderStore& store) {
    if (store_ == &store) {
        return;
    }
    store_ = &store;
    if (pending_) {
        // Copied out first, because deliver() takes the link by reference and pending_ is emptied
        // before it runs.
        const MirvakDeepLink link = *pending_;
        pending_.reset();
        deliver(link, store);
    } else if (notice_ && activateMainWindow_) {
        activateMainWindow_();
    }
}

void DeepLinkRouter::dismissNotice() { clearNotice(); }

void DeepLinkRouter::deliver(const MirvakDeepLink& link, RecorderStore& store) {
    // A link that started Mirvak names a meeting the first listing has not
    // reached yet; it is followed once the rows are there.
    if (link.kind() == MirvakDeepLink::Kind::meeting && !store.archiveLoaded()) {
        QPointer<DeepLinkRouter> self(this);
        QPointer<RecorderStore> recorder(&store);
        store.whenArchiveLoaded([self, recorder, link] {
            // By the time the rows are there, either object may be gone or another recorder
            // attached; the link is then dropped.
            if (self && recorder && self->store_ == recorder.data()) {
                self->deliver(link, *recorder);
            }
        });
        return;
    }
    const int result = store.handleDeepLink(link);
    if (const auto message = refusalMessage(result)) {
        showNotice(*message);
    } else {
        clearNotice();
    }
    if (activateMainWindow_) {
        activateMainWindow_();
    }
}

void DeepLinkRouter::showNotice(std::string message) {
    if (notice_) {
        timers_->cancel(notice_->id);
    }
    const DeepLinkNotice notice{Uuid::random(), std::move(message)};
    notice_ = notice;
    QPointer<DeepLinkRouter> self(this);
    const Uuid id = notice.id;
    timers_->start(id, noticeDuration, [self, id] {
        // Only the notice this timer was started for; a newer one keeps
        // its own time.
        if (self && self->notice_ && self->notice_->id == id) {
            // Emptied before the signal, because the banner reads notice() again on noticeChanged
            // and hides when there is none.
            self->notice_.reset();
            emit self->noticeChanged();
        }
    });
    emit noticeChanged();
}

void DeepLinkRouter::clearNotice() {
    // With no notice there is nothing to cancel and no signal, so followed links do not make the
    // banner refresh for nothing.
    if (!notice_) {
        return;
    }
    timers_->cancel(notice_->id);
    notice_.reset();
    emit noticeChanged();
}

} // namespace mirvak
