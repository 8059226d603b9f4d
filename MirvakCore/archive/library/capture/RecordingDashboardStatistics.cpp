/*
 * Reduces lists of meetings to totals, a 28-day activity window, bytes per media kind and the
 * longest recording. The public constructor and over() both end in compute(), which sets up the
 * storage entries and the window before it goes through the meetings once. DayCalendar turns
 * instants into day starts, and these are the keys that join a meeting to its entry in the window.
 * The averages and recent counts are worked out on request from the filled fields.
 */
#include "MirvakCore/archive/library/capture/RecordingDashboardStatistics.h"

#include <unicode/calendar.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <set>

namespace mirvak {

namespace {

using MediaKind = RecordingDashboardStatistics::MediaKind;

constexpr int windowDays = 28;

// Sums of seconds stop at the largest finite double instead of becoming
// infinite; only non-negative finite values are ever added.
double saturatingAdd(double total, double value) {
    double sum = total + value;
    return std::isfinite(sum) ? sum : std::numeric_limits<double>::max();
}

std::int64_t saturatingAdd(std::int64_t total, std::int64_t value) {
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    // Comparing against the room left avoids the signed overflow that adding first could cause:
    // with total at largest - 5 and value 10, 10 > 5 gives largest. This relies on both arguments
    // being non-negative.
    return value > largest - total ? largest : total + value;
}

// The latest end of the segments whose times make sense; gaps and pauses
// between segments therefore count as recording time.
double durationOf(const Meeting& meeting) {
    // Segments from 0 to 60 and from 90 to 120 give 120, although only 90 seconds were recorded. A
    // meeting without a usable segment gives 0.
    double latest = 0;
    for (const Segment& segment : meeting.segments) {
        if (!std::isfinite(segment.start) || !std::isfinite(segment.duration) || segment.start < 0 ||
            segment.duration < 0) {
            continue;
        }
        double end = segment.start + segment.duration;
        // Two finite times can still add up to infinity, so the sum needs its own check.
        if (std::isfinite(end) && end > latest) {
            latest = end;
        }
    }
    return latest;
}

// The first source with the segment's id decides. An unknown id or an unfamiliar kind falls to
// other instead of being dropped, so its bytes still appear in the storage breakdown.
MediaKind mediaKindOf(const Meeting& meeting, const Segment& segment) {
    for (const Source& source : meeting.sources) {
        if (source.id != segment.sourceID) {
            continue;
        }
        if (source.kind == "video") {
            return MediaKind::video;
        }
        if (source.kind == "audio") {
            return MediaKind::applicationAudio;
        }
        if (source.kind == "microphone") {
            return MediaKind::microphones;
        }
        return MediaKind::other;
    }
    return MediaKind::other;
}

// Works on a private copy of the caller's calendar. A skipped midnight
// (a daylight-saving change at 00:00) starts the day at the first moment
// that exists; a repeated one at its first occurrence.
class DayCalendar {
public:
    explicit DayCalendar(const icu::Calendar& calendar) : calendar_(calendar.clone()) {
        if (calendar_) {
            calendar_->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
            calendar_->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        }
    }

    // The days already met are remembered as [start, next start): a
    // library's meetings fall on comparatively few days, and asking the
    // calendar costs microseconds a meeting.
    std::optional<double> startOfDay(double seconds) {
        if (!std::isfinite(seconds)) {
            return std::nullopt;
        }
        // upper_bound finds the first remembered day that starts after the instant, so only the
        // day before it can hold the instant. With days starting at 0 and 86400 remembered, 90000
        // leads to the second one, and the check against its end settles the match.
        if (auto next = known_.upper_bound(seconds); next != known_.begin()) {
            if (const auto day = std::prev(next); seconds < day->second) {
                return day->first;
            }
        }
        const std::optional<double> start = startOfDayAfterAdding(seconds, 0);
        // A day is remembered only when its interval really holds the instant; otherwise later
        // lookups could be answered from a wrong interval. The result is returned either way.
        if (start && *start <= seconds) {
            if (const std::optional<double> end = startOfDayAfterAdding(*start, 1); end && seconds < *end) {
                known_.emplace(*start, *end);
            }
        }
        return start;
    }

