/*
 * Turns a snapshot's decisions into the rows and month sections of a list, and holds the wording,
 * stored settings and state changes that go with them. For a searchable list, arrange numbers
 * months and threads, fold adds the folded search texts, and rows filters and groups the result;
 * sections then splits rows by month. A second rows overload works straight from the snapshot
 * without search. Items, rows and thread lists point into the snapshot's decisions, so the
 * snapshot must outlive them unchanged.
 */
#include "Mirvak/explore-views/ExploreDecisionsRules.h"

#include "Mirvak/explore/ExploreSnapshot.h"
#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <unordered_map>

namespace mirvak {

namespace {

// An empty needle is found in every field, so callers test for it first.
bool contains(const std::string& field, const std::string& needle) {
    return field.find(needle) != std::string::npos;
}

std::string longDate(Date date, const std::string& locale) {
    // An empty locale name means ICU's default locale.
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kLong, chosen));
    if (!format) {
        return {};
    }
    icu::UnicodeString text;
    // ICU counts dates in milliseconds since 1970, hence the factor of 1000. If no formatter could
    // be made, the result is an empty string.
    format->format(date.secondsSince1970 * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

// The month starts of meeting starts: a start inside a month already asked
// for takes that month's start without asking the calendar again.
class MonthStarts {
public:
    explicit MonthStarts(const ZonedCalendar& calendar) : calendar_(calendar) {}

    // Tries the month used last, then a binary search of the known months, and only then the
    // calendar. With January and March known, a February start finds January as its predecessor,
    // falls past January's end, and so goes to the calendar.
    Date of(const ExploreDecision& decision) {
        const double at = decision.moment->meetingStartedAt.secondsSince1970;
        if (last_ < known_.size() && inside(known_[last_], at)) {
            return known_[last_].first;
        }
        // The known months in order of their starts; the one starting last
        // at or before `at` is the only one that may hold it.
        auto next = std::upper_bound(known_.begin(), known_.end(), at,
                                     [](double date, const auto& interval) {
                                         return date < interval.first.secondsSince1970;
                                     });
        if (next != known_.begin() && inside(*std::prev(next), at)) {
            last_ = static_cast<std::size_t>(std::prev(next) - known_.begin());
            return known_[last_].first;
        }
        const auto interval = calendar_.monthInterval(decision.moment->meetingStartedAt);
        // A start the calendar can't place gets the distantPast marker. It is not remembered, so
        // the next such start asks again.
        if (!interval) {
            return Date{ExploreDecisionsRules::distantPast};
        }
        // Inserting at `next` keeps known_ sorted by start, which the binary search depends on.
        // last_ is an index because an insert may move the elements.
        last_ = static_cast<std::size_t>(known_.insert(next, *interval) - known_.begin());
        return interval->first;
    }

private:
    static bool inside(const std::pair<Date, Date>& interval, double at) {
        // The end is exclusive: a meeting starting exactly at a month's end belongs to the
        // following month.
        return interval.first.secondsSince1970 <= at && at < interval.second.secondsSince1970;
    }

    const ZonedCalendar& calendar_;
    // Start and end of each month asked for so far, sorted by start.
    std::vector<std::pair<Date, Date>> known_;
    std::size_t last_ = 0;
};

// The place of a decision's thread among the threads numbered so far, in
// order of first appearance. Decisions of one thread share the id's
// string, so most are placed by its address; an id of equal text at
// another address (a snapshot put together by hand) is placed by its text.
class ThreadNumbers {
public:
    // The thread's number and whether it is new.
    std::pair<std::size_t, bool> of(const ExploreDecision& decision) {
        // The id pointer is dereferenced below, so every decision needs a thread id.
        const std::string* id = decision.threadID.get();
        const auto known = byAddress_.find(id);
        if (known != byAddress_.end()) {
            return {known->second, false};
        }
        // The size is read before the insert, so a new text gets the next free number and a known
        // one keeps its own. Ids "a", "b" and another "a" at a different address give 0, 1 and 0;
        // the third is then also known by its address.
        const auto [found, added] = byText_.emplace(*id, byText_.size());
        byAddress_.emplace(id, found->second);
        return {found->second, added};
    }
    std::size_t size() const { return byText_.size(); }

private:
    std::unordered_map<const std::string*, std::size_t> byAddress_;
    // The keys are views into the id strings, so the decisions must outlive this table.
    std::unordered_map<std::string_view, std::size_t> byText_;
};

// The filter shared by both rows overloads, so that they agree on what is listed. Hiding goes by
// thread id and therefore drops all decisions of the thread, whatever their source or confidence.
bool dropped(const ExploreDecision& decision, const ExploreUserState& state, ExploreDecisionsRules::Source source,
             bool showsPossible) {
    using Source = ExploreDecisionsRules::Source;
    if (!state.hiddenDecisions.empty() && state.hiddenDecisions.count(*decision.threadID) > 0) {
        return true;
    }
    if (decision.confidence == ExploreDecision::Confidence::possible && !showsPossible) {
        return true;
    }
    // Source::all matches neither clause, so it lets both origins through.
    return (source == Source::summary && decision.origin != ExploreDecision::Origin::summary) ||
           (source == Source::said && decision.origin != ExploreDecision::Origin::transcript);
}

} // namespace

// These strings are what source() compares with the stored setting. Changing one makes a choice
// saved under the old string read as Source::all.
std::string_view ExploreDecisionsRules::rawValue(Source source) {
    switch (source) {
    case Source::all:
        return "all";
    case Source::summary:
        return "summary";
    case Source::said:
        return "said";
    }
    return "all";
}

std::string_view ExploreDecisionsRules::title(Source source) {
    switch (source) {
    case Source::all:
        return "All";
    case Source::summary:
        return "Summaries";
    case Source::said:
        return "Said Aloud";
    }
    return "All";
}

// A missing setting and a string that matches no candidate both give Source::all.
ExploreDecisionsRules::Source ExploreDecisionsRules::source(const UserDefaults& defaults) {
    const std::optional<std::string> stored = defaults.string(sourceKey);
    for (Source candidate : sources) {
        if (stored && *stored == rawValue(candidate)) {
            return candidate;
        }
    }
    return Source::all;
}

bool ExploreDecisionsRules::showsPossible(const UserDefaults& defaults) {
    return defaults.boolean(possibleKey).value_or(false);
}

std::string_view ExploreDecisionsRules::title(Status status) {
    switch (status) {
    case Status::active:
        return "Active";
    case Status::revisit:
        return "Revisit";
    case Status::reversed:
        return "Reversed";
    }
    return "Active";
}

std::string_view ExploreDecisionsRules::symbol(Status status) {
    switch (status) {
    case Status::active:
        return "checkmark.seal";
    case Status::revisit:
        return "arrow.uturn.backward.circle";
    case Status::reversed:
        return "xmark.seal";
    }
    return "checkmark.seal";
}

// A thread without an entry is active; setStatus relies on this and erases the entry instead of
// storing Active.
ExploreDecisionsRules::Status ExploreDecisionsRules::status(const ExploreUserState& state,
                                                            const ExploreDecision& decision) {
    const auto found = state.decisionStatus.find(*decision.threadID);
    return found == state.decisionStatus.end() ? Status::active : found->second;
}

// The order matters: fold walks the items and follows the decisions pointer that arrange sets.
ExploreDecisionsRules::Items ExploreDecisionsRules::prepare(const ExploreSnapshot& snapshot,
                                                            const ZonedCalendar& calendar) {
    Items items = arrange(snapshot, calendar);
    fold(items);
    return items;
}

// Does the part that needs no text folding. Its result is already enough for rows with an empty
// search, which reads only months and threads; a search finds nothing until fold has run.
ExploreDecisionsRules::Items ExploreDecisionsRules::arrange(const ExploreSnapshot& snapshot,
                                                            const ZonedCalendar& calendar) {
    Items items;
    // A pointer, not a copy: items[i] describes decisions[i], so the snapshot's vector must stay
    // in place and in order.
    items.decisions = &snapshot.decisions;
    items.items.reserve(snapshot.decisions.size());
    MonthStarts months(calendar);
    ThreadNumbers threads;
    // Month start to its place in `months`: a run of decisions shares one.
    std::unordered_map<double, std::uint32_t> monthIndex;
    double lastMonth = 0;
    std::uint32_t lastIndex = 0;
    for (const ExploreDecision& decision : snapshot.decisions) {
        Item item;
        const Date month = months.of(decision);
        // lastMonth starts at 0, which is also the real start of January 1970 in UTC. The empty
        // test makes the first decision register its month even then.
        if (items.months.empty() || month.secondsSince1970 != lastMonth) {
            // The index is the size before the push, so it is the place the new month is about to
            // take. A month met again after another one finds its old index and is not added
            // twice.
            const auto [found, added] =
                monthIndex.emplace(month.secondsSince1970, static_cast<std::uint32_t>(items.months.size()));
            if (added) {
                items.months.push_back(month);
            }
            lastMonth = month.secondsSince1970;
            lastIndex = found->second;
        }
        item.month = lastIndex;
        item.thread = static_cast<std::uint32_t>(threads.of(decision).first);
        // Stays noOwner until fold fills in the owner.
        item.owner = noOwner;
        items.items.push_back(item);
    }
    // rows sizes its thread table by this count, so each item.thread must lie below it.
    items.threads = threads.size();
    return items;
}

// Fills the search fields from scratch and returns false if stopped midway. `folded` then tells
// how many leading items are usable, and rows leaves the others out of a search.
bool ExploreDecisionsRules::fold(Items& items, std::stop_token stop) {
    items.folded = 0;
    items.texts.clear();
    items.titles.clear();
    items.owners.clear();
    // A meeting's decisions come together and share its title: it is
    // folded once for the run of them. Owners repeat across meetings.
    const std::string* lastTitle = nullptr;
    std::unordered_map<std::string_view, std::uint32_t> ownerIndex;
    const std::vector<ExploreDecision>& decisions = *items.decisions;
    for (std::size_t index = 0; index < items.items.size(); ++index) {
        // Looking at the token once per 256 items keeps the check cheap. A stop seen at index 512
        // leaves folded at 512.
        if (index % 256 == 0 && stop.stop_requested()) {
            return false;
        }
        Item& item = items.items[index];
        const ExploreDecision& decision = decisions[index];
        // All texts sit end to end in one string, and each item keeps only its end. Folded texts
        // of 7 and 4 bytes give ends 7 and 11, so the second one spans 7 to 11.
        items.texts += KeywordTrackers::fold(decision.moment->text);
        item.textEnd = static_cast<std::uint32_t>(items.texts.size());
        // Only neighbours are compared, so a title that returns after another one is folded and
        // stored again. The first item always stores a title, which keeps the size() - 1 below
        // from wrapping around.
        if (!lastTitle || *lastTitle != decision.moment->meetingTitle) {
            lastTitle = &decision.moment->meetingTitle.str();
            items.titles.push_back(KeywordTrackers::fold(decision.moment->meetingTitle));
        }
        item.title = static_cast<std::uint32_t>(items.titles.size() - 1);
        item.owner = noOwner;
        if (decision.owner) {
            // The decision (and its owner's text) outlives the table.
            const auto [found, added] =
                ownerIndex.emplace(std::string_view(*decision.owner), static_cast<std::uint32_t>(items.owners.size()));
            if (added) {
                items.owners.push_back(KeywordTrackers::fold(*decision.owner));
            }
            item.owner = found->second;
        }
        // Set last, so the count covers only items whose text, title and owner are complete.
        items.folded = index + 1;
    }
    items.texts.shrink_to_fit();
    return true;
}

// Makes one row per thread, in the order in which each thread's first kept decision appears. That
// decision stands for the row, and the count covers only kept decisions: a thread of three with
// one filtered out shows 2.
std::vector<ExploreDecisionsRules::Row> ExploreDecisionsRules::rows(const Items& items, const ExploreUserState& state,
                                                                    Source source, bool showsPossible,
                                                                    std::string_view search) {
    // The needle is folded the same way as the stored fields, otherwise they could not match. If
    // nothing is left after trimming and folding, no search filter applies.
    const std::string needle = KeywordTrackers::fold(text::trimmed(search));
    // Which titles and owners hold the needle, asked once each.
    const auto hits = [&needle](const std::vector<std::string>& fields) {
        // One flag per field even without a needle, so item indexes always fit.
        std::vector<bool> found(fields.size(), false);
        if (!needle.empty()) {
            for (std::size_t index = 0; index < fields.size(); ++index) {
                found[index] = contains(fields[index], needle);
            }
        }
        return found;
    };
    const std::vector<bool> titleHits = hits(items.titles);
    const std::vector<bool> ownerHits = hits(items.owners);
    const std::string_view texts = items.texts;
    // The first place of the needle in the texts at or after the start of
    // the item asked about last: the texts are searched in one pass, and an
    // item holds the needle when that place and the needle's end lie in it.
    std::size_t nextHit = 0;
    bool searched = false;
    std::vector<Row> rows;
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> rowOfThread(items.threads, none);
    for (std::size_t index = 0; index < items.items.size(); ++index) {
        const Item& item = items.items[index];
        const ExploreDecision& decision = (*items.decisions)[index];
        if (dropped(decision, state, source, showsPossible)) {
            continue;
        }
        if (!needle.empty()) {
            // Not folded yet, so its text end and title are not set for searching.
            if (index >= items.folded) {
                continue;
            }
            // The item's text starts where the one before it ends, even if that one was filtered
            // out.
            const std::size_t start = index == 0 ? 0 : items.items[index - 1].textEnd;
            // Searches again only once the last hit lies behind this item. A hit further on serves
            // later items too, and npos is final: nothing after that point matches.
            if (!searched || (nextHit != std::string_view::npos && nextHit < start)) {
                nextHit = texts.find(needle, start);
                searched = true;
            }
            // The end test rejects a match that runs across two texts. With "plan" and "ship"
            // stored as "planship", the needle "ns" is found at 3 and ends at 5, past the first
            // item's end of 4. The second item starts at 4, so the search begins anew there and
            // finds nothing.
            const bool inText = nextHit != std::string_view::npos && nextHit + needle.size() <= item.textEnd;
            if (!inText && !titleHits[item.title] && !(item.owner != noOwner && ownerHits[item.owner])) {
                continue;
            }
        }
        // A reference into the table, so setting it below records the row for the thread's later
        // decisions.
        std::size_t& row = rowOfThread[item.thread];
        if (row == none) {
            row = rows.size();
            rows.push_back({&decision, 1, items.months[item.month]});
        } else {
            ++rows[row].count;
        }
    }
    return rows;
}

// Groups without arranging or folding first, and asks for a month only per row, not per decision.
std::vector<ExploreDecisionsRules::Row> ExploreDecisionsRules::rows(const ExploreSnapshot& snapshot,
                                                                    const ZonedCalendar& calendar,
                                                                    const ExploreUserState& state, Source source,
                                                                    bool showsPossible) {
    std::vector<Row> rows;
    ThreadNumbers threads;
    // Thread number → row; a thread is numbered only once kept, so its
    // number is the place of its row.
    for (const ExploreDecision& decision : snapshot.decisions) {
        if (dropped(decision, state, source, showsPossible)) {
            continue;
        }
        const auto [thread, added] = threads.of(decision);
        if (added) {
            // The empty date is a placeholder; the loop below fills in the month.
            rows.push_back({&decision, 1, Date{}});
        } else {
            ++rows[thread].count;
        }
    }
    MonthStarts months(calendar);
    for (Row& row : rows) {
        row.month = months.of(*row.decision);
    }
    return rows;
}

// Uses the same fallback as MonthStarts, so a single decision gets the month its row would get.
Date ExploreDecisionsRules::monthStart(const ExploreDecision& decision, const ZonedCalendar& calendar) {
    const auto interval = calendar.monthInterval(decision.moment->meetingStartedAt);
    return interval ? interval->first : Date{distantPast};
}

// The map is ordered by descending month start, so the newest month comes first, while indexes
// within a month keep the order of the rows. Rows from March, January and March give March with 0
// and 2, then January with 1.
std::vector<ExploreDecisionsRules::Section> ExploreDecisionsRules::sections(const std::vector<Row>& rows) {
    std::map<double, std::vector<std::size_t>, std::greater<>> byMonth;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        byMonth[rows[index].month.secondsSince1970].push_back(index);
    }
    std::vector<Section> sections;
    for (auto& [month, members] : byMonth) {
        sections.push_back({Date{month}, std::move(members)});
    }
    return sections;
}

