/*
 * Answers what the trackers page asks about stored trackers and computed reports: what to show,
 * how to word and colour it, which trackers share meetings, and how an edit changes the user
 * state. The functions hold no state; those that change something take the ExploreUserState to
 * alter. A selection and the stored trackers or reports are matched by tracker id, since a report
 * can lag behind the list it was computed from. Pointers given out by detail, menuTarget and
 * topicChoices refer into the caller's vectors and last as long as those stay unchanged.
 */
#include "Mirvak/explore-views/ExploreTrackersRules.h"

#include "Mirvak/catalog/LocalizedNumber.h"
#include "MirvakCore/explore/KeywordTrackers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

namespace mirvak {

// The remainder is taken before the absolute value, so the argument of llabs stays within -7 to 7
// and even the smallest 64-bit index cannot overflow.
Theme::Rgb ExploreTrackersRules::trackerColor(std::int64_t colorIndex, const Theme& theme) {
    return theme.paletteColor(std::llabs(colorIndex % 8));
}

bool ExploreTrackersRules::swatchChosen(int swatch, std::int64_t colorIndex) {
    return swatch == colorIndex % 8;
}

std::string ExploreTrackersRules::mentionsText(std::int64_t count, const std::string& locale) {
    return localizedWholeNumber(count, locale) + (count == 1 ? " mention" : " mentions");
}

std::string ExploreTrackersRules::meetingsText(std::int64_t count, const std::string& locale) {
    return localizedWholeNumber(count, locale) + (count == 1 ? " meeting" : " meetings");
}

std::string ExploreTrackersRules::newBadgeText(std::int64_t count) {
    return fmt::format("{} new", count);
}

Date ExploreTrackersRules::lastVisit(const ExploreTracker& tracker) {
    return tracker.lastViewed.value_or(tracker.created);
}

bool ExploreTrackersRules::canAddTracker(std::size_t storedTrackers) {
    return storedTrackers < static_cast<std::size_t>(KeywordTrackers::maximumTrackers);
}

ExploreTrackersRules::Detail ExploreTrackersRules::detail(const std::vector<ExploreTracker>& stored,
                                                          const std::optional<std::string>& selection,
                                                          const std::vector<ExploreTrackerReport>& reports,
                                                          const ExploreTrackerReport** report) {
    // Cleared up front so that the pointer is null for every outcome except Detail::tracker.
    if (report != nullptr) {
        *report = nullptr;
    }
    if (stored.empty()) {
        return Detail::emptyState;
    }
    if (!selection || *selection == overview) {
        return Detail::overview;
    }
    const auto found = std::find_if(reports.begin(), reports.end(), [&](const ExploreTrackerReport& candidate) {
        return candidate.tracker.id == *selection;
    });
    // A selected id without a report means waiting, whether or not a stored tracker has that id.
    if (found == reports.end()) {
        return Detail::progress;
    }
    if (report != nullptr) {
        *report = &*found;
    }
    return Detail::tracker;
}

const ExploreTracker* ExploreTrackersRules::menuTarget(const std::vector<ExploreTracker>& stored,
                                                       const std::optional<std::string>& rowValue) {
    if (!rowValue) {
        return nullptr;
    }
    const auto found = std::find_if(stored.begin(), stored.end(),
                                    [&](const ExploreTracker& tracker) { return tracker.id == *rowValue; });
    return found == stored.end() ? nullptr : &*found;
}

std::vector<const ExploreTopic*> ExploreTrackersRules::topicChoices(const std::vector<ExploreTopic>& topics) {
    std::vector<const ExploreTopic*> result;
    for (const ExploreTopic& topic : topics) {
        if (result.size() == topicMenuLimit) {
            break;
        }
        result.push_back(&topic);
    }
    return result;
}

std::vector<ExploreTrackersRules::Pair>
ExploreTrackersRules::togetherPairs(const std::vector<ExploreTrackerReport>& reports) {
    // Meeting ids become small numbers, each report's a sorted list of
    // distinct ones, so that a pair is counted by one merge: a common word
    // puts thousands of meetings in several reports at once.
    std::unordered_map<std::string_view, std::int64_t> numbers;
    // Room for every id at once: growing table by table rehashes tens of
    // thousands of ids over and over on the GUI thread.
    std::size_t listed = 0;
    // Counts repeats as well, so the sum is an upper bound on the distinct ids and the table does
    // not grow later.
    for (const ExploreTrackerReport& report : reports) {
        listed += report.meetings.size();
    }
    numbers.reserve(listed);
    std::vector<std::vector<std::int64_t>> ids;
    ids.reserve(reports.size());
    for (const ExploreTrackerReport& report : reports) {
        std::vector<std::int64_t>& meetings = ids.emplace_back();
        meetings.reserve(report.meetings.size());
        for (const auto& hits : report.meetings) {
            // The size is read before the insertion, so new ids get 0, 1, 2 and so on while a
            // known id keeps its number. The string_view key borrows the id from `reports`, which
            // outlives the table.
            const auto [at, added] = numbers.try_emplace(hits.meetingID, static_cast<std::int64_t>(numbers.size()));
            meetings.push_back(at->second);
        }
        std::sort(meetings.begin(), meetings.end());
        // The merge below needs distinct numbers: an id listed twice in both reports would count
        // as two shared meetings.
        meetings.erase(std::unique(meetings.begin(), meetings.end()), meetings.end());
    }
    std::vector<Pair> pairs;
    for (std::size_t a = 0; a < reports.size(); ++a) {
        for (std::size_t b = a + 1; b < reports.size(); ++b) {
            std::int64_t shared = 0;
            auto left = ids[a].begin();
            auto right = ids[b].begin();
            // Whichever side holds the smaller number moves on. With {0, 1, 3} and {1, 2, 3}, 0 is
            // skipped, 1 matches, 2 is skipped and 3 matches, giving 2 in one pass.
            while (left != ids[a].end() && right != ids[b].end()) {
                if (*left < *right) {
                    ++left;
                } else if (*right < *left) {
                    ++right;
                } else {
                    ++shared;
                    ++left;
                    ++right;
                }
            }
            if (shared > 0) {
                pairs.push_back({reports[a].tracker.name + " + " + reports[b].tracker.name, shared});
            }
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& l, const Pair& r) { return l.shared > r.shared; });
    return pairs;
}

// The first report's length stands for the others; weekCount gives 0 where another is shorter.
std::int64_t ExploreTrackersRules::weeks(const std::vector<ExploreTrackerReport>& reports) {
    return reports.empty() ? defaultWeeks : static_cast<std::int64_t>(reports.front().weekly.size());
}

std::string ExploreTrackersRules::axisLabel(std::int64_t index, std::int64_t weeks) {
    // Tested first because the last index may be odd: of 12 weeks, index 11 would otherwise read
    // as zero weeks back, while 1 gives "−10w" and 9 gives "−2w".
    if (index == weeks - 1) {
        return "This wk";
    }
    if (index % 2 == 1) {
        return fmt::format("\u2212{}w", weeks - 1 - index);
    }
    return {};
}

std::string ExploreTrackersRules::weekName(std::int64_t index, std::int64_t weeks) {
    if (index == weeks - 1) {
        return "This week";
    }
    return fmt::format("{} weeks ago", weeks - 1 - index);
}

std::int64_t ExploreTrackersRules::weekCount(const ExploreTrackerReport& report, std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(report.weekly.size())) {
        return 0;
    }
    return report.weekly[static_cast<std::size_t>(index)];
}

