/*
 * Turns series data and the user's state into what the page shows: which rows, which texts, which
 * menu items, and which occurrence belongs to a picked date. The functions keep no state, and
 * those that return pointers or references point into their arguments, which must outlive the
 * result. The three edits go through the user store's update, so reading again afterwards is the
 * caller's task.
 */
#include "Mirvak/explore-views/ExploreSeriesRules.h"

#include "Mirvak/catalog/LocalizedNumber.h"
#include "Mirvak/explore-views/ExploreDurationText.h"
#include "Mirvak/explore-views/ExploreMatches.h"
#include "Mirvak/explore-views/ExploreMomentRules.h"
#include "Mirvak/ui/SkeletonDateFormatter.h"
#include "MirvakCore/explore/ExploreUserState.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace mirvak {

namespace {

// Settles the empty zone in one place, because the formatters called below are given a zone by
// name.
std::string zoneOr(const std::string& zone) {
    return zone.empty() ? ZonedCalendar::currentZoneID() : zone;
}

std::string skeletonText(const char* skeleton, Date date, const std::string& locale, const std::string& zone) {
    return SkeletonDateFormatter::forThread(locale, zoneOr(zone)).format(skeleton, date);
}

} // namespace

// The result refers into `state` or `series`, so it must be copied before either changes or goes
// away.
const std::string& ExploreSeriesRules::displayName(const ExploreSeries& series, const ExploreUserState& state) {
    const auto named = state.seriesNames.find(series.key);
    return named == state.seriesNames.end() ? series.name : named->second;
}

// The pointers lead into `all` and are good only while that vector lives unchanged.
std::vector<const ExploreSeries*> ExploreSeriesRules::visibleSeries(const std::vector<ExploreSeries>& all,
                                                                    const ExploreUserState& state,
                                                                    std::string_view search) {
    std::vector<const ExploreSeries*> visible;
    // A search of nothing but white space counts as none and lets every series through that is not
    // hidden.
    const bool blank = text::trimmed(search).empty();
    for (const ExploreSeries& series : all) {
        // Tested before the search, so a hidden series stays out even when its name matches.
        if (state.hiddenSeries.count(series.key) > 0) {
            continue;
        }
        if (blank || exploreMatches(search, {displayName(series, state)})) {
            visible.push_back(&series);
        }
    }
    return visible;
}

// A plain walk from the front; should a key occur twice, the first one wins.
const ExploreSeries* ExploreSeriesRules::find(const std::vector<ExploreSeries>& all, const std::string& key) {
    for (const ExploreSeries& series : all) {
        if (series.key == key) {
            return &series;
        }
    }
    return nullptr;
}

// Only exactly 1 takes the singular, so 0 reads "0 meetings".
std::string ExploreSeriesRules::meetingCount(std::int64_t count, const std::string& locale) {
    return localizedWholeNumber(count, locale) + (count == 1 ? " meeting" : " meetings");
}

std::string ExploreSeriesRules::cadenceText(const ExploreSeries& series) {
    // Both must be irregular. An irregular cadence with an ended status still gives its name,
    // since the capsule then reads "Ended?" and says nothing of the cadence.
    if (series.cadence == ExploreSeries::Cadence::irregular &&
        series.status.kind == ExploreSeries::Status::Kind::irregular) {
        return {};
    }
    return std::string(title(series.cadence));
}

std::string ExploreSeriesRules::rowCaption(const ExploreSeries& series, const std::string& locale) {
    const std::string cadence = cadenceText(series);
    const std::string count = meetingCount(series.count(), locale);
    // The dot is written only with a cadence before it, so a lone count never starts with a
    // separator.
    return cadence.empty() ? count : cadence + " · " + count;
}

ExploreSeriesRules::Badge ExploreSeriesRules::statusBadge(const ExploreSeries::Status& status,
                                                          const std::string& locale, const std::string& zone) {
    using Kind = ExploreSeries::Status::Kind;
    switch (status.kind) {
    case Kind::upcoming:
        return {"Next " + (status.date ? skeletonText("EEE", *status.date, locale, zone) : std::string()),
                Badge::Tint::blue};
    case Kind::due:
        return {"Due", Badge::Tint::orange};
    case Kind::ended:
        return {"Ended?", Badge::Tint::secondary};
    // Leaves the switch for the return below, which also serves as the result for a value outside
    // the enum.
    case Kind::irregular:
        break;
    }
    return {"Irregular", Badge::Tint::secondary};
}