// Returns the whole thread in snapshot order, including decisions that the row filters would drop.
// Ids are compared by text, so equal ids at different addresses match.
std::vector<const ExploreDecision*> ExploreDecisionsRules::thread(const ExploreSnapshot& snapshot,
                                                                  const std::string& threadID) {
    std::vector<const ExploreDecision*> members;
    for (const ExploreDecision& decision : snapshot.decisions) {
        if (*decision.threadID == threadID) {
            members.push_back(&decision);
        }
    }
    return members;
}

// Scans from the front and returns the first match, or null for an unknown id.
const ExploreDecision* ExploreDecisionsRules::find(const ExploreSnapshot& snapshot, const std::string& id) {
    for (const ExploreDecision& decision : snapshot.decisions) {
        if (decision.id() == id) {
            return &decision;
        }
    }
    return nullptr;
}

// A single statement is no restatement, so 1 gives no badge and 2 gives "Restated 2×".
std::optional<std::string> ExploreDecisionsRules::restatedBadge(std::int64_t count) {
    if (count < 2) {
        return std::nullopt;
    }
    return "Restated " + std::to_string(count) + "×";
}

// The named owner comes first, then whoever spoke the moment, then "Unknown".
std::string ExploreDecisionsRules::ownerOrSpeaker(const ExploreDecision& decision) {
    if (decision.owner) {
        return *decision.owner;
    }
    return decision.moment->speaker.value_or("Unknown");
}

