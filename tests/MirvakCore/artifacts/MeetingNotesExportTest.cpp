/*
 * Pins the Markdown text, the refusals and the suggested file names of MeetingNotesExport. Most
 * tests start from one example snapshot, change the part they are about, export it with a chosen
 * set of sections and look for exact fragments in the result. Refusals arrive as CatalogError and
 * are compared by their message. The fragments include the blank lines around them, so a change in
 * spacing fails these tests as much as a change in wording.
 */
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/TranscriptRevisionKind.h"
#include "MirvakCore/artifacts/MeetingNotesExport.h"
#include "MirvakCore/platform/Text.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// A finalized state and a finite start are what the export asks for first, so tests that expect a
// refusal on those grounds have to spoil one of them.
Meeting weeklySync() {
    Meeting meeting("Weekly sync", 0, {Source{"mic", "Microphone", "microphone"}});
    meeting.startedAt = Date::parseISO8601("2025-03-04T09:15:00Z");
    meeting.timezone = "Europe/Lisbon";
    meeting.state = SessionState::finalized;
    return meeting;
}

// The example of the notes document: one chapter, one moment, one action
// item and one machine transcript.
MeetingNotesExportSnapshot example() {
    MeetingNotesExportSnapshot snapshot(weeklySync());
    snapshot.chapters = {MeetingChapter::make(0, 60, {}, "Opening", std::nullopt, "")};
    // The moment and the action item below both sit at 75 s, which is written 1:15. Later tests
    // look for the heading with that time.
    snapshot.notes = {MomentMarker{"m1", 75, "Budget", "Check the Q3 numbers."}};
    ActionItem item;
    item.id = "a1";
    item.text = "Send the deck";
    item.owner = "You";
    item.priority = ActionItemPriority::high;
    item.dueDate = Date::parseISO8601("2025-03-07T12:00:00Z");
    item.offset = 75;
    snapshot.actionItems = {item};
    // The transcript takes the meeting's own ID and the track "mic" from its source list. With
    // another meeting ID the export refuses it.
    TranscriptDocument transcript("R1", snapshot.meeting.id(), "mic", "model", "en",
                                  {{"u1", 0, 4.2, "Hello everyone.", std::string("You"), std::nullopt}});
    snapshot.transcripts = {transcript};
    return snapshot;
}

// The flags stand for saved notes, summary, transcripts and action items, in that order. The
// example has no summary, so choosing all four for it ends in a refusal.
MeetingNotesExportSelection all() { return {true, true, true, true}; }

// Returns the text of a CatalogError. The placeholder for no error differs from every expected
// message, so an export that wrongly succeeds shows up as a mismatch. Other exceptions pass
// through and fail the test.
std::string message(const std::function<void()>& body) {
    try {
        body();
    } catch (const CatalogError& error) {
        return error.description();
    }
    return "(no error)";
}

TEST(MeetingNotesExport, ExampleMatchesTheGoldenFile) {
    const std::string golden = test::readFile(std::string(MIRVAK_SOURCE_DIR) +
                                              "/tests/MirvakCore/artifacts/golden/notes-example.md");
    // Stops here when the golden file reads as empty, since the comparison below would then report
    // the whole document as different.
    ASSERT_FALSE(golden.empty());
    // The summary is left out because the example has none and asking for it is an error.
    EXPECT_EQ(MeetingNotesExport::markdown(example(), {true, false, true, true}), golden);
}

