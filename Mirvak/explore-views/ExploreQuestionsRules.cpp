/*
 * Decides which of a snapshot's questions the list shows under a filter, an "only mine" switch and
 * a search, and what the counts, the copied list and the recurring groups say. `arrange` lays the
 * questions out as items and indexes the groups, `fold` then adds the search texts, and `visible`
 * walks the items in order with a `ResolvedCheck` and a `Matcher`, two helpers that remember the
 * last step of that walk. Items and group keys point into the snapshot and own nothing, so the
 * snapshot has to outlive them. A question's state is changed in one place, `toggleResolved`,
 * which works on the user store.
 */
#include "Mirvak/explore-views/ExploreQuestionsRules.h"

#include "Mirvak/catalog/LocalizedNumber.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace mirvak {

namespace {

// Sets the question alone; `title`, `speaker` and `textEnd` mean nothing until `fold` has reached
// the item, which is why `Matcher` checks `folded` before it reads them.
ExploreQuestionsRules::Item itemOf(const ExploreQuestion& question) {
    ExploreQuestionsRules::Item item;
    item.question = &question;
    return item;
}

// Whether some id in `ids` begins with the meeting part of the question's
// id: without one the question's own id (a hash of its text) need not be
// made.
bool mayHold(const std::set<std::string>& ids, const ExploreQuestion& question) {
    // The '@' belongs to the prefix so that one meeting's id can't pass for the start of a longer
    // one: "m1@" doesn't match "m10@5#…".
    const std::string& meeting = question.moment->meetingID;
    std::string prefix;
    prefix.reserve(meeting.size() + 1);
    prefix += meeting;
    prefix += '@';
    // The set is sorted, so if some id has the prefix, the first id not less than the prefix has
    // it too, and one look is enough.
    const auto next = ids.lower_bound(prefix);
    return next != ids.end() && next->compare(0, prefix.size(), prefix) == 0;
}

// Whether questions read in snapshot order are resolved: a meeting's
// questions come together, so the look for its prefix among the ids is
// made once for the run of them.
class ResolvedCheck {
public:
    // Keeps a reference: the set must outlive the check and stay unchanged during the walk, since
    // the answer for the current meeting is remembered.
    explicit ResolvedCheck(const std::set<std::string>& resolved) : resolved_(resolved) {}

    bool operator()(const ExploreQuestion& question) {
        if (resolved_.empty()) {
            return false;
        }
        const std::string& meeting = question.moment->meetingID;
        // Compares the ids' text, not their addresses, so moments with separate copies of one id
        // still form a run. Questions out of order get right answers too; they only cost more
        // looks.
        if (!meeting_ || *meeting_ != meeting) {
            meeting_ = &meeting;
            mayHold_ = mayHold(resolved_, question);
        }
        return mayHold_ && resolved_.count(question.id()) > 0;
    }

private:
    const std::set<std::string>& resolved_;
    const std::string* meeting_ = nullptr;
    bool mayHold_ = false;
};

} // namespace

// Tests the cheap parts of the id first, meeting and then offset, and makes the question's full id
// only when both agree. This keeps the scan in `find` from hashing the text of nearly every
// question.
bool ExploreQuestionsRules::hasID(const ExploreQuestion& question, std::string_view id) {
    const ExploreMoment& moment = *question.moment;
    // The size test comes first: it makes the read of the '@' place valid, and it keeps the start
    // of the `compare` below within the id, where a start past the end would throw.
    if (id.size() <= moment.meetingID.size() || id.compare(0, moment.meetingID.size(), moment.meetingID) != 0 ||
        id[moment.meetingID.size()] != '@') {
        return false;
    }
    // With tenths of 12 the id must go on with "12#"; the '#' keeps "125#" from matching.
    const std::string offset = std::to_string(ExploreMoment::tenths(moment.offset)) + "#";
    if (id.compare(moment.meetingID.size() + 1, offset.size(), offset) != 0) {
        return false;
    }
    return question.id() == id;
}

