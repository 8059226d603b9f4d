/*
 * Checks at a fixed interval for meetings that are due a reminder and posts one notice for each. A
 * check writes the due meetings into a stored record first, then starts a pass that loads a brief,
 * posts its notice and only then moves on to the next meeting. One flag keeps passes from
 * overlapping, so every step has to report back for the pass to end. Opening a brief takes a
 * separate path, which waits for a store if none is attached yet.
 */
#include "Mirvak/calendar-views/MeetingBriefNotifier.h"

#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/calendar/MeetingBriefModel.h"
#include "Mirvak/recorder/BootClockTimer.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/platform/NotificationCenter.h"
#include "MirvakCore/calendar/MeetingBriefSchedule.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace mirvak {

namespace {

constexpr double recordLifetime = 86'400; // seconds after an event's end

void startBootClockTimer(std::chrono::milliseconds delay, QObject* owner, std::function<void()> then) {
    try {
        BootClockTimer::start(delay, owner, std::move(then));
    } catch (const PosixError& error) {
        // Without a boot-clock timer the checks still go on, only not
        // across a suspend.
        SystemLog("briefs").error("The boot-clock timer failed: " + describe(error));
        QTimer::singleShot(delay, owner, std::move(then));
    }
}

} // namespace

// Hooks left empty get the real clock, timer and poster, so the other methods call them without a
// check. Injected ones are kept.
MeetingBriefNotifier::MeetingBriefNotifier(NotificationCenter* center, Options options, QObject* parent)
    : QObject(parent), center_(center), options_(std::move(options)) {
    if (!options_.now) {
        options_.now = [] { return Date::now(); };
    }
    if (!options_.startTimer) {
        options_.startTimer = startBootClockTimer;
    }
    if (!options_.poster) {
        options_.poster = [this](const MeetingBriefNotice& notice, std::function<void()> done) {
            post(notice, std::move(done));
        };
    }
}

// Injected settings win over those of the attached store; with neither the result is null.
UserDefaults* MeetingBriefNotifier::defaults() const {
    if (options_.defaults) {
        return options_.defaults.get();
    }
    return store_ ? &store_->defaults() : nullptr;
}

RecorderStore* MeetingBriefNotifier::store() const { return store_.data(); }

void MeetingBriefNotifier::attach(RecorderStore* store) {
    if (store_ == store) {
        return;
    }
    store_ = store;
    // Carries out an opening that was asked for before there was a store. The request is copied
    // and cleared first, so it is carried out once.
    if (store_ && pendingOpen_) {
        const std::string identity = *pendingOpen_;
        pendingOpen_.reset();
        openBrief(identity);
    }
}

void MeetingBriefNotifier::start() {
    // `started_` allows a single chain of timers however often this is called. The first check
    // runs immediately and does not wait for the interval.
    if (!options_.isEnabled || started_) {
        return;
    }
    started_ = true;
    check();
    arm();
}

void MeetingBriefNotifier::arm() {
    QPointer<MeetingBriefNotifier> self(this);
    options_.startTimer(checkInterval, this, [self] {
        if (!self) {
            return;
        }
        // Each firing checks and then arms the next, so the chain goes on even when a check
        // returns early, for instance while notifications are off or no store is attached.
        self->check();
        self->arm();
    });
}

// Rounds to the nearest minute and never goes below 1: 570 seconds is 9.5 and gives 10, while 20
// seconds rounds to 0 and gives 1, as does a start already past.
std::int64_t MeetingBriefNotifier::minutesUntil(Date start, Date now) {
    const double minutes = std::round((start.secondsSince1970 - now.secondsSince1970) / 60.0);
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(minutes));
}

// Reads the record of announced meetings, from dedupe key to the event's end in seconds since
// 1970. A missing or unreadable record counts as empty.
std::map<std::string, double> MeetingBriefNotifier::notifiedEvents(Date now) const {
    std::map<std::string, double> record;
    UserDefaults* settings = defaults();
    if (!settings) {
        return record;
    }
    const std::optional<std::string> stored = settings->data(recordKey);
    if (!stored) {
        return record;
    }
    // The last argument turns exceptions off: bad text yields a value that is not an object and is
    // caught by the next test.
    const nlohmann::json json = nlohmann::json::parse(*stored, nullptr, false);
    if (!json.is_object()) {
        return record;
    }
    for (const auto& [key, value] : json.items()) {
        // One entry of the wrong type discards the whole record, not just that entry.
        if (!value.is_number()) {
            return {};
        }
        const double end = value.get<double>();
        // Entries fall out a day after the event's end: one that ended 23 hours ago is kept, one
        // that ended 25 hours ago is not. They vanish from storage the next time `check` writes
        // the record.
        if (end > now.secondsSince1970 - recordLifetime) {
            record[key] = end;
        }
    }
    return record;
}