// 250 s is 4.17 minutes and gives "+4"; -170 s is -2.83 and gives "-3"; 29 s rounds to 0 and reads
// as steady, while 30 s already gives "+1". A value that is not finite counts as 0, which also
// keeps the cast to an integer defined.
std::string ExploreSeriesRules::trendText(double seconds) {
    // std::round takes halves away from zero.
    const double minutes = std::isfinite(seconds) ? std::round(seconds / 60) : 0;
    // Compared after rounding, so a small loss such as -20 s, which rounds to -0.0, is steady too.
    if (minutes == 0) {
        return "Steady lately";
    }
    const auto whole = static_cast<long long>(minutes);
    // std::to_string writes the minus itself; only the plus has to be added.
    return "Last three: " + std::string(whole > 0 ? "+" : "") + std::to_string(whole) + " min";
}

std::string ExploreSeriesRules::nextDateText(Date date, const std::string& locale, const std::string& zone) {
    return skeletonText("EEEMMMd", date, locale, zone);
}

std::string ExploreSeriesRules::timeText(Date date, const std::string& locale, const std::string& zone) {
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, chosen));
    if (!format) {
        return {};
    }
    // The format takes ownership of the zone, so it is not deleted here. ICU answers an unknown
    // zone name with one that behaves as GMT, not with null.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneOr(zone))));
    icu::UnicodeString text;
    // ICU counts milliseconds since 1970 where Date counts seconds.
    format->format(date.secondsSince1970 * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

// Gives four tiles in a fixed order whatever the series holds; a missing figure changes a tile's
// text, not the number of tiles.
std::vector<ExploreSeriesRules::Tile> ExploreSeriesRules::tiles(const ExploreSeries& series,
                                                                const std::string& locale, const std::string& zone) {
    std::vector<Tile> tiles;
    std::optional<std::string> since;
    // front() needs at least one occurrence; it is the first meeting because they are stored
    // oldest first.
    if (!series.occurrences.empty()) {
        since = "since " + ExploreMomentRules::shortDate(series.occurrences.front().startedAt, locale, zoneOr(zone));
    }
    tiles.push_back({"Meetings", localizedWholeNumber(series.count(), locale), since});

    std::optional<std::string> trend;
    if (series.durationTrend) {
        trend = trendText(*series.durationTrend);
    }
    tiles.push_back({"Typical length", exploreDurationText(series.typicalDuration), trend});

    using Kind = ExploreSeries::Status::Kind;
    // The date counts only for an upcoming or due series. Any other status, or one of these two
    // without a date, gets the dash and no time below it.
    const bool dated =
        (series.status.kind == Kind::upcoming || series.status.kind == Kind::due) && series.status.date.has_value();
    if (dated) {
        tiles.push_back(
            {"Next", nextDateText(*series.status.date, locale, zone), timeText(*series.status.date, locale, zone)});
    } else {
        tiles.push_back({"Next", "—", std::nullopt});
    }

    tiles.push_back({"To carry over", localizedWholeNumber(static_cast<std::int64_t>(series.carryOver.size()), locale),
                     std::string("open items and questions")});
    return tiles;
}

std::optional<std::string> ExploreSeriesRules::carryOverSubtitle(const ExploreSeries& series) {
    if (series.carryOver.empty()) {
        return std::nullopt;
    }
    return std::string("Open action items across the series and unanswered questions from last time");
}

std::size_t ExploreSeriesRules::carryOverRows(const ExploreSeries& series) {
    // 15 items give 12 rows and 3 give 3, so the result can bound an index into carryOver.
    return std::min(series.carryOver.size(), carryOverRowLimit);
}

bool ExploreSeriesRules::offersChecklist(const ExploreSeries& series) {
    return series.carryOver.size() >= 2;
}

// Takes the whole carry-over, also the items past the row limit that the detail leaves out.
std::string ExploreSeriesRules::checklist(const ExploreSeries& series, const std::string& locale,
                                          const std::string& zone) {
    std::string text;
    for (const ExploreSeries::Item& item : series.carryOver) {
        // The line feed goes before each item but the first, which is what keeps the end of the
        // text free of one.
        if (!text.empty()) {
            text += '\n';
        }
        text += "- [ ] " + item.moment.text + " (" +
                ExploreMomentRules::shortDate(item.moment.meetingStartedAt, locale, zoneOr(zone)) + ")";
    }
    return text;
}

std::string ExploreSeriesRules::speakerCount(std::int64_t count, std::int64_t total, const std::string& locale) {
    return localizedWholeNumber(count, locale) + " of " + localizedWholeNumber(total, locale);
}

std::vector<ExploreSeriesRules::MenuItem> ExploreSeriesRules::menu(const ExploreUserState& state) {
    std::vector<MenuItem> items{
        {"Rename…", std::string("pencil"), MenuItem::Action::rename},
        {"Hide Series", std::string("eye.slash"), MenuItem::Action::hide},
    };
    // Looks at the hidden set alone, so the item is the same whichever series the menu is for.
    if (!state.hiddenSeries.empty()) {
        items.push_back({"Show Hidden Series", std::nullopt, MenuItem::Action::showHidden});
    }
    return items;
}

void ExploreSeriesRules::rename(ExploreUserStore& user, ExploreUndo* undo, const std::string& key,
                                std::string_view newName) {
    // Trimmed before the choice below, so a name of blanks only counts as empty and is not stored.
    const std::string name = text::trimmed(newName);
    user.update("Rename Series", undo, [&](ExploreUserState& state) {
        if (name.empty()) {
            // With the entry gone displayName falls back to the series' own name; erasing a key
            // that is not there changes nothing.
            state.seriesNames.erase(key);
        } else {
            state.seriesNames[key] = name;
        }
    });
}

void ExploreSeriesRules::hide(ExploreUserStore& user, ExploreUndo* undo, const std::string& key) {
    user.update("Hide Series", undo, [&](ExploreUserState& state) {
        // The member pointer tells the store's toggle which set of the state to work on.
        ExploreUserStore::toggle(state, key, &ExploreUserState::hiddenSeries);
    });
}

void ExploreSeriesRules::showHiddenSeries(ExploreUserStore& user, ExploreUndo* undo) {
    user.update("Show Hidden Series", undo, [](ExploreUserState& state) { state.hiddenSeries.clear(); });
}

bool ExploreSeriesRules::isHighlighted(const ExploreSeries::Occurrence& occurrence, std::optional<Date> selectedDate,
                                       const ZonedCalendar& calendar) {
    // The day is the calendar's, so two meetings on one day are both drawn full.
    return !selectedDate || calendar.isSameDay(occurrence.startedAt, *selectedDate);
}

const ExploreSeries::Occurrence* ExploreSeriesRules::selectedOccurrence(const ExploreSeries& series,
                                                                        std::optional<Date> selectedDate) {
    if (!selectedDate) {
        return nullptr;
    }
    // `best` means nothing until `nearest` is set; the null test below lets the first occurrence
    // in whatever its distance.
    const ExploreSeries::Occurrence* nearest = nullptr;
    double best = 0;
    for (const ExploreSeries::Occurrence& occurrence : series.occurrences) {
        // Distance counts both ways: for a pick at 100, occurrences at 90 and 110 are both 10
        // away, and the one at 90 stays as it was met first.
        const double distance = std::abs(occurrence.startedAt.secondsSince1970 - selectedDate->secondsSince1970);
        // Strictly nearer only: on a tie the earlier in stored order stays.
        if (!nearest || distance < best) {
            nearest = &occurrence;
            best = distance;
        }
    }
    return nearest;
}

// Keeps the stored order, so the ids run oldest first just as the occurrences do.
std::vector<std::string> ExploreSeriesRules::sequence(const ExploreSeries& series) {
    std::vector<std::string> ids;
    ids.reserve(series.occurrences.size());
    for (const ExploreSeries::Occurrence& occurrence : series.occurrences) {
        ids.push_back(occurrence.meetingID);
    }
    return ids;
}

} // namespace mirvak