namespace {

// Identifies a question by the address of its moment and its origin, without its id. Such a key
// holds only among questions that share the same moment objects, that is, within one snapshot.
ExploreQuestionsRules::GroupKey keyOf(const ExploreQuestion& question) {
    return {question.moment.get(), question.origin};
}

bool contains(const std::string& field, const std::string& needle) {
    return field.find(needle) != std::string::npos;
}

// Whether items, asked in order, hold the needle in their text, their
// meeting title or their speaker. The texts are searched in one pass: the
// first place of the needle at or after the start of the item asked about
// last is kept, and an item holds the needle when that place and the
// needle's end lie in its text. Titles and speakers are asked once each.
class Matcher {
public:
    // Keeps references and a view, so the items and the needle must outlive the matcher and the
    // folded texts must not change meanwhile. Titles and speakers are searched here once, however
    // many items share them.
    Matcher(const ExploreQuestionsRules::Items& items, const std::string& needle)
        : items_(items), needle_(needle), texts_(items.texts) {
        if (!needle_.empty()) {
            titleHits_ = hits(items.titles);
            speakerHits_ = hits(items.speakers);
        }
    }

    // Must be asked with rising indexes. Gaps are fine, because each item's start comes from the
    // item before it in the table, not from the one asked last.
    bool operator()(std::size_t index) {
        if (needle_.empty()) {
            return true;
        }
        // Items that `fold` hasn't reached have no text range yet, so they match no search.
        if (index >= items_.folded) {
            return false;
        }
        const ExploreQuestionsRules::Item& item = items_.items[index];
        if (titleHits_[item.title] || (item.speaker != ExploreQuestionsRules::noSpeaker && speakerHits_[item.speaker])) {
            return true;
        }
        const std::size_t start = index == 0 ? 0 : items_.items[index - 1].textEnd;
        // A kept hit at or past `start` is still the first one from there, so a new search runs
        // only when the hit lies behind. Once nothing is found, nothing can follow, and the texts
        // aren't searched again.
        if (!searched_ || (nextHit_ != std::string_view::npos && nextHit_ < start)) {
            nextHit_ = texts_.find(needle_, start);
            searched_ = true;
        }
        // The end is checked because the texts join without a gap. With "abc" and "ab" stored as
        // "abcab", the needle "ca" is found at 2 and ends at 4, past the first item's end of 3, so
        // it doesn't count. If the first hit doesn't fit, a later one can't either.
        return nextHit_ != std::string_view::npos && nextHit_ + needle_.size() <= item.textEnd;
    }

private:
    std::vector<bool> hits(const std::vector<std::string>& fields) const {
        std::vector<bool> found(fields.size(), false);
        for (std::size_t index = 0; index < fields.size(); ++index) {
            found[index] = contains(fields[index], needle_);
        }
        return found;
    }

    const ExploreQuestionsRules::Items& items_;
    const std::string& needle_;
    std::string_view texts_;
    std::vector<bool> titleHits_;
    std::vector<bool> speakerHits_;
    std::size_t nextHit_ = 0;
    bool searched_ = false;
};

// Has to order keys just as the sort in `arrange` does, or the binary search in `group` misses
// entries. `std::less` gives unrelated addresses a total order, which a plain `<` on pointers
// doesn't promise.
bool keyBefore(const ExploreQuestionsRules::GroupEntry& entry, const ExploreQuestionsRules::GroupKey& key) {
    return std::less<const ExploreMoment*>()(entry.moment, key.moment) ||
           (entry.moment == key.moment && entry.origin < key.origin);
}

} // namespace

// These words are what `filter` compares the stored setting with; if one changes, a choice stored
// under the old word reads as `open`.
std::string_view ExploreQuestionsRules::rawValue(Filter filter) {
    switch (filter) {
    case Filter::open:
        return "open";
    case Filter::answered:
        return "answered";
    case Filter::resolved:
        return "resolved";
    case Filter::recurring:
        return "recurring";
    case Filter::all:
        return "all";
    }
    return "open";
}

std::string_view ExploreQuestionsRules::label(Filter filter) {
    switch (filter) {
    case Filter::open:
        return "Open";
    case Filter::answered:
        return "Answered";
    case Filter::resolved:
        return "Resolved";
    case Filter::recurring:
        return "Recurring";
    case Filter::all:
        return "All";
    }
    return "Open";
}

// A missing setting, or a word that belongs to none of `filters`, gives `open`.
ExploreQuestionsRules::Filter ExploreQuestionsRules::filter(const UserDefaults& defaults) {
    const std::optional<std::string> stored = defaults.string(filterKey);
    for (Filter candidate : filters) {
        if (stored && *stored == rawValue(candidate)) {
            return candidate;
        }
    }
    return Filter::open;
}

bool ExploreQuestionsRules::onlyMine(const UserDefaults& defaults) {
    return defaults.boolean(mineKey).value_or(false);
}