std::optional<std::int64_t> ExploreTrackersRules::weekAt(double x, double left, double right, std::int64_t weeks) {
    if (weeks <= 0 || x < left || x > right || right <= left) {
        return std::nullopt;
    }
    // A single point has no spacing, and the division below would be by zero.
    if (weeks == 1) {
        return 0;
    }
    // Rounds to the nearest point: 12 weeks over 0 to 110 lie 10 apart, so x = 34 gives week 3 and
    // x = 36 gives week 4.
    const double step = (right - left) / static_cast<double>(weeks - 1);
    const auto index = static_cast<std::int64_t>(std::lround((x - left) / step));
    return std::clamp<std::int64_t>(index, 0, weeks - 1);
}

std::string ExploreTrackersRules::computationKey(Date builtAt, const std::vector<ExploreTracker>& stored) {
    // Fields are separated by control characters no name or word holds.
    std::string key = fmt::format("{:.6f}", builtAt.secondsSince1970);
    for (const ExploreTracker& tracker : stored) {
        key += '\x1e';
        key += tracker.id;
        key += '\x1f';
        key += tracker.name;
        key += '\x1f';
        key += std::to_string(tracker.colorIndex);
        key += tracker.notifies() ? "\x1fon" : "\x1foff";
        // Each word brings its own separator, so the words "ab", "c" and "a", "bc" give different
        // keys.
        for (const std::string& term : tracker.terms) {
            key += '\x1d';
            key += term;
        }
    }
    return key;
}

// The empty name lets the editor fill it in from the first words typed.
ExploreTracker ExploreTrackersRules::newTracker(std::string id, std::int64_t colorIndex, Date now) {
    return ExploreTracker(std::move(id), {}, {}, colorIndex, now, std::nullopt, std::nullopt);
}

// Has to be asked before the tracker is saved, since afterwards its id is found and a new one
// would count as an edit.
std::string_view ExploreTrackersRules::saveActionName(const std::vector<ExploreTracker>& stored,
                                                      const ExploreTracker& tracker) {
    return menuTarget(stored, tracker.id) != nullptr ? "Edit Tracker" : "New Tracker";
}

void ExploreTrackersRules::save(ExploreUserState& state, const ExploreTracker& tracker) {
    for (ExploreTracker& stored : state.trackers) {
        if (stored.id == tracker.id) {
            // The whole value is replaced, so every field, lastViewed included, comes from the
            // passed copy.
            stored = tracker;
            return;
        }
    }
    state.trackers.push_back(tracker);
}

void ExploreTrackersRules::remove(ExploreUserState& state, const std::string& id) {
    std::erase_if(state.trackers, [&](const ExploreTracker& tracker) { return tracker.id == id; });
}

bool ExploreTrackersRules::markViewed(ExploreUserState& state, const std::string& id, Date viewed) {
    for (ExploreTracker& stored : state.trackers) {
        if (stored.id == id) {
            stored.lastViewed = viewed;
            return true;
        }
    }
    return false;
}

} // namespace mirvak
