#include "MirvakCore/calendar/MeetingBriefSchedule.h"

#include "MirvakCore/calendar/CalendarMatcher.h"
#include "MirvakCore/calendar/MeetingBriefBuilder.h"
#include "MirvakCore/calendar/MeetingBriefPeople.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>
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

std::int64_t wholeSecondsOf(Date date) { return static_cast<std::int64_t>(std::trunc(date.secondsSince1970)); }

// Sorted by start, accepted copies first, then identity; the first event
// of each dedupe key stays. Identities are made only for events that tie
// on the rest, and dedupe keys only among events that start in the same
// whole second (no others can share one), so that a calendar of thousands
// of events costs a sort of pointers: the tray and the brief beside a
// recording ask on every change of the recorder.
std::vector<const CalendarEvent*> orderedUnique(std::vector<const CalendarEvent*> events) {
    std::stable_sort(events.begin(), events.end(), [](const CalendarEvent* a, const CalendarEvent* b) {
        const int order = orderBeforeIdentity(*a, *b);
        return order != 0 ? order < 0 : a->identity() < b->identity();
    });
    std::vector<const CalendarEvent*> result;
    result.reserve(events.size());
    std::unordered_set<std::string> seen;
    for (std::size_t begin = 0; begin < events.size();) {
        const std::int64_t second = wholeSecondsOf(events[begin]->start);
        std::size_t end = begin + 1;
        while (end < events.size() && wholeSecondsOf(events[end]->start) == second) {
            ++end;
        }
        if (end - begin == 1) {
            result.push_back(events[begin]);
        } else {
            seen.clear();
            for (std::size_t index = begin; index < end; ++index) {
                if (seen.insert(MeetingBriefSchedule::dedupeKey(*events[index])).second) {
                    result.push_back(events[index]);
                }
            }
        }
        begin = end;
    }
    return result;
}

std::vector<CalendarEvent> copied(const std::vector<const CalendarEvent*>& events) {
    std::vector<CalendarEvent> result;
    result.reserve(events.size());
    for (const CalendarEvent* event : events) {
        result.push_back(*event);
    }
    return result;
}

// The people of an event as one number, equal for equal lists; worked out
// once per list the events share, so that the occurrences of a series of a
// thousand invitees cost one pass over them.
class PeopleFingerprint {
public:
    std::size_t operator()(const CalendarEvent& event) {
        const std::vector<CalendarAttendee>& people = event.attendees.list();
        const auto found = known_.find(&people);
        if (found != known_.end()) {
            return found->second;
        }
        std::size_t value = people.size();
        const std::hash<std::string> hash;
        for (const CalendarAttendee& person : people) {
            value = value * 31 + hash(person.email.value_or("")) * 7 + hash(person.name.value_or(""));
        }
        known_.emplace(&people, value);
        return value;
    }

private:
    std::unordered_map<const void*, std::size_t> known_;
};

// What the occurrences of one series share, whatever calendar service
// named them: the calendar, title, length, join link, organiser and people.
// Two meetings that share all of it are the same meeting held again.
struct SeriesKey {
    CalendarProvider provider = CalendarProvider::apple;
    std::string_view calendarID;
    std::string_view title;
    std::int64_t length = 0;
    std::string_view joinURL;
    std::string_view organizer;
    std::size_t people = 0;

    auto operator<=>(const SeriesKey&) const = default;
};

SeriesKey seriesKey(const CalendarEvent& event, PeopleFingerprint& people) {
    const std::optional<CalendarAttendee>& organizer = event.organizer;
    std::string_view organizerKey;
    if (organizer) {
        organizerKey = organizer->email  ? std::string_view(*organizer->email)
                       : organizer->name ? std::string_view(*organizer->name)
                                         : std::string_view();
    }
    return {event.provider,
            event.calendarID,
            event.title,
            static_cast<std::int64_t>(std::llround(event.end.secondsSince1970 - event.start.secondsSince1970)),
            event.joinURL ? std::string_view(*event.joinURL) : std::string_view(),
            organizerKey,
            people(event)};
}

// Whether a series' occurrences, in order of start, crowd one another: most
// of them, and at least two, begin before the one before them has ended (a
// rule that repeats faster than its meetings last, which nobody attends
// occurrence by occurrence). One occurrence moved onto the next does not
// make a series so.
bool crowdsItself(const std::vector<const CalendarEvent*>& ordered, const std::vector<std::size_t>& group) {
    std::size_t overlapping = 0;
    for (std::size_t index = 1; index < group.size(); ++index) {
        if (ordered[group[index]]->start < ordered[group[index - 1]]->end) {
            ++overlapping;
        }
    }
    return overlapping >= 2 && 2 * overlapping >= group.size() - 1;
}

// `ordered` ranked for the briefs: the events of series that crowd
// themselves come after all others, and each such series keeps one event,
// its first that has not started (else its last), so that however many
// such series run now, the meeting the user is about to attend leads and no
// series fills the list.
std::vector<const CalendarEvent*> crowdedSeriesLast(const std::vector<const CalendarEvent*>& ordered, Date now) {
    PeopleFingerprint people;
    std::map<SeriesKey, std::vector<std::size_t>> series;
    for (std::size_t index = 0; index < ordered.size(); ++index) {
        series[seriesKey(*ordered[index], people)].push_back(index);
    }
    enum class Place : std::uint8_t { ordinary,
                                      crowded,
                                      dropped };
    std::vector<Place> places(ordered.size(), Place::ordinary);
    bool anyCrowded = false;
    for (const auto& [key, group] : series) {
        if (group.size() < 3 || !crowdsItself(ordered, group)) {
            continue;
        }
        anyCrowded = true;
        auto kept = std::find_if(group.begin(), group.end(),
                                 [&](std::size_t index) { return !(ordered[index]->start < now); });
        if (kept == group.end()) {
            --kept;
        }
        for (const std::size_t index : group) {
            places[index] = index == *kept ? Place::crowded : Place::dropped;
        }
    }
    if (!anyCrowded) {
        return ordered;
    }
    std::vector<const CalendarEvent*> result;
    for (const Place wanted : {Place::ordinary, Place::crowded}) {
        for (std::size_t index = 0; index < ordered.size(); ++index) {
            if (places[index] == wanted) {
                result.push_back(ordered[index]);
            }
        }
    }
    return result;
}

// The eligible events still on that start within `horizon`, ranked as
// `upcoming` gives them.
std::vector<const CalendarEvent*> ranked(const std::vector<CalendarEvent>& events, Date now, double horizon) {
    std::vector<const CalendarEvent*> kept;
    Eligibility eligible;
    for (const CalendarEvent& event : events) {
        if (inWindow(event, now, horizon) && eligible(event)) {
            kept.push_back(&event);
        }
    }
    return crowdedSeriesLast(orderedUnique(kept), now);
}

std::string wholeSeconds(Date date) { return std::to_string(wholeSecondsOf(date)); }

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
    return copied(ranked(events, now, horizon));
}

std::optional<CalendarEvent> MeetingBriefSchedule::next(const std::vector<CalendarEvent>& events, Date now,
                                                        double horizon) {
    const std::vector<const CalendarEvent*> found = ranked(events, now, horizon);
    return found.empty() ? std::nullopt : std::optional<CalendarEvent>(*found.front());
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
    std::vector<const CalendarEvent*> kept;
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
        kept.push_back(&event);
    }
    std::vector<CalendarEvent> candidates = copied(orderedUnique(kept));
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