// Folds both lists, because `visible` searches the group heads under the recurring filter and the
// questions under the others.
ExploreQuestionsRules::Prepared ExploreQuestionsRules::prepare(const ExploreSnapshot& snapshot) {
    Prepared prepared = arrange(snapshot);
    fold(prepared.questions);
    fold(prepared.groupHeads);
    return prepared;
}

// Writes the folded texts end to end into one string, each item keeping only where its own text
// ends; titles and speakers go into side tables that items refer to by index. Returns false when
// stopped early.
bool ExploreQuestionsRules::fold(Items& items, std::stop_token stop) {
    // Reset before the tables are cleared and filled again, so that items keep no claim to texts
    // from an earlier run.
    items.folded = 0;
    items.texts.clear();
    items.titles.clear();
    items.speakers.clear();
    // A meeting's questions come together and share its title: it is
    // folded once for the run of them. Speakers repeat across meetings.
    const std::string* lastTitle = nullptr;
    std::unordered_map<std::string_view, std::uint32_t> speakerIndex;
    for (std::size_t index = 0; index < items.items.size(); ++index) {
        // Asked every 256 items, the first included. A stop seen at item 512 leaves items 0 to 511
        // searchable and the rest matching no search; a stop requested beforehand leaves nothing
        // folded.
        if (index % 256 == 0 && stop.stop_requested()) {
            return false;
        }
        Item& item = items.items[index];
        const ExploreMoment& moment = *item.question->moment;
        items.texts += KeywordTrackers::fold(moment.text);
        item.textEnd = static_cast<std::uint32_t>(items.texts.size());
        // Only the title just before is compared, so a title that comes back after another one is
        // folded and stored again. That costs space but changes no match.
        if (!lastTitle || *lastTitle != moment.meetingTitle) {
            lastTitle = &moment.meetingTitle.str();
            items.titles.push_back(KeywordTrackers::fold(moment.meetingTitle));
        }
        item.title = static_cast<std::uint32_t>(items.titles.size() - 1);
        item.speaker = noSpeaker;
        if (moment.speaker) {
            // The moment (and its speaker's text) outlives the table.
            const auto [found, added] = speakerIndex.emplace(std::string_view(*moment.speaker),
                                                             static_cast<std::uint32_t>(items.speakers.size()));
            if (added) {
                items.speakers.push_back(KeywordTrackers::fold(*moment.speaker));
            }
            item.speaker = found->second;
        }
        items.folded = index + 1;
    }
    items.texts.shrink_to_fit();
    return true;
}

// Lists the questions in snapshot order, then one head for each group that isn't empty, its first
// question. Without `withGroups` the key table stays empty, and the `group` look-ups that use it
// find nothing.
ExploreQuestionsRules::Prepared ExploreQuestionsRules::arrange(const ExploreSnapshot& snapshot, bool withGroups) {
    Prepared prepared;
    prepared.questions.items.reserve(snapshot.questions.size());
    for (const ExploreQuestion& question : snapshot.questions) {
        prepared.questions.items.push_back(itemOf(question));
    }
    if (withGroups) {
        std::size_t grouped = 0;
        for (const auto& group : snapshot.recurringQuestions) {
            grouped += group.size();
        }
        prepared.groupOf.reserve(grouped);
    }
    for (std::size_t index = 0; index < snapshot.recurringQuestions.size(); ++index) {
        const Group& group = snapshot.recurringQuestions[index];
        // An empty group gives no head but still uses up its number, so a head's place in
        // `groupHeads` need not be its group's number.
        if (!group.empty()) {
            prepared.groupHeads.items.push_back(itemOf(snapshot.questions[group.front()]));
        }
        if (!withGroups) {
            continue;
        }
        for (std::uint32_t position : group) {
            const ExploreQuestion& question = snapshot.questions[position];
            prepared.groupOf.push_back({question.moment.get(), question.origin, static_cast<std::uint32_t>(index)});
        }
    }
    // By key, each key's groups in order; then the first group of each key.
    std::sort(prepared.groupOf.begin(), prepared.groupOf.end(), [](const GroupEntry& a, const GroupEntry& b) {
        if (a.moment != b.moment) {
            return std::less<const ExploreMoment*>()(a.moment, b.moment);
        }
        return a.origin != b.origin ? a.origin < b.origin : a.group < b.group;
    });
    // `std::unique` keeps the first of equal neighbours, and the sort put the lowest group number
    // there: a key in groups 7 and 3 ends up with 3. Without the sort, equal keys could lie apart
    // and survive.
    prepared.groupOf.erase(std::unique(prepared.groupOf.begin(), prepared.groupOf.end(),
                                       [](const GroupEntry& a, const GroupEntry& b) {
                                           return a.moment == b.moment && a.origin == b.origin;
                                       }),
                           prepared.groupOf.end());
    prepared.groupOf.shrink_to_fit();
    return prepared;
}