// Writes a heading, a bullet list and the quoted context. Texts go in as they are, without
// Markdown escaping.
std::string ExploreDecisionsRules::markdown(const ExploreDecision& decision, Status status,
                                            const ExploreCorpus& corpus, const std::string& locale) {
    const ExploreMoment& moment = *decision.moment;
    std::string text = "## " + moment.text;
    text += "\n\n- Date: " + longDate(moment.meetingStartedAt, locale);
    text += "\n- Meeting: " + moment.meetingTitle + " (" + moment.timestamp() + ")";
    text += "\n- Status: " + std::string(title(status));
    // The qualification is needed: inside this class a plain `title` finds only the member
    // overloads for Source and Status.
    text += "\n- Source: " + std::string(mirvak::title(decision.confidence));
    if (decision.owner) {
        text += "\n- Owner: " + *decision.owner;
    }
    text += "\n\n";
    // A radius of 1 asks for the moment's line with one neighbour on each side.
    const std::vector<ExploreUtterance> lines = corpus.context(moment, 1);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (index > 0) {
            // Breaks go between quoted lines and not after the last, so decisionLog can add its
            // own blank line between entries.
            text += '\n';
        }
        text += "> " + lines[index].speaker + ": " + lines[index].text;
    }
    return text;
}

// Joins the entries in the order given, each with its thread's current status. An empty list
// yields just the heading.
std::string ExploreDecisionsRules::decisionLog(const std::vector<const ExploreDecision*>& decisions,
                                               const ExploreUserState& state, const ExploreCorpus& corpus,
                                               const std::string& locale) {
    std::string text = "# Decision log\n\n";
    for (std::size_t index = 0; index < decisions.size(); ++index) {
        if (index > 0) {
            text += "\n\n";
        }
        text += markdown(*decisions[index], status(state, *decisions[index]), corpus, locale);
    }
    return text;
}

// The status belongs to the thread, so it changes for all its decisions and not only the one
// passed in.
void ExploreDecisionsRules::setStatus(ExploreUserStore& user, ExploreUndo* undo, Status status,
                                      const ExploreDecision& decision) {
    const std::string threadID = *decision.threadID;
    user.update("Change Decision Status", undo, [&](ExploreUserState& state) {
        if (status == Status::active) {
            // Active is stored as no entry, which status() reads back as Active.
            state.decisionStatus.erase(threadID);
        } else {
            state.decisionStatus[threadID] = status;
        }
    });
}

// Works on the thread id, the same key that dropped() looks up, so restatements of the decision
// are affected as well.
void ExploreDecisionsRules::hide(ExploreUserStore& user, ExploreUndo* undo, const ExploreDecision& decision) {
    const std::string threadID = *decision.threadID;
    user.update("Hide Decision", undo, [&](ExploreUserState& state) {
        ExploreUserStore::toggle(state, threadID, &ExploreUserState::hiddenDecisions);
    });
}

} // namespace mirvak