// Several cases break two rules at once to fix which message wins. A meeting still recording with
// nothing chosen reports the recording, so the state is checked before the selection. With all
// sections chosen, cleared notes are reported ahead of the missing summary.
TEST(MeetingNotesExport, ChecksInOrder) {
    struct Case {
        const char* name;
        std::function<void(MeetingNotesExportSnapshot&)> change;
        // Empty braces mean that no section is chosen.
        MeetingNotesExportSelection selection;
        std::string message;
    };
    const std::string notes = "Saved notes are unavailable. Reload the export options or exclude this section.";
    const std::string summary = "The summary is unavailable. Reload the export options or exclude this section.";
    const std::string transcripts = "Transcripts are unavailable. Reload the export options or exclude this section.";
    const std::string actions = "Action items are unavailable. Reload the export options or exclude this section.";
    const std::string finish = "Finish recording before exporting this meeting.";
    // The problem cases for notes, transcripts and action items leave the data in place, so a
    // problem text alone must make the section unavailable. Dismissing the single action item
    // counts the same as having none.
    const std::vector<Case> cases = {
        {"recording", [](auto& s) { s.meeting.state = SessionState::recording; }, {}, finish},
        {"paused", [](auto& s) { s.meeting.state = SessionState::paused; }, all(), finish},
        {"start not finite",
         [](auto& s) { s.meeting.startedAt = Date{std::numeric_limits<double>::quiet_NaN()}; }, all(), finish},
        {"notes before the missing summary", [](auto& s) { s.notes.clear(); }, all(), notes},
        {"notes problem", [](auto& s) { s.notesProblem = "x"; }, {true, false, false, false}, notes},
        {"nothing chosen", [](auto&) {}, {}, "Choose at least one section to export."},
        {"no summary", [](auto&) {}, {false, true, false, false}, summary},
        {"summary problem", [](auto& s) { s.summaryProblem = "x"; }, {false, true, false, false}, summary},
        {"no transcripts", [](auto& s) { s.transcripts.clear(); }, {false, false, true, false}, transcripts},
        {"transcripts problem", [](auto& s) { s.transcriptsProblem = "x"; }, {false, false, true, false}, transcripts},
        {"all items dismissed", [](auto& s) { s.actionItems[0].isDismissed = true; }, {false, false, false, true}, actions},
        {"action items problem", [](auto& s) { s.actionItemsProblem = "x"; }, {false, false, false, true}, actions},
        {"two revisions of one track",
         [](auto& s) {
             // The copy keeps its track and gets a new ID, so the refusal must come from two
             // revisions sharing a track and not from a repeated ID.
             s.transcripts.push_back(s.transcripts[0]);
             s.transcripts[1].id = "R2";
         },
         {false, false, true, false},
         "Choose only the latest transcript revision for each track."},
        {"a transcript of another meeting", [](auto& s) { s.transcripts[0].meetingID = "OTHER"; }, {false, false, true, false}, "A transcript belongs to another meeting."},
        {"an invalid moment", [](auto& s) { s.notes[0].title = std::string(201, 'x'); }, {true, false, false, false}, "Invalid moment. Titles can have up to 200 characters and notes up to 10,000."},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Built anew for each case, so one change cannot leak into the next.
        MeetingNotesExportSnapshot snapshot = example();
        item.change(snapshot);
        EXPECT_EQ(message([&] { MeetingNotesExport::markdown(snapshot, item.selection); }), item.message);
    }
}