    // The start of the day `days` calendar days after the one holding
    // `seconds`, or nothing when the calendar cannot produce it.
    std::optional<double> startOfDayAfterAdding(double seconds, int days) {
        if (!calendar_ || !std::isfinite(seconds)) {
            return std::nullopt;
        }
        UErrorCode status = U_ZERO_ERROR;
        // ICU counts in milliseconds, while the rest of this code uses seconds.
        calendar_->setTime(seconds * 1000.0, status);
        if (days != 0) {
            // Adding to the date field moves by calendar days, so days of 23 or 25 hours around a
            // clock change are stepped over correctly, which adding 86400 seconds would not do.
            calendar_->add(UCAL_DATE, days, status);
        }
        calendar_->set(UCAL_HOUR_OF_DAY, 0);
        calendar_->set(UCAL_MINUTE, 0);
        calendar_->set(UCAL_SECOND, 0);
        calendar_->set(UCAL_MILLISECOND, 0);
        // The fields set above take effect only here, when ICU works out the instant and applies
        // the wall time options from the constructor. One status check is enough, because ICU
        // calls do nothing once the status holds a failure.
        UDate start = calendar_->getTime(status);
        if (U_FAILURE(status) || !std::isfinite(start)) {
            return std::nullopt;
        }
        return start / 1000.0;
    }

private:
    std::unique_ptr<icu::Calendar> calendar_;
    std::map<double, double> known_;
};

std::vector<const Meeting*> addresses(const std::vector<Meeting>& meetings) {
    std::vector<const Meeting*> result;
    result.reserve(meetings.size());
    for (const Meeting& meeting : meetings) {
        result.push_back(&meeting);
    }
    return result;
}

} // namespace

RecordingDashboardStatistics::RecordingDashboardStatistics(const std::vector<Meeting>& meetings,
                                                           const std::vector<Meeting>& trashedMeetings, Date now,
                                                           const icu::Calendar& calendar) {
    // The pointers refer to the caller's vectors and are used only during this call; the longest
    // meeting is copied into the result.
    compute(addresses(meetings), addresses(trashedMeetings), now, calendar);
}

RecordingDashboardStatistics RecordingDashboardStatistics::over(const std::vector<const Meeting*>& meetings,
                                                                const std::vector<const Meeting*>& trashedMeetings,
                                                                Date now, const icu::Calendar& calendar) {
    RecordingDashboardStatistics stats;
    stats.compute(meetings, trashedMeetings, now, calendar);
    return stats;
}

// Expects a freshly constructed object: it appends to storage and activity and adds to the totals,
// so a second run on the same object would count everything twice.
void RecordingDashboardStatistics::compute(const std::vector<const Meeting*>& meetings,
                                           const std::vector<const Meeting*>& trashedMeetings, Date now,
                                           const icu::Calendar& calendar) {
    recordingCount = static_cast<std::int64_t>(meetings.size());
    for (MediaKind kind : allMediaKinds) {
        // The order must match the enum's numeric values, because storageOf below uses the kind as
        // an index.
        storage.push_back(Storage{kind, 0});
    }

    DayCalendar days(calendar);
    // Maps the start of each day in the window to its position in activity.
    std::map<double, std::size_t> windowIndex;
    if (std::optional<double> today = days.startOfDay(now.secondsSince1970)) {
        // k runs from -27 to 0, which puts the oldest day first and today last.
        for (int k = -(windowDays - 1); k <= 0; ++k) {
            std::optional<double> day = days.startOfDayAfterAdding(*today, k);
            // A day the calendar cannot produce, or one with the same start as an earlier step,
            // adds no entry, so each start has just one place in activity.
            if (day && !windowIndex.contains(*day)) {
                windowIndex.emplace(*day, activity.size());
                activity.push_back(Day{Date{*day}, 0, 0});
            }
        }
    }

    auto storageOf = [this](MediaKind kind) -> Storage& { return storage[static_cast<std::size_t>(kind)]; };

    std::set<double> startDays;
    for (const Meeting* listed : meetings) {
        const Meeting& meeting = *listed;
        double duration = durationOf(meeting);
        totalDuration = saturatingAdd(totalDuration, duration);
        // The first meeting is taken even when its duration is 0, and the strict comparison keeps
        // the earlier one on a tie: durations 0, 50, 50 select the second meeting.
        if (!longestRecording || longestDuration < duration) {
            longestRecording = meeting;
            longestDuration = duration;
        }

        double started = meeting.startedAt.secondsSince1970;
        if (std::isfinite(started)) {
            if (std::optional<double> day = days.startOfDay(started)) {
                // Active days are counted over the whole library, not just the window; the set
                // makes several recordings on one day count once.
                startDays.insert(*day);
                auto found = windowIndex.find(*day);
                // Today's entry covers the whole day, so a start later than now needs its own test
                // to stay out of the activity figures.
                if (found != windowIndex.end() && started <= now.secondsSince1970) {
                    Day& entry = activity[found->second];
                    entry.count += 1;
                    entry.duration = saturatingAdd(entry.duration, duration);
                }
            }
        }

        for (const Segment& segment : meeting.segments) {
            // Negative sizes are left out because saturatingAdd is correct only for non-negative
            // values.
            if (segment.bytes < 0) {
                continue;
            }
            Storage& entry = storageOf(mediaKindOf(meeting, segment));
            entry.bytes = saturatingAdd(entry.bytes, segment.bytes);
            mediaBytes = saturatingAdd(mediaBytes, segment.bytes);
        }
    }
    activeDays = static_cast<std::int64_t>(startDays.size());

    for (const Meeting* trashed : trashedMeetings) {
        const Meeting& meeting = *trashed;
        for (const Segment& segment : meeting.segments) {
            if (segment.bytes >= 0) {
                trashBytes = saturatingAdd(trashBytes, segment.bytes);
            }
        }
    }
}

double RecordingDashboardStatistics::averageDuration() const {
    // Without recordings the division would be 0 / 0 and give NaN.
    return recordingCount == 0 ? 0 : totalDuration / static_cast<double>(recordingCount);
}

std::int64_t RecordingDashboardStatistics::recentRecordingCount() const {
    std::int64_t total = 0;
    for (const Day& day : activity) {
        total += day.count;
    }
    return total;
}

std::int64_t RecordingDashboardStatistics::recentActiveDays() const {
    std::int64_t total = 0;
    for (const Day& day : activity) {
        if (day.count >= 1) {
            ++total;
        }
    }
    return total;
}

std::string_view toString(RecordingDashboardStatistics::MediaKind kind) {
    switch (kind) {
    case MediaKind::video:
        return "video";
    case MediaKind::applicationAudio:
        return "applicationAudio";
    case MediaKind::microphones:
        return "microphones";
    case MediaKind::other:
        return "other";
    }
    return "other";
}

// Compares with the output of toString, so the two directions cannot drift apart. A new kind must
// be added to allMediaKinds as well, or its text is not recognised here.
std::optional<RecordingDashboardStatistics::MediaKind> parseMediaKind(std::string_view raw) {
    for (MediaKind kind : RecordingDashboardStatistics::allMediaKinds) {
        if (toString(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

} // namespace mirvak
