#pragma once

#include "Mirvak/calendar-views/MeetingBriefNotice.h"
#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/calendar/MeetingBrief.h"
#include "MirvakCore/platform/Date.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

class NotificationCenter;
class RecorderStore;
class UserDefaults;

// One desktop notification per upcoming meeting with other attendees, ten
// minutes before it starts ("Standup in 10 min", with the brief's summary
// line), and the brief opened when the user clicks it.
//
// A check reads the calendar coordinator's events and the notified-events
// record ("brief.notifiedEvents": dedupe key -> the event's end in seconds
// since 1970; entries of events that ended over a day ago drop out, and a
// record holding anything but numbers reads as empty). The due events are
// written to the record before anything is posted, so a meeting is
// announced at most once even when posting fails or is not allowed. Then
// one posting pass builds each due event's brief through the brief model
// and posts the notices in order, one after the other; no check starts
// while a pass runs.
//
// After start() a check runs at once and then every 60 s on the boot
// clock, re-armed after each check, so a check is due right after a
// suspend. A notifier made disabled (test runs) never checks, posts or
// opens anything.
//
// Lives on the GUI thread; holds the store weakly.
class MeetingBriefNotifier : public QObject {
    Q_OBJECT

public:
    static constexpr const char* recordKey = "brief.notifiedEvents";
    static constexpr const char* userInfoKey = "briefEventIdentity";
    static constexpr std::chrono::milliseconds checkInterval{60'000};

    // Delivers one notice; calls its second argument once done (posted,
    // refused or dropped).
    using Poster = std::function<void(const MeetingBriefNotice&, std::function<void()> done)>;
    using TimerStarter = std::function<void(std::chrono::milliseconds delay, QObject* owner, std::function<void()>)>;

    struct Options {
        // False: start() and check() do nothing.
        bool isEnabled = true;
        // post() when empty.
        Poster poster;
        // The record's file; the attached store's settings when empty.
        std::shared_ptr<UserDefaults> defaults;
        // Date::now when empty.
        std::function<Date()> now;
        // The events a check reads; the store's calendar coordinator's
        // when empty.
        std::function<std::vector<CalendarEvent>(RecorderStore&)> events;
        // Runs `then` once after `delay` unless `owner` is gone; a
        // BootClockTimer when empty.
        TimerStarter startTimer;
    };

    // `center` may be null (nothing is then posted by post()); it must
    // outlive this object.
    MeetingBriefNotifier(NotificationCenter* center, Options options, QObject* parent = nullptr);

    bool isEnabled() const { return options_.isEnabled; }
    bool isChecking() const { return checking_; }
    // Out of line: QPointer needs the complete store type.
    RecorderStore* store() const;

    // Keeps `store` (weakly); a click kept until now opens its brief.
    void attach(RecorderStore* store);
    // Starts the checks once; later calls do nothing.
    void start();
    // One check (above). Returns at once; the posting pass continues
    // through queued calls.
    void check();
    // The record as read at `now`, pruned, not written back.
    std::map<std::string, double> notifiedEvents(Date now) const;
    // Shows the brief of the event: with a store, selects it in the brief
    // model and calls openWindow; without one, keeps it for attach().
    void openBrief(const std::string& eventIdentity);
    // Posts `notice` through the notification center when the desktop's
    // notification service answers; otherwise posts and asks nothing.
    void post(const MeetingBriefNotice& notice, std::function<void()> done);

    // Minutes from `now` to `start`, halves away from zero, at least 1.
    static std::int64_t minutesUntil(Date start, Date now);

    // Opens the meeting brief window; nothing until the window's owner sets it.
    std::function<void()> openWindow;

signals:
    // A posting pass ended, by finishing or by stopping.
    void passEnded();

private:
    UserDefaults* defaults() const;
    void arm();
    void postNext(std::shared_ptr<std::vector<CalendarEvent>> due, std::size_t index);
    MeetingBriefNotice notice(const CalendarEvent& event, const std::optional<MeetingBrief>& brief) const;
    void endPass();

    NotificationCenter* center_;
    Options options_;
    QPointer<RecorderStore> store_;
    bool started_ = false;
    bool checking_ = false;
    std::optional<std::string> pendingOpen_;
};

} // namespace mirvak
