#include "MirvakCore/calendar/MeetingBriefSchedule.h"

#include "MirvakCore/calendar/CalendarMatcher.h"
#include "MirvakCore/calendar/MeetingBriefBuilder.h"
#include "MirvakCore/calendar/MeetingBriefPeople.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_set>

namespace mirvak {

namespace {

constexpr double liveMargin = 600;

bool hasUsableTimes(const CalendarEvent& event) {
    if (event.allDay || event.declined) {
        return false;
    }
    const double start = event.start.secondsSince1970;
    const double end = event.end.secondsSince1970;
    return std::isfinite(start) && std::isfinite(end) && end > start;
}

// `isEligible` over many events: whether an event has people is worked out
// once per attendee list it shares and organiser. The events passed in
// hold the lists, so a list's address names it for as long as the cache
// lives.
class Eligibility {
public:
    bool operator()(const CalendarEvent& event) {
        if (!hasUsableTimes(event)) {
            return false;
        }
        const std::optional<CalendarAttendee>& organizer = event.organizer;
        Key key{&event.attendees.list(), organizer.has_value(),
                organizer ? organizer->name : std::nullopt, organizer ? organizer->email : std::nullopt,
                organizer && organizer->isSelf};
        const auto found = known_.find(key);
        if (found != known_.end()) {
            return found->second;
        }
        const bool eligible = MeetingBriefBuilder::hasPeople(event, {});
        known_.emplace(std::move(key), eligible);
        return eligible;
    }

private:
    using Key = std::tuple<const void*, bool, std::optional<std::string>, std::optional<std::string>, bool>;
    std::map<Key, bool> known_;
};

// The order of `upcoming`, by start with accepted copies first: negative
// where `a` comes first, positive where `b` does, 0 where only the events'
// identities (which cost more to make) can tell.
int orderBeforeIdentity(const CalendarEvent& a, const CalendarEvent& b) {
    if (a.start != b.start) {
        return a.start < b.start ? -1 : 1;
    }
    if (a.accepted != b.accepted) {
        return a.accepted ? -1 : 1;
    }
    return 0;
}

// Whether the event is still on and starts within `horizon` seconds of
// `now`: cheap, so checked before the people rules.
bool inWindow(const CalendarEvent& event, Date now, double horizon) {
    return event.end > now && event.start.secondsSince1970 < now.secondsSince1970 + horizon;
}

// Sorted by start, accepted copies first, then identity; the first event
// of each dedupe key stays.
std::vector<CalendarEvent> orderedUnique(std::vector<CalendarEvent> events) {
    std::vector<std::pair<std::string, CalendarEvent>> keyed;
    keyed.reserve(events.size());
    for (CalendarEvent& event : events) {
        std::string identity = event.identity();
        keyed.emplace_back(std::move(identity), std::move(event));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int order = orderBeforeIdentity(a.second, b.second);
        return order != 0 ? order < 0 : a.first < b.first;
    });
    std::vector<CalendarEvent> result;
    std::unordered_set<std::string> seen;
    for (auto& [identity, event] : keyed) {
        if (seen.insert(MeetingBriefSchedule::dedupeKey(event)).second) {
            result.push_back(std::move(event));
        }
    }
    return result;
}

std::string wholeSeconds(Date date) {
    return std::to_string(static_cast<std::int64_t>(std::trunc(date.secondsSince1970)));
}

std::string asciiLowercased(std::string value) {
    std::transform(value.begin(), value.end(), value.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return value;
}

} // namespace

bool MeetingBriefSchedule::isEligible(const CalendarEvent& event) {
    return hasUsableTimes(event) && MeetingBriefBuilder::hasPeople(event, {});
}

std::string MeetingBriefSchedule::dedupeKey(const CalendarEvent& event) {
    const std::optional<std::string> link = CalendarMatcher::safeWebURL(event.joinURL);
    return wholeSeconds(event.start) + "|" + wholeSeconds(event.end) + "|" +
           (link ? *link : MeetingBriefPeople::fold(event.title));
}

std::vector<CalendarEvent> MeetingBriefSchedule::upcoming(const std::vector<CalendarEvent>& events, Date now,
                                                          double horizon) {
    std::vector<CalendarEvent> kept;
    Eligibility eligible;
    for (const CalendarEvent& event : events) {
        if (inWindow(event, now, horizon) && eligible(event)) {
            kept.push_back(event);
        }
    }
    return orderedUnique(std::move(kept));
}

std::optional<CalendarEvent> MeetingBriefSchedule::next(const std::vector<CalendarEvent>& events, Date now,
                                                        double horizon) {
    // The first in order of every upcoming event is the first of its
    // dedupe key too, so no key is needed.
    const CalendarEvent* first = nullptr;
    Eligibility eligible;
    for (const CalendarEvent& event : events) {
        if (!inWindow(event, now, horizon)) {
            continue;
        }
        const int order = first ? orderBeforeIdentity(event, *first) : -1;
        if ((order < 0 || (order == 0 && event.identity() < first->identity())) && eligible(event)) {
            first = &event;
        }
    }
    return first ? std::optional<CalendarEvent>(*first) : std::nullopt;
}

std::vector<CalendarEvent> MeetingBriefSchedule::dueForNotification(const std::vector<CalendarEvent>& events,
                                                                    Date now, const std::set<std::string>& notified,
                                                                    double lead) {
    std::vector<CalendarEvent> due;
    for (CalendarEvent& event : upcoming(events, now, lead)) {
        if (event.start > now && !notified.contains(dedupeKey(event))) {
            due.push_back(std::move(event));
        }
    }
    return due;
}

std::vector<CalendarEvent> MeetingBriefSchedule::liveCandidates(const std::vector<CalendarEvent>& events, Date now,
                                                                const std::optional<MeetingProvider>& provider,
                                                                const std::optional<std::string>& meetingID) {
    std::vector<CalendarEvent> kept;
    Eligibility eligible;
    for (const CalendarEvent& event : events) {
        if (event.start.secondsSince1970 - earlyStart > now.secondsSince1970 || !(event.end > now) ||
            !eligible(event)) {
            continue;
        }
        if (provider) {
            if (const auto service = CalendarMatcher::provider(event.joinURL); service && *service != *provider) {
                continue;
            }
        }
        kept.push_back(event);
    }
    std::vector<CalendarEvent> candidates = orderedUnique(std::move(kept));
    if (!provider || !meetingID || meetingID->empty() || meetingID->starts_with("local-")) {
        return candidates;
    }
    const std::string wanted = *provider == MeetingProvider::meet ? asciiLowercased(*meetingID) : *meetingID;
    std::vector<CalendarEvent> narrowed;
    for (const CalendarEvent& event : candidates) {
        if (!event.joinURL) {
            continue;
        }
        const std::optional<std::string> key = CalendarMatcher::meetingKey(*event.joinURL, *provider);
        if (key && *key == wanted) {
            narrowed.push_back(event);
        }
    }
    return narrowed.empty() ? candidates : narrowed;
}

std::optional<CalendarEvent> MeetingBriefSchedule::liveEvent(const std::vector<CalendarEvent>& events, Date now,
                                                             Date recordingStartedAt,
                                                             const std::optional<MeetingProvider>& provider,
                                                             const std::optional<std::string>& meetingID) {
    std::vector<CalendarEvent> candidates = liveCandidates(events, now, provider, meetingID);
    if (candidates.empty()) {
        return std::nullopt;
    }
    if (candidates.size() == 1) {
        return candidates.front();
    }
    const auto distance = [&](const CalendarEvent& event) {
        return std::abs(event.start.secondsSince1970 - recordingStartedAt.secondsSince1970);
    };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const CalendarEvent& a, const CalendarEvent& b) { return distance(a) < distance(b); });
    if (distance(candidates[1]) - distance(candidates[0]) >= liveMargin) {
        return candidates.front();
    }
    return std::nullopt;
}

} // namespace mirvak