TEST(MeetingNotesExport, SectionsAndTheirDetails) {
    MeetingNotesExportSnapshot snapshot = example();
    // An incomplete recording can still be exported, unlike one that is recording or paused. It
    // adds a notice below the start time.
    snapshot.meeting.state = SessionState::incomplete;
    ActionItem done = snapshot.actionItems[0];
    done.id = "a2";
    done.isDone = true;
    done.text = "Book the room";
    // The copied item still has the owner "You". The expected line names Rita, so the assigned
    // owner wins over the original one.
    done.assignedOwner = "Rita";
    // Normal priority and the missing due date and offset add nothing to the line, which is why
    // the expected text goes straight from the owner to the quoted notes.
    done.priority = ActionItemPriority::normal;
    done.dueDate.reset();
    done.offset.reset();
    // Mixes CRLF, a lone CR and LF. Each counts as one line break, and the empty line survives as
    // a quoted blank, giving five quoted lines.
    done.notes = "first\r\nsecond\rthird\n\nlast";
    // A dismissed item is left out while the other two keep the section present. Copying the
    // finished item makes the dismissal and the text the differences that matter.
    ActionItem dismissed = done;
    dismissed.id = "a3";
    dismissed.isDismissed = true;
    dismissed.text = "Never shown";
    snapshot.actionItems.push_back(done);
    snapshot.actionItems.push_back(dismissed);
    // A title of spaces counts as no title and becomes "Marked moment". 3725 s is 1 h, 2 min and 5
    // s, so the heading reads 1:02:05, and the empty note adds no quote block.
    snapshot.notes.push_back(MomentMarker{"m0", 3725, "   ", ""});
    // Fractions are dropped, not rounded: 59.9 s has to read 0:59 and not 1:00.
    snapshot.transcripts[0].utterances[0].start = 59.9;
    snapshot.transcripts[0].utterances[0].end = 3725;
    const std::string text = MeetingNotesExport::markdown(snapshot, {false, false, true, true});
    // Chapters have no flag of their own. Here they follow the notice directly because both
    // sections that could stand between are switched off.
    EXPECT_NE(text.find("Started: 2025-03-04T09:15:00Z\n\nRecording incomplete. Saved content may contain gaps.\n\n"
                        "## Chapters"),
              std::string::npos);
    EXPECT_NE(text.find("- [x] Book the room \u2014 Rita\n  > first\n  > second\n  > third\n  > \n  > last\n\n"
                        "## Transcripts"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Never shown"), std::string::npos);
    EXPECT_NE(text.find("**0:59\u20131:02:05 \u2014 You**"), std::string::npos);
    EXPECT_EQ(text.find("## Saved notes"), std::string::npos);

    // The second export turns the choice around. Its two moments must follow each other with one
    // blank line between the blocks.
    const std::string withNotes = MeetingNotesExport::markdown(snapshot, {true, false, false, false});
    EXPECT_NE(withNotes.find("### 1:15 \u2014 Budget\n\n> Check the Q3 numbers.\n\n### 1:02:05 \u2014 Marked moment\n\n"),
              std::string::npos)
        << withNotes;
}

TEST(MeetingNotesExport, InlineAndQuotedText) {
    struct Case {
        const char* name;
        std::string title;
        std::string heading;
    };
    // Titles become a single heading line, so tabs and line breaks collapse to one space and the
    // ends are trimmed. A number sign at the end is escaped because Markdown takes it for the
    // closing mark of a heading. Direction controls are removed, but joiners stay: emoji sequences
    // and Persian spelling depend on them.
    const std::vector<Case> cases = {
        {"markup escaped once", "*Q3* [plan] v1.2 - a_b", "# \\*Q3\\* \\[plan\\] v1.2 - a_b"},
        {"punctuation of a sentence left bare", "Q3 (plan). Go! {a} x=y | a-b + c",
         "# Q3 (plan). Go! {a} x=y | a-b + c"},
        {"a closing number sign", "Retro #", "# Retro \\#"},
        {"bell removed without a space", "Bu\adget", "# Budget"},
        {"tab and line breaks collapse", "Weekly\tsync\r\n  notes ", "# Weekly sync notes"},
        {"bidi controls and byte order mark removed", "\u202EAbc\u200E\uFEFF", "# Abc"},
        {"joiners kept", "\U0001F469\u200D\U0001F4BB \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645",
         "# \U0001F469\u200D\U0001F4BB \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"},
        {"empty title", "", "# "},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        Meeting meeting = weeklySync().withTitle(item.title);
        MeetingNotesExportSnapshot snapshot(meeting);
        // The same input is treated differently in a quote than in a title. Its line breaks and
        // the leading tab are kept, and the bell character is dropped. The five lines are a, b, c,
        // an empty one and the escaped *d*.
        snapshot.notes = {MomentMarker{"m", 1, "", "a\r\nb\rc\n\n\t*d*\x07"}};
        const std::string text = MeetingNotesExport::markdown(snapshot, {true, false, false, false});
        // The title heading is the first line of the document, so the text up to the first line
        // break is compared whole.
        EXPECT_EQ(text.substr(0, text.find('\n')), item.heading);
        EXPECT_NE(text.find("> a\n> b\n> c\n> \n> \t\\*d\\*\n\n"), std::string::npos) << text;
    }
}

TEST(MeetingNotesExport, TrackLabels) {
    MeetingNotesExportSnapshot snapshot = example();
    // An empty label and one of spaces both count as missing, so each track needs a numbered name.
    snapshot.meeting.sources = {Source{"zeta", "", "microphone"}, Source{"alpha", "  ", "audio"}};
    snapshot.transcripts = {TranscriptDocument("R1", snapshot.meeting.id(), "zeta", "m", "en", {}),
                            TranscriptDocument("R2", snapshot.meeting.id(), "alpha", "m", "en", {})};
    // The number does not follow the list position: zeta comes first in both lists and is still
    // called track 2. The sections keep the order of the transcripts. A transcript without
    // utterances gets a sentence in place of passages.
    const std::string text = MeetingNotesExport::markdown(snapshot, {false, false, true, false});
    EXPECT_NE(text.find("### Audio track 2\n\nLatest saved revision \u00B7 Machine transcript\n\n"
                        "No speech was found in this track.\n\n### Audio track 1\n\n"),
              std::string::npos)
        << text;
}

TEST(MeetingNotesExport, PassagesEscapeOnlyWhatMarkdownWouldMisread) {
    struct Case {
        const char* name;
        std::string said;
        std::string quoted;
    };
    // A character is escaped where it would start a block or emphasis. "1." at the start of a line
    // would open a list, while the full stops, parentheses and hyphen inside a sentence do no harm
    // and stay bare. Each line is judged separately, so "2)" is escaped although it opens the
    // second line of its passage.
    const std::vector<Case> cases = {
        // name                               passage   its quoted block
        {"sentences", "Thanks everyone. We agreed on the budget for the team.",
         "> Thanks everyone. We agreed on the budget for the team."},
        {"a question, parentheses, a hyphen", "Can you send it (today)? Well - yes!",
         "> Can you send it (today)? Well - yes!"},
        {"a number and a full stop first", "1. We start with the budget.", "> 1\\. We start with the budget."},
        {"a heading marker first", "# of people is five.", "> \\# of people is five."},
        {"a quote marker first", "> said nobody", "> \\> said nobody"},
        {"a list marker first", "- and then", "> \\- and then"},
        {"a second line starting a list", "First line.\n2) second", "> First line.\n> 2\\) second"},
        {"emphasis", "it is *very* late", "> it is \\*very\\* late"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeetingNotesExportSnapshot snapshot = example();
        // One text goes to a passage, a moment and an action item, because all three have to
        // follow the same escaping rules.
        snapshot.transcripts[0].utterances[0].text = c.said;
        snapshot.notes[0].note = c.said;
        snapshot.actionItems[0].notes = c.said;
        const std::string text = MeetingNotesExport::markdown(snapshot, {true, false, true, true});
        EXPECT_NE(text.find("\u2014 You**\n\n" + c.quoted + "\n\n"), std::string::npos) << text;
        EXPECT_NE(text.find("### 1:15 \u2014 Budget\n\n" + c.quoted + "\n\n"), std::string::npos) << text;
        // The notes of an action item are quoted one line each.
        std::string notes = "  " + c.quoted;
        // Indents every further line of the quote by two spaces, as the list item requires. The
        // search goes on at + 3, past the line break and the two new spaces. "> First line.\n>
        // 2\\) second" becomes "  > First line.\n  > 2\\) second".
        for (std::size_t at = notes.find('\n'); at != std::string::npos; at = notes.find('\n', at + 3)) {
            notes.insert(at + 1, "  ");
        }
        EXPECT_NE(text.find(notes + "\n"), std::string::npos) << text;
    }
}

// Checks that the words for a revision combine two facts: its recorded origin and whether it is a
// copy that wrote names. When both apply, the origin comes first and a middle dot joins them.
TEST(MeetingNotesExport, ARevisionIsNamedInThePickersWords) {
    using Origin = TranscriptDocument::RevisionOrigin;
    struct Case {
        const char* name;
        std::optional<Origin> origin;
        bool namesCopy;
        std::string label;
    };
    const std::vector<Case> cases = {
        // name                         origin        copy that wrote names  label
        {"a machine transcript", std::nullopt, false, "Machine transcript"},
        {"speaker tags", Origin::speakerAttribution, false, "Speaker tags"},
        {"a correction", Origin::userCorrection, false, "User correction"},
        {"names into a machine transcript", std::nullopt, true, "Names from other tracks"},
        {"names into speaker tags", Origin::speakerAttribution, true, "Speaker tags \u00B7 Names from other tracks"},
        {"names into a correction", Origin::userCorrection, true, "User correction \u00B7 Names from other tracks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeetingNotesExportSnapshot snapshot = example();
        TranscriptDocument& latest = snapshot.transcripts[0];
        latest.revisionOrigin = c.origin;
        // A copy that wrote names has the id made from its parent's; any
        // other child of a revision has an id of its own.
        latest.parentVersionID = "R0";
        // The parent is set in every case, so having one is not enough to be called a names copy.
        // What counts is that the ID equals the one derived from that parent: "R1" with parent
        // "R0" stays a machine transcript.
        latest.id = c.namesCopy ? namesRevisionID("R0") : "R1";
        const std::string text = MeetingNotesExport::markdown(snapshot, {false, false, true, false});
        EXPECT_NE(text.find("### Microphone\n\nLatest saved revision \u00B7 " + c.label + "\n\n"), std::string::npos)
            << text;
        // The condition groups as (names copy or origin present) ? label : empty. The export
        // always writes a label, whereas revisionKindText gives an empty text for a plain machine
        // transcript.
        EXPECT_EQ(revisionKindText(latest), c.namesCopy || c.origin ? c.label : "")
            << "the picker shows no words for a machine transcript";
    }
}

// Repeats a whole string, which std::string's own fill constructor cannot do for a character of
// several bytes.
std::string repeated(const std::string& piece, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) {
        result += piece;
    }
    return result;
}

TEST(MeetingNotesExport, SuggestedFilenames) {
    // Fixes the machine's zone, which is the fallback for an unknown meeting zone. 20:00 UTC on 4
    // March is 05:00 on the 5th in Tokyo, so the expected date shows that the fallback was used.
    const test::ScopedTimeZone machine("Asia/Tokyo");
    struct Case {
        const char* name;
        std::string title;
        const char* startedAt;
        const char* zone;
        std::string expected;
    };
    // The date and its space take 11 characters and ".md" takes 3, so 66 of the 80 are left for
    // the title. The four-byte character meets the byte limit first: 11 + 56 * 4 + 3 is 238 bytes,
    // and one more would make 242, above 240. The cut comes after trimming, so a space at the cut
    // stays.
    const std::vector<Case> cases = {
        {"evening in New York keeps its day", "Weekly sync", "2025-03-05T02:00:00Z", "America/New_York",
         "2025-03-04 Weekly sync.md"},
        {"unknown zone: the machine's", "Weekly sync", "2025-03-04T20:00:00Z", "Nowhere/Unknown",
         "2025-03-05 Weekly sync.md"},
        {"separators and controls become spaces", "..a/b\\c:d\te\u200Ef..", "2025-03-04T09:00:00Z", "UTC",
         "2025-03-04 a b c d e f.md"},
        {"joiners stay", "x\u200Dy", "2025-03-04T09:00:00Z", "UTC", "2025-03-04 x\u200Dy.md"},
        {"only full stops", "...", "2025-03-04T09:00:00Z", "UTC", "2025-03-04 Meeting notes.md"},
        {"100 characters give exactly 80", std::string(100, 'a'), "2025-03-04T09:00:00Z", "UTC",
         "2025-03-04 " + std::string(66, 'a') + ".md"},
        {"a cut after a space keeps it", std::string(65, 'a') + " bcd", "2025-03-04T09:00:00Z", "UTC",
         "2025-03-04 " + std::string(65, 'a') + " .md"},
        {"multi-byte titles reach 240 bytes first", repeated("\U00010348", 70), "2025-03-04T09:00:00Z", "UTC",
         "2025-03-04 " + repeated("\U00010348", 56) + ".md"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        Meeting meeting = weeklySync().withTitle(item.title);
        meeting.startedAt = Date::parseISO8601(item.startedAt);
        // The date in the name is the day in this zone: 02:00 UTC on 5 March is still the evening
        // of the 4th in New York.
        meeting.timezone = item.zone;
        const std::string name = MeetingNotesExport::suggestedFilename(meeting);
        EXPECT_EQ(name, item.expected);
        EXPECT_LE(text::characterCount(name), 80);
        EXPECT_LE(text::byteCount(name), 240);
    }
    Meeting unstarted = weeklySync();
    // Without a finite start there is no day to write, and "Mirvak" takes the place of the date.
    unstarted.startedAt = Date{std::numeric_limits<double>::infinity()};
    EXPECT_EQ(MeetingNotesExport::suggestedFilename(unstarted), "Mirvak Weekly sync.md");
}

TEST(MeetingNotesExport, CancellationReturnsNothing) {
    int calls = 0;
    EXPECT_THROW(MeetingNotesExport::markdown(example(), {true, false, true, true},
                                              [&] {
                                                  // The first two calls let the export go on and the
                                                  // third stops it. The test therefore also needs the
                                                  // export to ask at least three times, and the
                                                  // exception must reach the caller unchanged.
                                                  if (++calls == 3) {
                                                      throw CancellationError();
                                                  }
                                              }),
                 CancellationError);
}

} // namespace
} // namespace mirvak
