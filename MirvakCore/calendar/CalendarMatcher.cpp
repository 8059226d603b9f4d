/*
 * Picks the calendar event a recording belongs to by scoring the events and demanding a clear
 * winner. match takes the service and meeting key from the recording's detection, score rejects an
 * event or rates it, and the best rating must then reach a threshold and lead the next distinct
 * event. The join-link functions feed that scoring: provider names the service and meetingKey the
 * meeting, with Meet codes lowered on both sides before they are compared. No state is kept
 * between calls.
 */
#include "MirvakCore/calendar/CalendarMatcher.h"

#include "MirvakCore/archive/library/manifest/MeetingLink.h"
#include "MirvakCore/calendar/WebLinkDetector.h"
#include "MirvakCore/detection/NativeMeetingClassifier.h"
#include "MirvakCore/platform/RegexCache.h"
#include "MirvakCore/platform/Url.h"

#include <algorithm>
#include <cmath>

#include <unicode/unistr.h>

namespace mirvak {

namespace {

// A Teams meeting link that carries no thread id names its meeting after
// "/meet/". Case matters in the name.
constexpr std::string_view teamsMeetPathPattern = "(?-i)(?<=/meet/)[^/?#]+";

std::optional<std::string> teamsMeetPathKey(const std::string& link) {
    const std::optional<Url> url = Url::parse(link);
    if (!url) {
        return std::nullopt;
    }
    // Decoded first, so that an escaped name compares equal to a plain one; the raw path stands in
    // when decoding gives nothing. For "/meet/AbC1/x" the key is "AbC1".
    const icu::UnicodeString path = icu::UnicodeString::fromUTF8(url->decodedPath().value_or(url->path()));
    const std::optional<RegexMatch> found = firstRegexMatch(teamsMeetPathPattern, path);
    if (!found) {
        return std::nullopt;
    }
    std::string key;
    path.tempSubStringBetween(found->start, found->end).toUTF8String(key);
    return key;
}

std::string asciiLowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// Points into the caller's event list, so it must not outlive the call to match.
struct Candidate {
    const CalendarEvent* event;
    double confidence;
};

// What the recording's detection says about the meeting it recorded.
struct Detected {
    std::optional<MeetingProvider> service;
    std::optional<std::string> meetingKey; // only one that can earn the bonus
};

Detected detected(const Meeting& meeting) {
    Detected result;
    if (!meeting.detection) {
        return result;
    }
    const MeetingEvidence& evidence = meeting.detection->evidence;
    result.service = evidence.provider;
    // An empty or "local-" id leaves the key unset, but the service still counts in the score.
    if (!evidence.meetingID.empty() && !evidence.meetingID.starts_with("local-")) {
        // Meet codes are lowered here because meetingKey lowers them too; ids of other services
        // are compared with their case intact.
        result.meetingKey = evidence.provider == MeetingProvider::meet ? asciiLowercased(evidence.meetingID)
                                                                       : evidence.meetingID;
    }
    return result;
}

// The event's confidence, or nothing when it is no candidate.
std::optional<double> score(const CalendarEvent& event, double meetingStart, double meetingEnd,
                            const Detected& detection) {
    if (event.allDay || event.declined) {
        return std::nullopt;
    }
    const double start = event.start.secondsSince1970;
    const double end = event.end.secondsSince1970;
    if (!std::isfinite(start) || !std::isfinite(end) || !(end > start)) {
        return std::nullopt;
    }
    const double overlap = std::min(meetingEnd, end) - std::max(meetingStart, start);
    if (!(overlap > 0)) {
        return std::nullopt;
    }
    // match stretches a shorter meeting to one second, which keeps this divisor from being zero.
    // An event covering 45 of 60 minutes has a share of 0.75 and scores 0.75 * 0.2 + 0.55 = 0.70,
    // below the threshold until a bonus lifts it.
    const double share = overlap / (meetingEnd - meetingStart);
    if (share < CalendarMatcher::minimumOverlap) {
        return std::nullopt;
    }
    double result = share * CalendarMatcher::overlapWeight + CalendarMatcher::base;
    if (event.accepted) {
        result += CalendarMatcher::acceptedBonus;
    }
    if (detection.service) {
        const std::optional<MeetingProvider> service = CalendarMatcher::provider(event.joinURL);
        // A link to another known service rules the event out however well the times fit; a
        // missing or unrecognised link just earns no bonus.
        if (service && *service != *detection.service) {
            return std::nullopt;
        }
        if (service) {
            result += CalendarMatcher::serviceBonus;
        }
        if (detection.meetingKey && event.joinURL) {
            const std::optional<std::string> key = CalendarMatcher::meetingKey(*event.joinURL, *detection.service);
            if (key && *key == *detection.meetingKey) {
                result += CalendarMatcher::meetingKeyBonus;
            }
        }
    }
    // Full coverage with all three bonuses sums to 0.55 + 0.2 + 0.09 + 0.06 + 0.13 = 1.03, which
    // the cap brings to 1.0.
    return std::min(result, CalendarMatcher::cap);
}

} // namespace

std::optional<std::string> CalendarMatcher::safeWebURL(const std::optional<std::string>& url) {
    return MeetingLink::safeWebURL(url);
}

std::optional<MeetingProvider> CalendarMatcher::provider(const std::optional<std::string>& url) {
    return MeetingLink::provider(url);
}

std::optional<std::string> CalendarMatcher::joinURL(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    for (const std::string& link : WebLinkDetector::links(*text)) {
        if (provider(link)) {
            return link;
        }
    }
    return std::nullopt;
}

std::optional<std::string> CalendarMatcher::meetingKey(const std::string& joinURL, MeetingProvider detected) {
    // An unrecognised link gives an empty optional, which differs from any service, so it ends
    // here too.
    if (provider(joinURL) != detected) {
        return std::nullopt;
    }
    switch (detected) {
    case MeetingProvider::meet: {
        const auto meeting = NativeMeetingClassifier::browserMeeting(joinURL);
        return meeting ? std::optional<std::string>(asciiLowercased(meeting->second)) : std::nullopt;
    }
    case MeetingProvider::zoom: return NativeMeetingClassifier::canonicalID(MeetingProvider::zoom, joinURL, "");
    case MeetingProvider::teams:
        if (auto thread = NativeMeetingClassifier::canonicalID(MeetingProvider::teams, joinURL, "")) {
            return thread;
        }
        return teamsMeetPathKey(joinURL);
    }
    return std::nullopt;
}

bool CalendarMatcher::sameOccurrence(const CalendarEvent& a, const CalendarEvent& b) {
    if (a.start != b.start || a.end != b.end) {
        return false;
    }
    if (a.identity() == b.identity()) {
        return true;
    }
    const std::optional<std::string> linkA = safeWebURL(a.joinURL);
    const std::optional<std::string> linkB = safeWebURL(b.joinURL);
    // Two missing links do not count as equal, so events without links need the same identity.
    return linkA && linkB && *linkA == *linkB && a.title == b.title;
}

std::optional<CalendarMatch> CalendarMatcher::match(const Meeting& meeting,
                                                    const std::vector<CalendarEvent>& events) const {
    const double start = meeting.startedAt.secondsSince1970;
    const double duration = meeting.duration();
    if (!std::isfinite(start) || !std::isfinite(duration)) {
        return std::nullopt;
    }
    const double end = start + std::max(duration, minimumMeetingLength);
    const Detected detection = detected(meeting);

    std::vector<Candidate> candidates;
    for (const CalendarEvent& event : events) {
        if (const std::optional<double> confidence = score(event, start, end, detection)) {
            candidates.push_back({&event, *confidence});
        }
    }
    // Equal scores fall back to identity, so the order of the events passed in does not decide
    // between them. If the identities are equal too, the stable sort keeps that order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.confidence != b.confidence) {
            return a.confidence > b.confidence;
        }
        return a.event->identity() < b.event->identity();
    });
    if (candidates.empty() || candidates.front().confidence < acceptanceThreshold) {
        return std::nullopt;
    }
    const Candidate& best = candidates.front();
    // Copies of the winner from other calendars are passed over, as they could otherwise tie with
    // it and block the match. The list is sorted, so the first distinct event is the strongest
    // rival.
    const auto rival = std::find_if(candidates.begin() + 1, candidates.end(), [&](const Candidate& other) {
        return !sameOccurrence(*best.event, *other.event);
    });
    // Between events otherwise alike, a matching service leads by 0.06 and is not enough;
    // acceptance at 0.09 is.
    if (rival != candidates.end() && best.confidence - rival->confidence < margin) {
        return std::nullopt;
    }
    return CalendarMatch{*best.event, best.confidence};
}

} // namespace mirvak
