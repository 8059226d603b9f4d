#pragma once

#include "MirvakCore/explore/ExploreSeries.h"
#include "MirvakCore/platform/Date.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class ExploreUndo;
class ExploreUserStore;
class ZonedCalendar;
struct ExploreUserState;

// What the Series page decides, as plain functions of the snapshot's series,
// the user's Explore names and hidden series, and the date picked on the
// length chart, so that they are tested without a display. Dates and
// numbers are in `locale` (the user's when empty) and `zone` (the user's
// when empty).
struct ExploreSeriesRules {
    // The detail shows this many carry-over rows and speakers at most.
    static constexpr std::size_t carryOverRowLimit = 12;
    static constexpr std::size_t speakerLimit = 8;

    // The Explore name of the series when the user gave one, else its own.
    static const std::string& displayName(const ExploreSeries& series, const ExploreUserState& state);
    // The list's rows in the snapshot's order: the series that are not
    // hidden and whose display name (only that) holds the search.
    static std::vector<const ExploreSeries*> visibleSeries(const std::vector<ExploreSeries>& all,
                                                           const ExploreUserState& state, std::string_view search);
    // Hidden series included; null when there is none of that key.
    static const ExploreSeries* find(const std::vector<ExploreSeries>& all, const std::string& key);

    // "1 meeting", "6 meetings".
    static std::string meetingCount(std::int64_t count, const std::string& locale = {});
    // The cadence's name beside the status capsule: "Weekly"; nothing for
    // an irregular series whose capsule already reads "Irregular".
    static std::string cadenceText(const ExploreSeries& series);
    // A row's second line: "Weekly · 6 meetings", or "3 meetings" alone
    // where the cadence says nothing the capsule does not.
    static std::string rowCaption(const ExploreSeries& series, const std::string& locale = {});

    // The status capsule: "Next Tue" (blue), "Due" (orange), "Ended?" and
    // "Irregular" (secondary).
    struct Badge {
        enum class Tint {
            blue,
            orange,
            secondary,
        };
        std::string text;
        Tint tint = Tint::secondary;
        bool operator==(const Badge&) const = default;
    };
    static Badge statusBadge(const ExploreSeries::Status& status, const std::string& locale = {},
                             const std::string& zone = {});

    // The minutes of `seconds` rounded half away from zero: "Steady lately",
    // "Last three: +4 min", "Last three: -3 min".
    static std::string trendText(double seconds);
    // "Tue, Jan 14": abbreviated weekday, day and abbreviated month.
    static std::string nextDateText(Date date, const std::string& locale = {}, const std::string& zone = {});
    // The time of day in the short time style: "9:30 AM".
    static std::string timeText(Date date, const std::string& locale = {}, const std::string& zone = {});

    // The four figures of the detail: "Meetings", "Typical length", "Next",
    // "To carry over".
    struct Tile {
        std::string title;
        std::string value;
        std::optional<std::string> detail;
        bool operator==(const Tile&) const = default;
    };
    static std::vector<Tile> tiles(const ExploreSeries& series, const std::string& locale = {},
                                   const std::string& zone = {});

    // The "Bring to the next one" card: its subtitle (none without
    // carry-over), how many rows it shows, and whether it offers "Copy as
    // Checklist" (two items or more).
    static std::optional<std::string> carryOverSubtitle(const ExploreSeries& series);
    static std::size_t carryOverRows(const ExploreSeries& series);
    static bool offersChecklist(const ExploreSeries& series);
    // Every carry-over item as "- [ ] text (Mar 3, 2025)", one a line, no
    // line feed after the last.
    static std::string checklist(const ExploreSeries& series, const std::string& locale = {},
                                 const std::string& zone = {});

    // "3 of 5" for a speaker heard in three of five meetings.
    static std::string speakerCount(std::int64_t count, std::int64_t total, const std::string& locale = {});

    // The series menu, for one series, both the list's context menu and the
    // detail's "Actions": "Rename…", "Hide Series", and "Show Hidden Series"
    // while any series is hidden.
    struct MenuItem {
        enum class Action {
            rename,
            hide,
            showHidden,
        };
        std::string title;
        std::optional<std::string> symbol;
        Action action = Action::rename;
        bool operator==(const MenuItem&) const = default;
    };
    static std::vector<MenuItem> menu(const ExploreUserState& state);

    // The edits, each one undo step in `undo` (when given) unless it changes
    // nothing, saved through the store.
    // `newName` trimmed of white space and line breaks becomes the series'
    // Explore name (also when it is its own name); a blank one removes it.
    static void rename(ExploreUserStore& user, ExploreUndo* undo, const std::string& key, std::string_view newName);
    // Hides the series, or shows it again when it is hidden.
    static void hide(ExploreUserStore& user, ExploreUndo* undo, const std::string& key);
    // Every hidden series comes back.
    static void showHiddenSeries(ExploreUserStore& user, ExploreUndo* undo);

    // A bar of the length chart is drawn full while no date is picked or
    // when it is on the picked date's day, else dimmed.
    static bool isHighlighted(const ExploreSeries::Occurrence& occurrence, std::optional<Date> selectedDate,
                              const ZonedCalendar& calendar);
    // The occurrence nearest the picked date (the earlier on a tie); none
    // while no date is picked.
    static const ExploreSeries::Occurrence* selectedOccurrence(const ExploreSeries& series,
                                                               std::optional<Date> selectedDate);
    // What the review steps through when a meeting of the series opens: every
    // meeting of the series, oldest first.
    static std::vector<std::string> sequence(const ExploreSeries& series);
};

} // namespace mirvak
