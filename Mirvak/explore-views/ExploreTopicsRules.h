#pragma once

#include "MirvakCore/explore/ExploreTopic.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class ExploreUndo;
class ExploreUserStore;
struct ExploreUserState;

// What the Topics page decides, as plain functions of the snapshot's topics,
// the user's Explore state and the page's settings, so that they are tested
// without a display. The page itself only lays these out.
struct ExploreTopicsRules {
    // The list's trend filter; the order of the cases is the order of the
    // segmented control. There is no "steady" case: steady topics are seen
    // under "All" (and under "Pinned" when pinned).
    enum class Filter { all,
                        newTopics,
                        rising,
                        fading,
                        pinned };
    static constexpr Filter filters[] = {Filter::all, Filter::newTopics, Filter::rising, Filter::fading,
                                         Filter::pinned};
    static constexpr const char* filterKey = "explore.topics.filter";
    // The "Meetings" card links the first this many meetings of a topic.
    static constexpr std::size_t shownMeetings = 20;

    // "all", "new", "rising", "fading", "pinned".
    static std::string_view rawValue(Filter filter);
    // "All", "New", "Rising", "Fading", "Pinned".
    static std::string_view title(Filter filter);
    // A stored setting: anything but a raw value (or none) reads as `all`.
    static Filter filterOrDefault(const std::optional<std::string>& stored);

    // Whether the filter keeps `topic`.
    static bool passes(const ExploreTopic& topic, Filter filter, const ExploreUserState& state);
    // The topics the list shows, in list order: hidden ones only when
    // `showsHidden`; those the filter keeps; those whose title holds the
    // trimmed search (case and accents ignored; the term, related titles
    // and samples are not searched). Then, stably, pinned before unpinned
    // and the higher score first; equal scores keep the snapshot's order.
    static std::vector<const ExploreTopic*> visibleTopics(const std::vector<ExploreTopic>& topics,
                                                          const ExploreUserState& state, Filter filter,
                                                          std::string_view search, bool showsHidden);
    // The first topic of `topics` whose term is `term`, or whose title is
    // exactly `title`; none when there is none.
    static const ExploreTopic* withTerm(const std::vector<ExploreTopic>& topics, std::string_view term);
    static const ExploreTopic* withTitle(const std::vector<ExploreTopic>& topics, std::string_view title);

    // The axis label of week `index` of `count` (oldest first, the current
    // week last): "This wk" for the current week, else "−<k>w" with the
    // minus sign U+2212 and k the weeks before the current one.
    static std::string weekLabel(std::size_t index, std::size_t count);
    // "Mentions per week for <title>".
    static std::string chartAccessibleName(const ExploreTopic& topic);

    // "1 meeting", "1,234 meetings" (grouped in `locale`, the user's when
    // empty).
    static std::string meetingCountText(std::int64_t count, const std::string& locale = {});
    // A meeting link's detail: the number of times the topic's term was
    // counted in the meeting, "1 mention" / "2 mentions"; none when the
    // meeting has no count for the term.
    static std::optional<std::string> mentionsText(std::optional<std::int64_t> count,
                                                   const std::string& locale = {});

    // One item of the topic menu: its text, its symbol and the name of the
    // undo step it makes.
    struct MenuItem {
        std::string title;
        std::string symbol;
        std::string undoName;
        bool operator==(const MenuItem&) const = default;
    };
    static MenuItem pinItem(bool pinned);
    static MenuItem hideItem(bool hidden);
    static MenuItem trackItem();
    // Whether "Track as Keyword" is offered for `topic`: no tracker holds a
    // term exactly equal to the title (case and accents counted), and fewer
    // than the most trackers a user keeps are there.
    static bool canTrack(const ExploreUserState& state, const ExploreTopic& topic);

    // The menu's changes, each one named undoable step of `user` (none
    // without `undo`); a change that leaves the state as it was saves and
    // registers nothing.
    static void togglePinned(ExploreUserStore& user, ExploreUndo* undo, const std::string& term);
    static void toggleHidden(ExploreUserStore& user, ExploreUndo* undo, const std::string& term);
    // Appends the topic's tracker under `id`, created at `now`.
    static void trackKeyword(ExploreUserStore& user, ExploreUndo* undo, const ExploreTopic& topic, std::string id,
                             Date now);
};

} // namespace mirvak
