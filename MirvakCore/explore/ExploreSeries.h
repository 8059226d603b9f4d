#pragma once

#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvak {

// One recurring meeting of the library: the meetings that share a series
// key, how regularly they meet, when the next one is expected, how long
// they last, what the series leaves open and decided, its topics and the
// people who take part. Identified by `key`.
struct ExploreSeries {
    enum class Cadence {
        daily,
        weekly,
        biweekly,
        monthly,
        irregular,
    };

    // Whether the next occurrence is upcoming or due (with its expected
    // date), the series is over, or it meets too irregularly to tell.
    struct Status {
        enum class Kind {
            upcoming,
            due,
            ended,
            irregular,
        };
        Kind kind = Kind::irregular;
        // Set for upcoming and due only.
        std::optional<Date> date;

        static Status upcoming(Date date) { return {Kind::upcoming, date}; }
        static Status due(Date date) { return {Kind::due, date}; }
        static Status ended() { return {Kind::ended, std::nullopt}; }
        static Status irregular() { return {Kind::irregular, std::nullopt}; }
        bool operator==(const Status&) const = default;
    };

    struct Occurrence {
        std::string meetingID;
        // The meeting's display title.
        std::string title;
        Date startedAt;
        double duration = 0;
        // The text of the summary's overview; none without a summary.
        std::optional<std::string> overview;
        // The meeting's distinct people, ascending.
        std::vector<std::string> speakers;

        const std::string& id() const { return meetingID; }
        bool operator==(const Occurrence&) const = default;
    };

    struct Item {
        enum class Kind {
            action,
            question,
            decision,
        };
        Kind kind = Kind::action;
        ExploreMoment moment;

        // The kind's raw value directly followed by moment.id().
        std::string id() const;
        bool operator==(const Item&) const = default;
    };

    std::string key;
    // The latest occurrence's display title.
    std::string name;
    // Oldest first.
    std::vector<Occurrence> occurrences;
    Cadence cadence = Cadence::irregular;
    // Seconds: the lower median of the gaps between consecutive starts;
    // none with one occurrence.
    std::optional<double> medianGap;
    // Seconds: the lower median of the durations.
    double typicalDuration = 0;
    // Seconds: the mean of the three latest durations minus the typical
    // one; none with three occurrences or fewer.
    std::optional<double> durationTrend;
    Status status;
    // The open action items of every occurrence, latest first, then the
    // first 8 unanswered questions of the latest occurrence.
    std::vector<Item> carryOver;
    // The strong and summary decisions of the latest occurrence.
    std::vector<Item> lastDecisions;
    // At most 10 term surfaces, said in at least half of the occurrences
    // (and in two).
    std::vector<std::string> recurringTopics;
    // Every person of any occurrence with the number of occurrences naming
    // them: more first, then by name.
    std::vector<std::pair<std::string, std::int64_t>> participants;

    const std::string& id() const { return key; }
    std::int64_t count() const { return static_cast<std::int64_t>(occurrences.size()); }
    // The last occurrence; null for an empty series (the builder makes
    // none).
    const Occurrence* latest() const { return occurrences.empty() ? nullptr : &occurrences.back(); }
    // The date of an upcoming or due status.
    std::optional<Date> nextExpected() const { return status.date; }

    bool operator==(const ExploreSeries&) const = default;
};

// "daily", "weekly", "biweekly", "monthly", "irregular".
std::string_view toString(ExploreSeries::Cadence cadence);
// Exactly the five raw values; none for any other text.
std::optional<ExploreSeries::Cadence> parseExploreSeriesCadence(std::string_view raw);
// "Daily", "Weekly", "Every two weeks", "Monthly", "Irregular".
std::string_view title(ExploreSeries::Cadence cadence);

// "action", "question", "decision".
std::string_view toString(ExploreSeries::Item::Kind kind);
// Exactly the three raw values; none for any other text.
std::optional<ExploreSeries::Item::Kind> parseExploreSeriesItemKind(std::string_view raw);

} // namespace mirvak
