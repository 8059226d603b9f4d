#pragma once

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/explore/ExploreTopic.h"
#include "MirvakCore/explore/ExploreTracker.h"
#include "MirvakCore/explore/ExploreTrackerReport.h"
#include "MirvakCore/explore/ExploreUserState.h"
#include "MirvakCore/platform/Date.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// What the keyword-trackers board decides, as plain functions of the stored
// trackers, the last computed reports and the page's selection. The page
// keeps no trackers of its own: every change goes into a copy of the user
// state that the caller hands to the user store.
struct ExploreTrackersRules {
    // The selection value of the "Overview" row.
    static constexpr std::string_view overview = "overview";
    // The empty state's "Start from a Topic" menu lists at most this many.
    static constexpr std::size_t topicMenuLimit = 12;
    // The "Together" card lists at most this many pairs.
    static constexpr std::size_t pairLimit = 8;
    // Weeks of the overview when no report exists yet.
    static constexpr std::int64_t defaultWeeks = 12;

    // The colour of a tracker everywhere on the page: the theme's palette
    // entry for the size of the signed remainder by 8 (10 and -2 both give
    // slot 2 before the theme's rotation).
    static Theme::Rgb trackerColor(std::int64_t colorIndex, const Theme& theme);
    // The swatch (0…7) that carries the ring for `colorIndex`: the signed
    // remainder by 8, so a negative index rings no swatch.
    static bool swatchChosen(int swatch, std::int64_t colorIndex);

    // "1,204 mentions", "1 mention", "0 mentions" (grouped in `locale`, the
    // user's when empty).
    static std::string mentionsText(std::int64_t count, const std::string& locale = {});
    // "3 meetings", "1 meeting".
    static std::string meetingsText(std::int64_t count, const std::string& locale = {});
    // "3 new".
    static std::string newBadgeText(std::int64_t count);

    // When the user last looked at the tracker: `lastViewed`, else when it
    // was made.
    static Date lastVisit(const ExploreTracker& tracker);
    // "New Tracker" is offered while fewer than the maximum are stored.
    static bool canAddTracker(std::size_t storedTrackers);

    // What the detail area shows, in this order of precedence.
    enum class Detail { emptyState,
                        overview,
                        tracker,
                        progress };
    // The detail for the selection; with `tracker`, `report` points into
    // `reports`.
    static Detail detail(const std::vector<ExploreTracker>& stored, const std::optional<std::string>& selection,
                         const std::vector<ExploreTrackerReport>& reports, const ExploreTrackerReport** report);
    // The stored tracker the context menu works on: the one with the id of
    // the row under the pointer; none for the Overview row or a gap.
    static const ExploreTracker* menuTarget(const std::vector<ExploreTracker>& stored,
                                            const std::optional<std::string>& rowValue);
    // The topics the empty state offers: the first 12 in snapshot order.
    static std::vector<const ExploreTopic*> topicChoices(const std::vector<ExploreTopic>& topics);

    // Two trackers that came up in the same meetings.
    struct Pair {
        std::string label; // "Alpha + Beta"
        std::int64_t shared = 0;
        bool operator==(const Pair&) const = default;
    };
    // Every two reports A before B sharing at least one meeting id, by
    // shared count, highest first; equal counts keep report order.
    static std::vector<Pair> togetherPairs(const std::vector<ExploreTrackerReport>& reports);

    // The overview's week count: the first report's, else 12.
    static std::int64_t weeks(const std::vector<ExploreTrackerReport>& reports);
    // The x-axis label of week `index`: "This wk" for the last, "−10w" at
    // odd indexes, nothing at the others.
    static std::string axisLabel(std::int64_t index, std::int64_t weeks);
    // The legend's week name: "This week", else "%lld weeks ago" (also
    // "1 weeks ago").
    static std::string weekName(std::int64_t index, std::int64_t weeks);
    // A report's count in week `index`; 0 outside its weeks.
    static std::int64_t weekCount(const ExploreTrackerReport& report, std::int64_t index);
    // The week under the pointer at `x` of a plot spanning `left`…`right`
    // for `weeks` points at its ends and evenly between; none off the plot.
    static std::optional<std::int64_t> weekAt(double x, double left, double right, std::int64_t weeks);

    // What a report computation depends on: the snapshot's build and, per
    // stored tracker in order, its id, terms, name, colour and whether it
    // notifies. Visits (`lastViewed`) and `created` leave it unchanged.
    static std::string computationKey(Date builtAt, const std::vector<ExploreTracker>& stored);

    // A new tracker for the editor: `id`, no name or words, the colour
    // after the stored ones, made `now`.
    static ExploreTracker newTracker(std::string id, std::int64_t colorIndex, Date now);
    // "Edit Tracker" when a stored tracker has the id, else "New Tracker".
    static std::string_view saveActionName(const std::vector<ExploreTracker>& stored, const ExploreTracker& tracker);
    // Replaces the stored tracker with the same id in place, or appends.
    static void save(ExploreUserState& state, const ExploreTracker& tracker);
    // Removes every stored tracker with `id`, the others keeping order.
    static void remove(ExploreUserState& state, const std::string& id);
    // Sets `lastViewed` of the stored tracker with `id`; false (nothing
    // changed) when there is none.
    static bool markViewed(ExploreUserState& state, const std::string& id, Date viewed);
};

} // namespace mirvak
