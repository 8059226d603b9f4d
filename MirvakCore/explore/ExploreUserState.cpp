/*
 * Turns the user's Explore decisions into one JSON object and back, and builds a keyword tracker
 * from a topic. Reading goes member by member through small helpers that share one Losses record:
 * a helper catches what a bad element throws, logs it and goes on, so damage stays local. The
 * reader hooks for review states and decision statuses report a bad value by throwing, which only
 * works inside those helpers. Writing is strict instead: one value that cannot be encoded makes
 * the whole encoding throw. Member names and raw status texts must stay the same on both sides, or
 * stored values are lost at the next load.
 */
#include "MirvakCore/explore/ExploreUserState.h"

#include "MirvakCore/explore/ExploreTopic.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/SystemLog.h"

#include <cmath>
#include <fmt/format.h>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace mirvak {
namespace {

// A review interval longer than this is no schedule any board makes.
constexpr double longestReviewIntervalDays = 180;

// `text` with the first letter of each word upper case and the rest lower
// case. Words are found by ICU's word breaks in the root locale, so a name
// reads the same whatever the user's language; without a break iterator
// ICU falls back to its own default word breaks.
std::string capitalizedWords(const std::string& text) {
    // Both the name and the stored text are UTF-8, while ICU works on UTF-16, hence the conversion
    // here and back at the end. For example "weekly BUDGET review" becomes "Weekly Budget Review".
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    // ICU calls do nothing when handed a status that already holds a failure, so it has to start
    // as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    // toTitle only borrows the iterator; it stays ours to free.
    unicode.toTitle(U_SUCCESS(status) ? words.get() : nullptr, icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

// What a lenient read left out: each part is logged with its member as it
// is dropped, and the caller learns that something was.
struct Losses {
    // Only ever goes from false to true during one read, so a later member that reads well does
    // not hide an earlier loss.
    bool any = false;

    // For one element, entry or value whose reading threw; its neighbours are still read.
    void skipped(std::string_view member, std::string_view where, const std::exception& error) {
        any = true;
        SystemLog("Explore").error(
            fmt::format("Explore state: {} {} unreadable, skipped: {}", member, where, error.what()));
    }
    // For a member of the wrong container type, where nothing inside can be read and the field
    // keeps its default.
    void dropped(std::string_view member, std::string_view expected, const nlohmann::json& value) {
        any = true;
        SystemLog("Explore").error(
            fmt::format("Explore state: {} is {} where {} belongs, dropped", member, value.type_name(), expected));
    }
};

// The member's value, or nothing when it is missing or null.
const nlohmann::json* memberValue(const nlohmann::json& json, std::string_view name) {
    const auto found = json.find(name);
    if (found == json.end() || found->is_null()) {
        return nullptr;
    }
    // Points into `json`, so it is valid only while that object lives unchanged.
    return &*found;
}

// Hands each element to `read` in array order. Each call has its own try block: if the second of
// three elements throws, elements 0 and 2 are kept and the log names "element 1". `read` must
// therefore decode fully before it touches its target, or a failing element would leave a
// half-made entry behind.
template <class Read>
void readArray(const nlohmann::json& json, std::string_view name, Losses& losses, Read read) {
    const nlohmann::json* value = memberValue(json, name);
    if (value == nullptr) {
        return;
    }
    if (!value->is_array()) {
        losses.dropped(name, "an array", *value);
        return;
    }
    for (std::size_t index = 0; index < value->size(); ++index) {
        try {
            read((*value)[index]);
        } catch (const std::exception& error) {
            losses.skipped(name, fmt::format("element {}", index), error);
        }
    }
}

// The counterpart of readArray for members keyed by text, with the same rule for `read`; the log
// names the key instead of an index.
template <class Read>
void readObject(const nlohmann::json& json, std::string_view name, Losses& losses, Read read) {
    const nlohmann::json* value = memberValue(json, name);
    if (value == nullptr) {
        return;
    }
    if (!value->is_object()) {
        losses.dropped(name, "an object", *value);
        return;
    }
    for (const auto& [key, entry] : value->items()) {
        try {
            read(key, entry);
        } catch (const std::exception& error) {
            losses.skipped(name, fmt::format("entry \"{}\"", key), error);
        }
    }
}

// An identifier listed twice is simply one member of the set and does not count as a loss.
void readSet(const nlohmann::json& json, std::string_view name, Losses& losses, std::set<std::string>& into) {
    readArray(json, name, losses,
              [&](const nlohmann::json& element) { into.insert(json::decode<std::string>(element)); });
}

// The value is decoded before `emplace` runs, so an entry that throws adds no key to the map.
void readStrings(const nlohmann::json& json, std::string_view name, Losses& losses,
                 std::map<std::string, std::string>& into) {
    readObject(json, name, losses, [&](const std::string& key, const nlohmann::json& entry) {
        into.emplace(key, json::decode<std::string>(entry));
    });
}

// Assigns only after decoding has succeeded, so an unreadable value leaves `into` as it was; for
// `workStart` that is the default of 9.
void readInteger(const nlohmann::json& json, std::string_view name, Losses& losses, std::int64_t& into) {
    const nlohmann::json* value = memberValue(json, name);
    if (value == nullptr) {
        return;
    }
    try {
        into = json::decode<std::int64_t>(*value);
    } catch (const std::exception& error) {
        losses.skipped(name, "value", error);
    }
}

// Throws for a review state that must not enter the map; readObject turns that into one skipped
// entry. Both limits are inclusive: 0 and 180 days pass, 180.5 does not.
ExploreReviewState readReviewState(const nlohmann::json& entry) {
    ExploreReviewState state = ExploreReviewState::fromJSON(entry);
    // The finiteness test is needed beside the range test, because NaN compares false with both
    // limits and would pass them.
    if (!std::isfinite(state.interval) || state.interval < 0 || state.interval > longestReviewIntervalDays) {
        throw json::DecodingError(fmt::format("review interval {} is not between 0 and 180 days", state.interval));
    }
    // A single such date would make toJSON throw, and with it every later save of the whole state
    // would fail.
    if (!std::isfinite(state.due.secondsSince1970)) {
        throw json::DecodingError("review due date is not finite");
    }
    return state;
}

// Turns an unknown status into an exception, so that the entry is logged and counted as lost
// instead of silently reading as `active`.
ExploreUserState::DecisionStatus readDecisionStatus(const nlohmann::json& entry) {
    const std::string raw = json::decode<std::string>(entry);
    if (const auto status = parseDecisionStatus(raw)) {
        return *status;
    }
    throw json::DecodingError(fmt::format("\"{}\" is not a decision status", raw));
}

// Starts from an explicit object, so an empty map is written as {}; a default-made JSON value
// would be null, which the reader takes for a missing member.
template <class Value, class Write>
nlohmann::json objectOf(const std::map<std::string, Value>& map, Write write) {
    nlohmann::json result = nlohmann::json::object();
    for (const auto& [key, value] : map) {
        result[key] = write(value);
    }
    return result;
}

// Starts from an explicit array for the same reason: an empty set is written as []. A set iterates
// in ascending order, so equal sets give equal arrays however they were filled.
nlohmann::json arrayOf(const std::set<std::string>& set) {
    nlohmann::json result = nlohmann::json::array();
    for (const std::string& element : set) {
        result.push_back(element);
    }
    return result;
}

} // namespace

// These texts are what the stored state holds, and parseDecisionStatus compares against them;
// changing one makes the entries already stored under it unreadable.
std::string_view toString(ExploreUserState::DecisionStatus status) {
    switch (status) {
    case ExploreUserState::DecisionStatus::active:
        return "active";
    case ExploreUserState::DecisionStatus::revisit:
        return "revisit";
    case ExploreUserState::DecisionStatus::reversed:
        return "reversed";
    }
    // Reached only by a value that is none of the enumerators.
    return "active";
}

// Finds the status by comparing with toString, so the spellings exist in one place. The match is
// exact: "Active" gives none. A new status must also join this list, or it would be saved and then
// skipped at the next load.
std::optional<ExploreUserState::DecisionStatus> parseDecisionStatus(std::string_view raw) {
    for (const auto status : {ExploreUserState::DecisionStatus::active, ExploreUserState::DecisionStatus::revisit,
                              ExploreUserState::DecisionStatus::reversed}) {
        if (toString(status) == raw) {
            return status;
        }
    }
    return std::nullopt;
}

ExploreUserState ExploreUserState::fromJSON(const nlohmann::json& json, bool* lostSomething) {
    // Throws before anything is read, and then `lostSomething` is left unwritten; the caller
    // learns of this case by the exception alone.
    json::expectObject(json);
    ExploreUserState state;
    Losses losses;
    readSet(json, "hiddenPeople", losses, state.hiddenPeople);
    readSet(json, "pinnedTopics", losses, state.pinnedTopics);
    readSet(json, "hiddenTopics", losses, state.hiddenTopics);
    readStrings(json, "seriesNames", losses, state.seriesNames);
    readSet(json, "hiddenSeries", losses, state.hiddenSeries);
    readObject(json, "reviewState", losses, [&](const std::string& key, const nlohmann::json& entry) {
        state.reviewState.emplace(key, readReviewState(entry));
    });
    readSet(json, "resolvedQuestions", losses, state.resolvedQuestions);
    readObject(json, "decisionStatus", losses, [&](const std::string& key, const nlohmann::json& entry) {
        state.decisionStatus.emplace(key, readDecisionStatus(entry));
    });
    readSet(json, "hiddenDecisions", losses, state.hiddenDecisions);
    // Appending in array order keeps the user's order; when a tracker is skipped, the others close
    // up.
    readArray(json, "trackers", losses,
              [&](const nlohmann::json& element) { state.trackers.push_back(ExploreTracker::fromJSON(element)); });
    readStrings(json, "glossaryDefinitions", losses, state.glossaryDefinitions);
    readSet(json, "hiddenTerms", losses, state.hiddenTerms);
    readObject(json, "kindOverrides", losses, [&](const std::string& key, const nlohmann::json& entry) {
        state.kindOverrides.emplace(key, json::decode<ExploreEntityKind>(entry));
    });
    readSet(json, "starredQuotes", losses, state.starredQuotes);
    readSet(json, "hiddenQuotes", losses, state.hiddenQuotes);
    readSet(json, "notifiedTrackerMentions", losses, state.notifiedTrackerMentions);
    readInteger(json, "workStart", losses, state.workStart);
    readInteger(json, "workEnd", losses, state.workEnd);
    // Written in both cases, so the caller's flag also turns false after a complete read.
    if (lostSomething != nullptr) {
        *lostSomething = losses.any;
    }
    return state;
}

nlohmann::json ExploreUserState::toJSON() const {
    // For values whose plain JSON conversion is already the stored form.
    const auto same = [](const auto& value) { return nlohmann::json(value); };
    nlohmann::json result = nlohmann::json::object();
    result["hiddenPeople"] = arrayOf(hiddenPeople);
    result["pinnedTopics"] = arrayOf(pinnedTopics);
    result["hiddenTopics"] = arrayOf(hiddenTopics);
    result["seriesNames"] = objectOf(seriesNames, same);
    result["hiddenSeries"] = arrayOf(hiddenSeries);
    // May throw for a date or interval that is not finite; nothing here catches it, so no partial
    // object is returned.
    result["reviewState"] = objectOf(reviewState, [](const ExploreReviewState& review) { return review.toJSON(); });
    result["resolvedQuestions"] = arrayOf(resolvedQuestions);
    result["decisionStatus"] =
        objectOf(decisionStatus, [](DecisionStatus status) { return nlohmann::json(std::string(toString(status))); });
    result["hiddenDecisions"] = arrayOf(hiddenDecisions);
    nlohmann::json trackerList = nlohmann::json::array();
    for (const ExploreTracker& tracker : trackers) {
        trackerList.push_back(tracker.toJSON());
    }
    result["trackers"] = std::move(trackerList);
    result["glossaryDefinitions"] = objectOf(glossaryDefinitions, same);
    result["hiddenTerms"] = arrayOf(hiddenTerms);
    result["kindOverrides"] = objectOf(kindOverrides, same);
    result["starredQuotes"] = arrayOf(starredQuotes);
    result["hiddenQuotes"] = arrayOf(hiddenQuotes);
    result["notifiedTrackerMentions"] = arrayOf(notifiedTrackerMentions);
    result["workStart"] = workStart;
    result["workEnd"] = workEnd;
    return result;
}

// Name and term both come from the title, but separately: the name is capitalised for display,
// while the term is made by KeywordTrackers::normalized from the title as it stands.
void ExploreUserState::trackTopic(const ExploreTopic& topic, std::string id, Date now) {
    ExploreTracker tracker;
    tracker.id = std::move(id);
    tracker.name = capitalizedWords(topic.title);
    tracker.terms = KeywordTrackers::normalized({topic.title});
    // Taken before the tracker is appended: with three trackers present, the new one gets index 3.
    tracker.colorIndex = static_cast<std::int64_t>(trackers.size());
    tracker.created = now;
    trackers.push_back(std::move(tracker));
}

} // namespace mirvak
