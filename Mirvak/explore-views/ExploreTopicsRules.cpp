/*
 * Decides which topics a list shows and in what order, how their weeks and counts are worded, and
 * what the topic menu offers and changes. The queries keep no state of their own: they read the
 * topics and user state passed in, and lookups return pointers into the caller's vector. Changes
 * to the user's state go through ExploreUserStore::update, under the undo name of the menu item
 * that stands for them. Pins and hidden marks are kept by a topic's term, while tracking is
 * checked by its title.
 */
#include "Mirvak/explore-views/ExploreTopicsRules.h"

#include "Mirvak/catalog/LocalizedNumber.h"
#include "Mirvak/explore-views/ExploreMatches.h"
#include "MirvakCore/explore/ExploreUserState.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/explore/KeywordTrackers.h"

#include <algorithm>

namespace mirvak {

namespace {

// Views of string literals, so they stay valid after facts returns.
struct FilterFacts {
    std::string_view raw;
    std::string_view title;
};

FilterFacts facts(ExploreTopicsRules::Filter filter) {
    using Filter = ExploreTopicsRules::Filter;
    switch (filter) {
    case Filter::all: return {"all", "All"};
    case Filter::newTopics: return {"new", "New"};
    case Filter::rising: return {"rising", "Rising"};
    case Filter::fading: return {"fading", "Fading"};
    case Filter::pinned: return {"pinned", "Pinned"};
    }
    // Reached only by a value outside the enumeration, which then reads as the default filter.
    return {"all", "All"};
}

bool isPinned(const ExploreUserState& state, const ExploreTopic& topic) {
    return state.pinnedTopics.count(topic.term) > 0;
}

} // namespace

std::string_view ExploreTopicsRules::rawValue(Filter filter) { return facts(filter).raw; }
std::string_view ExploreTopicsRules::title(Filter filter) { return facts(filter).title; }

ExploreTopicsRules::Filter ExploreTopicsRules::filterOrDefault(const std::optional<std::string>& stored) {
    if (stored) {
        for (Filter filter : filters) {
            // The comparison is exact: "rising" is found, while "Rising" falls through to the
            // default.
            if (facts(filter).raw == *stored) {
                return filter;
            }
        }
    }
    return Filter::all;
}

bool ExploreTopicsRules::passes(const ExploreTopic& topic, Filter filter, const ExploreUserState& state) {
    switch (filter) {
    case Filter::all: return true;
    case Filter::newTopics: return topic.trend == ExploreTopic::Trend::newTopic;
    case Filter::rising: return topic.trend == ExploreTopic::Trend::rising;
    case Filter::fading: return topic.trend == ExploreTopic::Trend::fading;
    case Filter::pinned: return isPinned(state, topic);
    }
    return true;
}

// The result points into `topics`, so that vector must outlive it and must not be resized or
// reordered while the pointers are in use.
std::vector<const ExploreTopic*> ExploreTopicsRules::visibleTopics(const std::vector<ExploreTopic>& topics,
                                                                   const ExploreUserState& state, Filter filter,
                                                                   std::string_view search, bool showsHidden) {
    std::vector<const ExploreTopic*> kept;
    kept.reserve(topics.size());
    for (const ExploreTopic& topic : topics) {
        // Hiding is tested before the filter, so a topic both pinned and hidden is missing even
        // under the pinned filter unless hidden topics are shown.
        if (!showsHidden && state.hiddenTopics.count(topic.term) > 0) {
            continue;
        }
        if (!passes(topic, filter, state)) {
            continue;
        }
        if (!exploreMatches(search, {topic.title})) {
            continue;
        }
        kept.push_back(&topic);
    }
    // With A unpinned at 5, B unpinned at 9 and C pinned at 1, the order is C, B, A. Equal pins
    // and scores compare as false both ways, which the sort requires and which lets stability keep
    // their order.
    std::stable_sort(kept.begin(), kept.end(), [&](const ExploreTopic* left, const ExploreTopic* right) {
        const bool leftPinned = isPinned(state, *left);
        const bool rightPinned = isPinned(state, *right);
        if (leftPinned != rightPinned) {
            return leftPinned;
        }
        return left->score > right->score;
    });
    return kept;
}

const ExploreTopic* ExploreTopicsRules::withTerm(const std::vector<ExploreTopic>& topics, std::string_view term) {
    const auto found =
        std::find_if(topics.begin(), topics.end(), [&](const ExploreTopic& topic) { return topic.term == term; });
    // Points at the element inside `topics`, not at a copy, so it is valid only as long as the
    // vector is left alone.
    return found == topics.end() ? nullptr : &*found;
}

const ExploreTopic* ExploreTopicsRules::withTitle(const std::vector<ExploreTopic>& topics, std::string_view title) {
    const auto found =
        std::find_if(topics.begin(), topics.end(), [&](const ExploreTopic& topic) { return topic.title == title; });
    return found == topics.end() ? nullptr : &*found;
}

std::string ExploreTopicsRules::weekLabel(std::size_t index, std::size_t count) {
    // Of 12 weeks, index 0 gives 11 and index 11 gives 0, the current week. The test keeps the
    // unsigned subtraction from wrapping when the index is at or past the count.
    const std::size_t before = count > index ? count - 1 - index : 0;
    if (before == 0) {
        return "This wk";
    }
    return "\u2212" + std::to_string(before) + "w";
}

std::string ExploreTopicsRules::chartAccessibleName(const ExploreTopic& topic) {
    return "Mentions per week for " + topic.title;
}

std::string ExploreTopicsRules::meetingCountText(std::int64_t count, const std::string& locale) {
    return localizedWholeNumber(count, locale) + (count == 1 ? " meeting" : " meetings");
}

std::optional<std::string> ExploreTopicsRules::mentionsText(std::optional<std::int64_t> count,
                                                            const std::string& locale) {
    // A missing count gives no text, whereas a count of zero still gives a text, in the plural.
    if (!count) {
        return std::nullopt;
    }
    return localizedWholeNumber(*count, locale) + (*count == 1 ? " mention" : " mentions");
}

ExploreTopicsRules::MenuItem ExploreTopicsRules::pinItem(bool pinned) {
    // The item names the action that is available, which is the opposite of the present state: a
    // pinned topic is offered "Unpin".
    return pinned ? MenuItem{"Unpin", "pin.slash", "Unpin Topic"} : MenuItem{"Pin", "pin", "Pin Topic"};
}

ExploreTopicsRules::MenuItem ExploreTopicsRules::hideItem(bool hidden) {
    return hidden ? MenuItem{"Show Topic", "eye", "Show Topic"} : MenuItem{"Hide Topic", "eye.slash", "Hide Topic"};
}

ExploreTopicsRules::MenuItem ExploreTopicsRules::trackItem() {
    return {"Track as Keyword", "scope", "Track Keyword"};
}

bool ExploreTopicsRules::canTrack(const ExploreUserState& state, const ExploreTopic& topic) {
    for (const ExploreTracker& tracker : state.trackers) {
        // Every term of every tracker is looked at, since one tracker can hold several.
        if (std::find(tracker.terms.begin(), tracker.terms.end(), topic.title) != tracker.terms.end()) {
            return false;
        }
    }
    // Reaching the maximum already refuses, so the tracker about to be added still fits under it.
    return state.trackers.size() < static_cast<std::size_t>(KeywordTrackers::maximumTrackers);
}

void ExploreTopicsRules::togglePinned(ExploreUserStore& user, ExploreUndo* undo, const std::string& term) {
    // Read before the update, because the toggle flips the state: a pinned topic must be recorded
    // as "Unpin Topic", and asking afterwards would give the opposite name.
    const bool pinned = user.state().pinnedTopics.count(term) > 0;
    user.update(pinItem(pinned).undoName, undo,
                [&](ExploreUserState& state) { ExploreUserStore::toggle(state, term, &ExploreUserState::pinnedTopics); });
}

void ExploreTopicsRules::toggleHidden(ExploreUserStore& user, ExploreUndo* undo, const std::string& term) {
    // As with pinning, the undo name depends on the state before the toggle.
    const bool hidden = user.state().hiddenTopics.count(term) > 0;
    user.update(hideItem(hidden).undoName, undo,
                [&](ExploreUserState& state) { ExploreUserStore::toggle(state, term, &ExploreUserState::hiddenTopics); });
}

void ExploreTopicsRules::trackKeyword(ExploreUserStore& user, ExploreUndo* undo, const ExploreTopic& topic,
                                      std::string id, Date now) {
    // The edit moves `id` into the new tracker, so it can supply the identifier only once.
    user.update(trackItem().undoName, undo,
                [&](ExploreUserState& state) { state.trackTopic(topic, std::move(id), now); });
}

} // namespace mirvak
