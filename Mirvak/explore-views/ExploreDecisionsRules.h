#pragma once

#include "MirvakCore/explore/ExploreDecision.h"
#include "MirvakCore/explore/ExploreUserState.h"
#include "MirvakCore/platform/Date.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class ExploreCorpus;
class ExploreUndo;
class ExploreUserStore;
class UserDefaults;
class ZonedCalendar;
struct ExploreSnapshot;

// What the Decisions page decides, as plain functions of the snapshot, the
// user's statuses and hidden threads and the page's settings, so that they
// are tested without a display.
struct ExploreDecisionsRules {
    // The "Source" picker, stored in the settings by raw value.
    enum class Source {
        all,
        summary,
        said,
    };
    static constexpr Source sources[] = {Source::all, Source::summary, Source::said};
    static constexpr const char* sourceKey = "explore.decisions.source";
    static constexpr const char* possibleKey = "explore.decisions.possible";

    using Status = ExploreUserState::DecisionStatus;
    static constexpr Status statuses[] = {Status::active, Status::revisit, Status::reversed};

    static std::string_view rawValue(Source source);
    // "All", "Summaries", "Said Aloud".
    static std::string_view title(Source source);
    // A stored text that is no raw value (or none) reads as `all`; it stays
    // stored as it is until the user picks a source.
    static Source source(const UserDefaults& defaults);
    static bool showsPossible(const UserDefaults& defaults);

    // "Active", "Revisit", "Reversed" and their symbols.
    static std::string_view title(Status status);
    static std::string_view symbol(Status status);
    // The thread's status in the user state; `active` without an entry.
    static Status status(const ExploreUserState& state, const ExploreDecision& decision);

    // The decisions of a snapshot with their search fields folded (case,
    // accents, width) once per snapshot, so that a keystroke folds only the
    // query. Item i is the snapshot's decision i. The folded texts lie end
    // to end in one buffer, and a meeting title or an owner folds once into
    // a table the items point into: hundreds of thousands of decisions hold
    // no string of their own. Holds pointers into the snapshot, which must
    // outlive it.
    struct Item {
        // The end of the item's folded text in `Items::texts`; it starts
        // where the item before it ends.
        std::uint32_t textEnd = 0;
        // Indexes into `Items::titles`, `Items::owners` (`noOwner` without
        // one) and `Items::months` (the monthStart of the decision).
        std::uint32_t title = 0;
        std::uint32_t owner = 0;
        std::uint32_t month = 0;
        // The thread's place among the snapshot's threads, in order of
        // first appearance: a keystroke counts statements without hashing.
        std::uint32_t thread = 0;
    };
    static constexpr std::uint32_t noOwner = static_cast<std::uint32_t>(-1);
    struct Items {
        const std::vector<ExploreDecision>* decisions = nullptr;
        std::vector<Item> items;
        std::vector<Date> months;
        // The threads numbered.
        std::size_t threads = 0;
        // How many of the items, from the first, are folded.
        std::size_t folded = 0;
        std::string texts;
        std::vector<std::string> titles;
        std::vector<std::string> owners;
    };
    static Items prepare(const ExploreSnapshot& snapshot, const ZonedCalendar& calendar);
    // The same in two steps: the items without their folded fields, which
    // is all a list without a search needs, and then the folding, which
    // takes most of the time and may run on another thread. `fold` returns
    // false when stopped before the end, leaving the items part folded (a
    // search finds none of the others).
    static Items arrange(const ExploreSnapshot& snapshot, const ZonedCalendar& calendar);
    static bool fold(Items& items, std::stop_token stop = {});

    // One row per thread: the first kept decision of the thread, in
    // snapshot order, and how many of its decisions were kept.
    struct Row {
        const ExploreDecision* decision = nullptr;
        std::int64_t count = 1;
        Date month;
    };
    // Drops hidden threads, possible decisions unless shown, the other
    // source and what the search (trimmed; blank keeps all; in the text,
    // the meeting title or the owner) does not find.
    static std::vector<Row> rows(const Items& items, const ExploreUserState& state, Source source,
                                 bool showsPossible, std::string_view search);
    // The same rows for a blank search, read from the snapshot itself: no
    // item is made for the hundreds of thousands of decisions, a thread is
    // found by its shared id before its text, and the calendar is asked
    // once per month of the rows.
    static std::vector<Row> rows(const ExploreSnapshot& snapshot, const ZonedCalendar& calendar,
                                 const ExploreUserState& state, Source source, bool showsPossible);

    // The start of the month holding the decision's meeting start; the
    // distant past when the calendar has no such month.
    static Date monthStart(const ExploreDecision& decision, const ZonedCalendar& calendar);
    static constexpr double distantPast = -62135596800;
    // The rows grouped by month, newest month first, each group in row
    // order; `rows` holds indexes into the given rows.
    struct Section {
        Date month;
        std::vector<std::size_t> rows;
    };
    static std::vector<Section> sections(const std::vector<Row>& rows);

    // Every decision of the thread, in snapshot order, whatever hides or
    // filters it.
    static std::vector<const ExploreDecision*> thread(const ExploreSnapshot& snapshot, const std::string& threadID);
    static const ExploreDecision* find(const ExploreSnapshot& snapshot, const std::string& id);

    // "Restated 3×" for a count of 2 or more; none below.
    static std::optional<std::string> restatedBadge(std::int64_t count);
    // The owner, else the speaker, else "Unknown".
    static std::string ownerOrSpeaker(const ExploreDecision& decision);

    // One decision as a Markdown block: heading, date (long style, in
    // `locale`, the user's when empty), meeting with the timestamp, status,
    // source, the owner when there is one, a blank line and the quoted
    // transcript lines around it (none for a meeting not in the corpus).
    static std::string markdown(const ExploreDecision& decision, Status status, const ExploreCorpus& corpus,
                                const std::string& locale = {});
    // "# Decision log", a blank line, then the blocks a blank line apart.
    static std::string decisionLog(const std::vector<const ExploreDecision*>& decisions,
                                   const ExploreUserState& state, const ExploreCorpus& corpus,
                                   const std::string& locale = {});

    // Gives the thread `status` (removing its entry for `active`), saves,
    // and leaves one step "Change Decision Status" in `undo` when given;
    // nothing at all when the thread has that status already.
    static void setStatus(ExploreUserStore& user, ExploreUndo* undo, Status status, const ExploreDecision& decision);
    // Hides the thread, or shows it again when hidden ("Hide Decision").
    static void hide(ExploreUserStore& user, ExploreUndo* undo, const ExploreDecision& decision);
};

} // namespace mirvak
