/*
 * Works out the titles, enabled states and actions of the find and transcript menu entries from
 * the focused values. facts reduces those values to a plain snapshot, and the title and enabled
 * rules depend on that snapshot alone. The entries carry actions that go back to the live
 * FocusedValues object, so a choice made after the focus has moved acts on the present state and
 * not on the snapshot.
 */
#include "Mirvak/archive/ArchiveSearchCommands.h"

#include "Mirvak/archive/ArchiveCommandKeys.h"
#include "Mirvak/review/ReviewCommandKeys.h"
#include "Mirvak/ui/CommandShortcuts.h"

#include <QPointer>

namespace mirvak {

ArchiveSearchCommands::Facts ArchiveSearchCommands::facts(const FocusedValues& focused) {
    Facts facts;
    facts.searchFocus = focused.value(ArchiveKeys::searchFocus).has_value();
    // Without a find model both flags stay false, so a match can be moved to only when a
    // transcript takes finds.
    if (TranscriptFindModel* find = focused.model(ReviewKeys::transcriptFind)) {
        facts.transcriptFind = true;
        facts.findCanMove = find->canMove();
    }
    // Three states result: empty when no review offers a transcript, false when it is hidden, true
    // when it is shown.
    if (const auto& transcript = focused.value(ReviewKeys::transcript)) {
        facts.reviewTranscriptShown = transcript->isShown;
    }
    return facts;
}

bool ArchiveSearchCommands::transcriptNeedsReveal(const Facts& facts) {
    // An empty optional does not equal false, so having no review at all does not count as a
    // hidden transcript.
    return !facts.transcriptFind && facts.reviewTranscriptShown == false;
}

std::string ArchiveSearchCommands::findTitle(const Facts& facts) {
    return facts.transcriptFind || transcriptNeedsReveal(facts) ? "Find in Transcript" : "Find in Meetings";
}

bool ArchiveSearchCommands::findEnabled(const Facts& facts) {
    return facts.searchFocus || facts.transcriptFind || transcriptNeedsReveal(facts);
}

std::string ArchiveSearchCommands::transcriptToggleTitle(const Facts& facts) {
    // With no review the title is \"Hide Transcript\"; viewEntries disables the entry in that
    // case.
    return facts.reviewTranscriptShown == false ? "Show Transcript" : "Hide Transcript";
}

namespace {

// An action that finds the focused values again when chosen.
std::function<void()> on(FocusedValues* focused, std::function<void(FocusedValues&)> run) {
    // The menu entry can outlive the focused values, so it holds a guarded pointer and does
    // nothing once they are destroyed.
    return [values = QPointer<FocusedValues>(focused), run = std::move(run)] {
        if (values) {
            run(*values);
        }
    };
}

} // namespace

std::vector<MenuEntry> ArchiveSearchCommands::viewEntries(const Facts& facts, FocusedValues* focused) {
    return {
        MenuEntry::item("toggleTranscript", transcriptToggleTitle(facts), facts.reviewTranscriptShown.has_value(),
                        on(focused, &toggleReviewTranscript), QKeySequence(CommandShortcuts::toggleTranscript)),
    };
}

std::vector<MenuEntry> ArchiveSearchCommands::editEntries(const Facts& facts, FocusedValues* focused) {
    const bool canMove = facts.transcriptFind && facts.findCanMove;
    return {
        MenuEntry::separator("findSeparator"),
        MenuEntry::item("find", findTitle(facts), findEnabled(facts), on(focused, &findCommand),
                        QKeySequence(Qt::CTRL | Qt::Key_F)),
        MenuEntry::item("nextMatchingPassage", "Next Matching Passage", canMove,
                        on(focused, [](FocusedValues& values) { moveMatch(values, false); }),
                        QKeySequence(Qt::CTRL | Qt::Key_G)),
        MenuEntry::item("previousMatchingPassage", "Previous Matching Passage", canMove,
                        on(focused, [](FocusedValues& values) { moveMatch(values, true); }),
                        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)),
    };
}

void ArchiveSearchCommands::toggleReviewTranscript(FocusedValues& focused) {
    if (const auto& transcript = focused.value(ReviewKeys::transcript); transcript && transcript->setShown) {
        // Copied before the call, so that the function stays alive even if running it replaces the
        // focused value it came from.
        const auto setShown = transcript->setShown;
        setShown(!transcript->isShown);
    }
}

void ArchiveSearchCommands::findCommand(FocusedValues& focused) {
    // An open transcript find wins over both other targets, in the same order as findTitle tests
    // them.
    if (TranscriptFindModel* find = focused.model(ReviewKeys::transcriptFind)) {
        find->requestFocus();
        return;
    }
    const Facts current = facts(focused);
    // Facts are read afresh here, because those that built the menu may be out of date.
    if (!transcriptNeedsReveal(current)) {
        if (const auto& field = focused.value(ArchiveKeys::searchFocus); field && field->set) {
            const auto set = field->set;
            set(true);
        }
        return;
    }
    // The value can be dereferenced without a test: transcriptNeedsReveal is true only if facts
    // just found a transcript here. Its revealFind function may still be empty.
    if (const auto reveal = focused.value(ReviewKeys::transcript)->revealFind) {
        reveal();
    }
}

void ArchiveSearchCommands::moveMatch(FocusedValues& focused, bool backwards) {
    if (TranscriptFindModel* find = focused.model(ReviewKeys::transcriptFind)) {
        find->move(backwards);
    }
}

} // namespace mirvak