void MeetingBriefNotifier::check() {
    // Does nothing while a pass is still posting; a later check picks up whatever is due then. The
    // test of `store_` also guarantees that `defaults()` is not null when the record is written
    // below.
    if (!options_.isEnabled || checking_ || !store_ || !store_->briefs().notificationsEnabled()) {
        return;
    }
    const Date now = options_.now();
    std::map<std::string, double> record = notifiedEvents(now);
    std::set<std::string> notified;
    for (const auto& [key, end] : record) {
        notified.insert(key);
    }
    // The coordinator's events are read in place; only injected ones are copied.
    std::vector<CalendarEvent> injected;
    const std::vector<CalendarEvent>* events = &store_->calendars().events();
    if (options_.events) {
        injected = options_.events(*store_);
        events = &injected;
    }
    // Shared because the pass outlives this call: each callback of the chain holds the list until
    // the last notice is done.
    auto due = std::make_shared<std::vector<CalendarEvent>>(
        MeetingBriefSchedule::dueForNotification(*events, now, notified, MeetingBriefSchedule::notificationLead));
    if (due->empty()) {
        return;
    }
    // All due meetings are marked before the first is posted, so a later check will not pick them
    // again, even if the pass is cut short.
    for (const CalendarEvent& event : *due) {
        record[MeetingBriefSchedule::dedupeKey(event)] = event.end.secondsSince1970;
    }
    nlohmann::json written = nlohmann::json::object();
    for (const auto& [key, end] : record) {
        written[key] = end;
    }
    try {
        defaults()->setData(recordKey, written.dump());
    } catch (const std::exception& error) {
        // Unrecorded, a meeting could be announced again at every check:
        // announce nothing rather than repeat.
        SystemLog("briefs").error("The notified meetings could not be recorded: " + describe(error));
        return;
    }
    // Set only once the record is written, since the early returns above have no pass that would
    // clear it again.
    checking_ = true;
    QPointer<MeetingBriefNotifier> self(this);
    // Queued so that the pass begins from the event loop, after `check` has returned to its
    // caller.
    QMetaObject::invokeMethod(
        this,
        [self, due] {
            if (self) {
                self->postNext(due, 0);
            }
        },
        Qt::QueuedConnection);
}

void MeetingBriefNotifier::postNext(std::shared_ptr<std::vector<CalendarEvent>> due, std::size_t index) {
    // Both the end of the list and a detached store finish the pass through `endPass`, which lets
    // the next check work.
    if (index >= due->size() || !store_) {
        endPass();
        return;
    }
    const CalendarEvent& event = (*due)[index];
    RecorderStore& store = *store_;
    QPointer<MeetingBriefNotifier> self(this);
    store.briefs().load(event, store.entries(), MeetingBriefModel::loadKey(event, store.briefs().recorder()),
                        std::nullopt, [self, due, index](std::optional<MeetingBrief> brief) {
                            if (!self) {
                                return;
                            }
                            // The store may have been detached while the brief was loading, so it
                            // is tested again before anything is posted.
                            if (!self->store_) {
                                self->endPass();
                                return;
                            }
                            // The notice is built only now, so its minutes count from the moment
                            // the brief arrived and not from the check. The next meeting waits
                            // until the poster calls back.
                            self->options_.poster(self->notice((*due)[index], brief), [self, due, index] {
                                if (self) {
                                    self->postNext(due, index + 1);
                                }
                            });
                        });
}

// A meeting "Standup" that starts in 600 seconds gets the title "Standup in 10 min". Without a
// brief the body names the attendees other than the user, separated by commas, and stays empty if
// there are none.
MeetingBriefNotice MeetingBriefNotifier::notice(const CalendarEvent& event,
                                                const std::optional<MeetingBrief>& brief) const {
    const Date now = options_.now();
    MeetingBriefNotice result;
    result.eventIdentity = event.identity();
    result.key = MeetingBriefSchedule::dedupeKey(event);
    result.title = event.title + " in " + std::to_string(minutesUntil(event.start, now)) + " min";
    if (brief) {
        result.body = brief->notificationBody(ZonedCalendar::current(), now);
    } else {
        for (const CalendarAttendee& attendee : event.attendees) {
            if (attendee.isSelf) {
                continue;
            }
            if (!result.body.empty()) {
                result.body += ", ";
            }
            result.body += attendee.displayName();
        }
    }
    return result;
}

void MeetingBriefNotifier::endPass() {
    checking_ = false;
    emit passEnded();
}

void MeetingBriefNotifier::openBrief(const std::string& eventIdentity) {
    if (!options_.isEnabled) {
        return;
    }
    if (!store_) {
        // Only the latest request is kept; `attach` carries it out.
        pendingOpen_ = eventIdentity;
        return;
    }
    // The selection is set before the window opens, so the window can come up on the right
    // meeting.
    store_->briefs().setSelectedEventIdentity(eventIdentity);
    if (openWindow) {
        openWindow();
    }
}

// Every branch calls `done`, also when there is no center or no permission. Otherwise `checking_`
// would stay set and no later check would announce anything.
void MeetingBriefNotifier::post(const MeetingBriefNotice& notice, std::function<void()> done) {
    if (!center_) {
        done();
        return;
    }
    QPointer<NotificationCenter> center(center_);
    center_->readAuthorization([center, notice, done = std::move(done)](bool authorized) {
        if (!authorized || !center) {
            done();
            return;
        }
        NotificationCenter::Content content;
        content.key = QString::fromStdString("brief." + notice.key);
        content.title = QString::fromStdString(notice.title);
        content.body = QString::fromStdString(notice.body);
        // Carries the event's identity, the value `openBrief` takes, and not the dedupe key used
        // for the notification itself.
        content.userInfo.insert(userInfoKey, QString::fromStdString(notice.eventIdentity));
        // A refusal by the service is not reported further.
        center->post(content, [done](bool) { done(); });
    });
}

} // namespace mirvak