// Resolved outranks answered: a question that is both appears under Resolved and All, but not
// under Answered.
bool ExploreQuestionsRules::kept(Filter filter, const ExploreQuestion& question, bool resolved) {
    switch (filter) {
    case Filter::open:
        return !question.isAnswered() && !resolved;
    case Filter::answered:
        return question.isAnswered() && !resolved;
    case Filter::resolved:
        return resolved;
    case Filter::recurring:
    case Filter::all:
        return true;
    }
    return true;
}

std::vector<const ExploreQuestion*> ExploreQuestionsRules::visible(const Prepared& prepared, Filter filter,
                                                                   bool onlyMine, std::string_view search,
                                                                   const std::set<std::string>& resolved) {
    // The needle is folded by the same function as the texts, so the two compare byte for byte. An
    // empty needle lets every item through.
    const std::string needle = KeywordTrackers::fold(text::trimmed(search));
    const Items& base = filter == Filter::recurring ? prepared.groupHeads : prepared.questions;
    std::vector<const ExploreQuestion*> result;
    ResolvedCheck isResolved(resolved);
    Matcher matches(base, needle);
    for (std::size_t index = 0; index < base.items.size(); ++index) {
        // Asked before each item, so the result stops at exactly `rowLimit` rows.
        if (result.size() >= rowLimit) {
            break;
        }
        const ExploreQuestion& question = *base.items[index].question;
        // Group heads skip this rule, so a recurring question stays listed after it is resolved.
        if (filter != Filter::recurring && !kept(filter, question, isResolved(question))) {
            continue;
        }
        if (onlyMine && !question.askedByYou()) {
            continue;
        }
        // Asked last, so the text search runs only for items that passed the other rules.
        if (!matches(index)) {
            continue;
        }
        result.push_back(&question);
    }
    return result;
}

// The same choice without a search: it reads the snapshot directly and needs neither items nor
// folded texts. Results come in the same order and under the same limit.
std::vector<const ExploreQuestion*> ExploreQuestionsRules::visible(const ExploreSnapshot& snapshot, Filter filter,
                                                                   bool onlyMine,
                                                                   const std::set<std::string>& resolved) {
    std::vector<const ExploreQuestion*> result;
    const auto keep = [&](const ExploreQuestion& question) {
        if (onlyMine && !question.askedByYou()) {
            return;
        }
        result.push_back(&question);
    };
    if (filter == Filter::recurring) {
        for (const Group& group : snapshot.recurringQuestions) {
            if (result.size() >= rowLimit) {
                break;
            }
            // A group is judged by its first question alone: under `onlyMine` it is left out when
            // someone else asked that one, even if you asked a later one.
            if (!group.empty()) {
                keep(snapshot.questions[group.front()]);
            }
        }
        return result;
    }
    ResolvedCheck isResolved(resolved);
    for (const ExploreQuestion& question : snapshot.questions) {
        if (result.size() >= rowLimit) {
            break;
        }
        // The resolved set is asked only where the filter's rule needs it.
        bool shown = true;
        switch (filter) {
        case Filter::open:
            // An answered question ends the test before the resolved check, so its id is never
            // made here.
            shown = !question.isAnswered() && !isResolved(question);
            break;
        case Filter::answered:
            shown = question.isAnswered() && !isResolved(question);
            break;
        case Filter::resolved:
            shown = isResolved(question);
            break;
        case Filter::recurring:
        case Filter::all:
            break;
        }
        if (shown) {
            keep(question);
        }
    }
    return result;
}

namespace {

// For 3, 12 and 2 with a locale that writes them plainly: "3 open · 12 answered · 2 recurring".
std::string countsText(std::int64_t open, std::int64_t answered, std::size_t groups, const std::string& locale) {
    return localizedWholeNumber(open, locale) + " open · " + localizedWholeNumber(answered, locale) +
           " answered · " + localizedWholeNumber(static_cast<std::int64_t>(groups), locale) + " recurring";
}

} // namespace

