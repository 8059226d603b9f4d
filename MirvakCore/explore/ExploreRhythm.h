#pragma once

#include "MirvakCore/platform/Date.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// When and how much the user meets over a week, a month or the last year
// (MeetingRhythm::build). A plain value, never stored.
struct ExploreRhythm {
    enum class Scope { week,
                       month,
                       year };

    // [start, end).
    struct Interval {
        Date start;
        Date end;
        double duration() const { return end.secondsSince1970 - start.secondsSince1970; }
        bool operator==(const Interval&) const = default;
    };

    struct Meeting {
        std::string id;
        std::string title;
        Date start;
        // Seconds, never negative, always finite.
        double duration = 0;
        Date end() const { return Date{start.secondsSince1970 + duration}; }
        bool operator==(const Meeting&) const = default;
    };

    struct Day {
        // The first moment of the day.
        Date day;
        // The meetings that started that day, earliest first.
        std::vector<Meeting> meetings;
        std::int64_t count() const { return static_cast<std::int64_t>(meetings.size()); }
        double seconds() const;
        bool operator==(const Day&) const = default;
    };

    struct Slot {
        // 1 Sunday ... 7 Saturday.
        int weekday = 1;
        int hour = 0;
        bool operator==(const Slot&) const = default;
    };

    // Minutes in meetings by weekday (row = weekday number − 1) and hour.
    using Grid = std::array<std::array<double, 24>, 7>;

    Scope scope = Scope::week;
    Interval period;
    std::vector<Day> days;
    double weekdayAverage = 0;
    std::optional<double> previousWeekdayAverage;
    double totalSeconds = 0;
    std::int64_t meetingCount = 0;
    std::int64_t backToBack = 0;
    std::int64_t longestChain = 0;
    std::int64_t afterHours = 0;
    double focusSeconds = 0;
    std::optional<Interval> largestFreeBlock;
    std::int64_t meetingFreeWeekdays = 0;
    Grid grid{};
    std::optional<Slot> busiestSlot;
    std::optional<double> yourTalkShare;
    std::optional<double> averageStartHour;
    std::vector<Day> year;

    // The scopes in their order: week, month, year.
    static const std::array<Scope, 3>& allScopes();

    bool operator==(const ExploreRhythm&) const = default;
};

// "week", "month", "year": the raw value and identity of a scope.
std::string_view toString(ExploreRhythm::Scope scope);
// Exactly one of the raw values; nothing for any other text.
std::optional<ExploreRhythm::Scope> parseExploreRhythmScope(std::string_view raw);
// "Week", "Month", "Year".
std::string_view scopeTitle(ExploreRhythm::Scope scope);

} // namespace mirvak
