#pragma once

#include "MirvakCore/explore/ExploreQuestion.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mirvak {

class ExploreUndo;
class ExploreUserStore;
class UserDefaults;
struct ExploreSnapshot;

// What the Questions page decides, as plain functions of the snapshot, the
// user's resolved questions and the page's settings, so that they are
// tested without a display.
struct ExploreQuestionsRules {
    // The "Show" picker, stored in the settings by raw value.
    enum class Filter {
        open,
        answered,
        resolved,
        recurring,
        all,
    };
    static constexpr Filter filters[] = {Filter::open, Filter::answered, Filter::resolved, Filter::recurring,
                                         Filter::all};
    static constexpr const char* filterKey = "explore.questions.filter";
    static constexpr const char* mineKey = "explore.questions.mine";
    // The list stops here; Copy List takes at most `copyLimit` of its rows.
    static constexpr std::size_t rowLimit = 500;
    static constexpr std::size_t copyLimit = 100;

    static std::string_view rawValue(Filter filter);
    // "Open", "Answered", "Resolved", "Recurring", "All".
    static std::string_view label(Filter filter);
    // A stored text that is no raw value (or none) reads as `open`; it stays
    // stored as it is until the user picks a filter.
    static Filter filter(const UserDefaults& defaults);
    static bool onlyMine(const UserDefaults& defaults);

    // Questions with their search fields folded (case, accents, width)
    // once per snapshot, so that a keystroke folds only the query. The
    // folded texts lie end to end in one buffer, and a meeting title or a
    // speaker folds once into a table the items point into: hundreds of
    // thousands of questions hold no string of their own.
    struct Item {
        const ExploreQuestion* question = nullptr;
        // The end of the item's folded text in `Items::texts`; it starts
        // where the item before it ends.
        std::uint32_t textEnd = 0;
        // Indexes into `Items::titles` and `Items::speakers` (`noSpeaker`
        // without one).
        std::uint32_t title = 0;
        std::uint32_t speaker = 0;
    };
    static constexpr std::uint32_t noSpeaker = static_cast<std::uint32_t>(-1);
    struct Items {
        std::vector<Item> items;
        // How many of the items, from the first, are folded.
        std::size_t folded = 0;
        std::string texts;
        std::vector<std::string> titles;
        std::vector<std::string> speakers;
    };
    // A question as the groups know it: its moment, shared by the snapshot's
    // question and its copies in the groups, and its origin. Two questions
    // with one key have one id; the key is had without working the id out.
    struct GroupKey {
        const ExploreMoment* moment = nullptr;
        ExploreQuestion::Origin origin = ExploreQuestion::Origin::transcript;
        bool operator==(const GroupKey&) const = default;
    };
    struct GroupKeyHash {
        std::size_t operator()(const GroupKey& key) const {
            return std::hash<const void*>()(key.moment) * 31 + static_cast<std::size_t>(key.origin);
        }
    };
    // Every grouped question's key with the first group holding it, in the
    // order of the keys: a look-up is a binary search, and the table holds
    // no node per question.
    struct GroupEntry {
        const ExploreMoment* moment = nullptr;
        ExploreQuestion::Origin origin = ExploreQuestion::Origin::transcript;
        std::uint32_t group = 0;
    };
    // The snapshot's questions made ready for the page; holds pointers into
    // the snapshot, which must outlive it.
    struct Prepared {
        Items questions;
        // The first question of each group of similar questions, in group
        // order.
        Items groupHeads;
        std::vector<GroupEntry> groupOf;
    };
    static Prepared prepare(const ExploreSnapshot& snapshot);
    // The same in two steps: the items without their folded fields, which
    // is all a list without a search needs, and then the folding of the
    // questions and of the group heads, which takes most of the time and
    // may run on another thread. `fold` returns false when stopped before
    // the end, leaving the items part folded.
    // `withGroups` false leaves `groupOf` empty.
    static Prepared arrange(const ExploreSnapshot& snapshot, bool withGroups = true);
    static bool fold(Items& items, std::stop_token stop = {});

    // The list under the filter, "Asked by me" and the search (trimmed;
    // blank keeps all; compared folded, in the text, the meeting title or
    // the speaker), at most `rowLimit`.
    static std::vector<const ExploreQuestion*> visible(const Prepared& prepared, Filter filter, bool onlyMine,
                                                       std::string_view search,
                                                       const std::set<std::string>& resolved);
    // The same list for a blank search, read from the snapshot itself: no
    // item is made for the hundreds of thousands of questions, and the walk
    // stops at `rowLimit`.
    static std::vector<const ExploreQuestion*> visible(const ExploreSnapshot& snapshot, Filter filter, bool onlyMine,
                                                       const std::set<std::string>& resolved);
    // Whether the filter's rule keeps the question (the recurring filter
    // takes group heads instead and keeps every one).
    static bool kept(Filter filter, const ExploreQuestion& question, bool resolved);

    // "12 open · 30 answered · 4 recurring" over the transcript questions
    // only, the answered count with the resolved ones; numbers grouped in
    // `locale` (the user's when empty). The search plays no part.
    static std::string countsLine(const ExploreSnapshot& snapshot, const std::set<std::string>& resolved,
                                  const std::string& locale = {});
    // The same over the prepared questions, whose ids are worked out.
    static std::string countsLine(const Prepared& prepared, std::size_t groups, const std::set<std::string>& resolved,
                                  const std::string& locale = {});
    // The first `copyLimit` questions as a Markdown checklist, one
    // "- [ ] text — speaker, title" line each ("?" without a speaker), no
    // line feed after the last.
    static std::string copyList(const std::vector<const ExploreQuestion*>& questions);

    // The speaker, or "Summary" for a moment without one.
    static std::string speakerOrSummary(const ExploreQuestion& question);
    // A group of similar questions: positions in the snapshot's questions.
    using Group = std::vector<std::uint32_t>;
    // The group of similar questions holding `id` when it has at least two
    // questions; none otherwise.
    static const Group* group(const ExploreSnapshot& snapshot, const Prepared& prepared,
                                                     const std::string& id);
    // The same for one of the snapshot's questions, without its id.
    static const Group* group(const ExploreSnapshot& snapshot, const Prepared& prepared,
                                                     const ExploreQuestion& question);
    using GroupIndex = std::unordered_map<GroupKey, std::size_t, GroupKeyHash>;
    // The first group holding each of the `wanted` questions, for those some
    // group holds: what `groupOf` says of them, in one walk over the groups
    // and without a table of every grouped question.
    static GroupIndex groupIndex(const ExploreSnapshot& snapshot, const std::vector<const ExploreQuestion*>& wanted);
    // The group of `question` by `index` (a group index past the end reads
    // as none), when it has at least two questions.
    static const Group* group(const ExploreSnapshot& snapshot, const GroupIndex& index,
                                                     const ExploreQuestion& question);
    static const ExploreQuestion* find(const ExploreSnapshot& snapshot, const std::string& id);
    // Whether `id` is the question's; its id (a hash of its text) is made
    // only when the meeting and the offset already match.
    static bool hasID(const ExploreQuestion& question, std::string_view id);

    // "Reopen Question" for a resolved question, else "Resolve Question".
    static std::string actionName(bool resolved);
    // "Reopen" or "Mark Resolved", and their symbols.
    static std::string toggleTitle(bool resolved);
    static std::string toggleSymbol(bool resolved);
    // Puts the question's id in the resolved set or takes it out, saves, and
    // leaves one named undo step in `undo` when given.
    static void toggleResolved(ExploreUserStore& user, ExploreUndo* undo, const ExploreQuestion& question);
};

} // namespace mirvak