// Counts only questions from the transcript, while the recurring figure is simply the number of
// groups.
std::string ExploreQuestionsRules::countsLine(const ExploreSnapshot& snapshot, const std::set<std::string>& resolved,
                                              const std::string& locale) {
    // Straight from the snapshot's questions: the counts need no item.
    std::int64_t open = 0;
    std::int64_t answered = 0;
    ResolvedCheck isResolved(resolved);
    for (const ExploreQuestion& question : snapshot.questions) {
        if (question.origin != ExploreQuestion::Origin::transcript) {
            continue;
        }
        // Answered is asked first, so an answered question counts even when resolved, unlike under
        // the Answered filter. One that is resolved but not answered counts in neither figure.
        if (question.isAnswered()) {
            ++answered;
        } else if (!isResolved(question)) {
            ++open;
        }
    }
    return countsText(open, answered, snapshot.recurringQuestions.size(), locale);
}

// Follows the same rules over prepared items. The caller passes the number of groups, since
// `groupHeads` leaves out empty ones and could give a smaller figure.
std::string ExploreQuestionsRules::countsLine(const Prepared& prepared, std::size_t groups,
                                              const std::set<std::string>& resolved, const std::string& locale) {
    std::int64_t open = 0;
    std::int64_t answered = 0;
    ResolvedCheck isResolved(resolved);
    for (const Item& item : prepared.questions.items) {
        if (item.question->origin != ExploreQuestion::Origin::transcript) {
            continue;
        }
        if (item.question->isAnswered()) {
            ++answered;
        } else if (!isResolved(*item.question)) {
            ++open;
        }
    }
    return countsText(open, answered, groups, locale);
}

// Writes one Markdown task per question, such as "- [ ] When do we ship? — ?, Planning" where no
// speaker is known. Questions past `copyLimit` are dropped without a note, and no line break
// follows the last line.
std::string ExploreQuestionsRules::copyList(const std::vector<const ExploreQuestion*>& questions) {
    std::string text;
    const std::size_t count = std::min(questions.size(), copyLimit);
    for (std::size_t index = 0; index < count; ++index) {
        const ExploreMoment& moment = *questions[index]->moment;
        if (index > 0) {
            text += '\n';
        }
        text += "- [ ] " + moment.text + " — " + moment.speaker.value_or("?") + ", " + moment.meetingTitle;
    }
    return text;
}

std::string ExploreQuestionsRules::speakerOrSummary(const ExploreQuestion& question) {
    return question.moment->speaker.value_or("Summary");
}

// Null when the snapshot has no question with this id, as well as when the question has no group.
// Finding the id walks the questions, so a caller that holds the question should use the overload
// that takes it.
const ExploreQuestionsRules::Group* ExploreQuestionsRules::group(const ExploreSnapshot& snapshot,
                                                                 const Prepared& prepared, const std::string& id) {
    const ExploreQuestion* question = find(snapshot, id);
    return question ? group(snapshot, prepared, *question) : nullptr;
}

const ExploreQuestionsRules::Group* ExploreQuestionsRules::group(const ExploreSnapshot& snapshot,
                                                                 const Prepared& prepared,
                                                                 const ExploreQuestion& question) {
    const GroupKey key = keyOf(question);
    const auto found = std::lower_bound(prepared.groupOf.begin(), prepared.groupOf.end(), key, keyBefore);
    // `lower_bound` gives the first entry not before the key, which may belong to another
    // question, so the key is compared again. The check of the group number keeps the look-up
    // below within the snapshot's list.
    if (found == prepared.groupOf.end() || found->moment != key.moment || found->origin != key.origin ||
        found->group >= snapshot.recurringQuestions.size()) {
        return nullptr;
    }
    const Group& group = snapshot.recurringQuestions[found->group];
    // A group with a single question counts as no group. The pointer returned leads into the
    // snapshot and lives no longer than its list.
    return group.size() >= 2 ? &group : nullptr;
}

const ExploreQuestionsRules::Group* ExploreQuestionsRules::group(const ExploreSnapshot& snapshot,
                                                                 const GroupIndex& index,
                                                                 const ExploreQuestion& question) {
    const auto found = index.find(keyOf(question));
    if (found == index.end() || found->second >= snapshot.recurringQuestions.size()) {
        return nullptr;
    }
    const Group& group = snapshot.recurringQuestions[found->second];
    return group.size() >= 2 ? &group : nullptr;
}

// Finds the groups of a few wanted questions without building and sorting the table for all of
// them. A wanted question in no group is simply absent from the result.
ExploreQuestionsRules::GroupIndex ExploreQuestionsRules::groupIndex(const ExploreSnapshot& snapshot,
                                                                    const std::vector<const ExploreQuestion*>& wanted) {
    GroupIndex index;
    if (wanted.empty()) {
        return index;
    }
    // The wanted keys by their moments alone: most grouped questions are
    // passed over on a pointer look, the origin asked only of a hit.
    std::unordered_map<const ExploreMoment*, std::vector<GroupKey>> byMoment;
    byMoment.reserve(wanted.size());
    for (const ExploreQuestion* question : wanted) {
        std::vector<GroupKey>& keys = byMoment[question->moment.get()];
        // Each key is held once. A duplicate would raise `left` by one that no find could take off
        // again, and the walk would lose its early end.
        if (std::find(keys.begin(), keys.end(), keyOf(*question)) == keys.end()) {
            keys.push_back(keyOf(*question));
        }
    }
    std::size_t left = 0;
    for (const auto& [moment, keys] : byMoment) {
        left += keys.size();
    }
    // A bit per slot of the moments' addresses, hashed: the walk passes
    // over hundreds of thousands of grouped questions, nearly all of them
    // unwanted, with one look into a table that stays in the cache.
    int bits = 10;
    // Gives at least 16 slots per wanted moment, so at most one slot in 16 is marked. Up to 64
    // moments fit the starting 1024 slots; 100 need 1600 and get 2048.
    while ((std::size_t{1} << bits) < byMoment.size() * 16) {
        ++bits;
    }
    const auto slotOf = [bits](const ExploreMoment* moment) {
        const std::uint64_t address = reinterpret_cast<std::uintptr_t>(moment);
        // The top `bits` bits of the product are the slot, so it is always below the table's size.
        // As `bits` starts at 10, the shift stays under 64, where it would be undefined.
        return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> (64 - bits));
    };
    std::vector<bool> marked(std::size_t{1} << bits, false);
    for (const auto& [moment, keys] : byMoment) {
        marked[slotOf(moment)] = true;
    }
    // Groups are walked by rising number, so a key in several groups gets the lowest one, as in
    // `arrange`.
    for (std::size_t number = 0; number < snapshot.recurringQuestions.size() && left > 0; ++number) {
        for (std::uint32_t position : snapshot.recurringQuestions[number]) {
            const ExploreQuestion& question = snapshot.questions[position];
            // An unmarked slot proves the moment unwanted. A marked one may be shared by another
            // address, so the map below has the final word.
            if (!marked[slotOf(question.moment.get())]) {
                continue;
            }
            const auto found = byMoment.find(question.moment.get());
            if (found == byMoment.end()) {
                continue;
            }
            const GroupKey key = keyOf(question);
            // `emplace` succeeds only the first time a key is met, so `left` drops once per key.
            // The break leaves the inner loop, and the outer one then ends on `left > 0`.
            if (std::find(found->second.begin(), found->second.end(), key) != found->second.end() &&
                index.emplace(key, number).second && --left == 0) {
                break;
            }
        }
    }
    return index;
}

// Goes through the questions in order and returns the first with this id, or null.
const ExploreQuestion* ExploreQuestionsRules::find(const ExploreSnapshot& snapshot, const std::string& id) {
    for (const ExploreQuestion& question : snapshot.questions) {
        if (ExploreQuestionsRules::hasID(question, id)) {
            return &question;
        }
    }
    return nullptr;
}

// Takes the state before the change: a question now resolved gets the name for reopening it. The
// titles and symbols below follow the same rule.
std::string ExploreQuestionsRules::actionName(bool resolved) {
    return resolved ? "Reopen Question" : "Resolve Question";
}

std::string ExploreQuestionsRules::toggleTitle(bool resolved) {
    return resolved ? "Reopen" : "Mark Resolved";
}

std::string ExploreQuestionsRules::toggleSymbol(bool resolved) {
    return resolved ? "arrow.uturn.backward" : "checkmark.circle";
}

void ExploreQuestionsRules::toggleResolved(ExploreUserStore& user, ExploreUndo* undo,
                                           const ExploreQuestion& question) {
    const std::string id = question.id();
    // Read before the update, so that the change is named after what it is about to do.
    const bool resolved = user.state().resolvedQuestions.count(id) > 0;
    user.update(actionName(resolved), undo, [&](ExploreUserState& state) {
        ExploreUserStore::toggle(state, id, &ExploreUserState::resolvedQuestions);
    });
}

} // namespace mirvak
