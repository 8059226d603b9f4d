/*
 * Tests how a stored meeting's calendar event is linked, replaced and cleared, on real files in a
 * temporary folder. Each test makes a Library with one meeting, may then alter the manifest on
 * disk, calls Archive::setCalendarEvent, and checks the meeting it returns against the manifest
 * read back. Refused and cancelled changes are checked by comparing stored contents before and
 * after, since they must write nothing. The meeting is saved before the call, because the archive
 * works from the file and is given only the folder and the id.
 */
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::readFile;
using test::writeFile;

namespace fs = std::filesystem;

// Whole seconds, as the manifest keeps dates.
CalendarEvent planning(std::string title = "Planning") {
    // The start is 2027-01-15T08:00:00Z and the end is 1800 seconds, half an hour, later. Only the
    // title varies, so two calls with the same title give equal events, which the tests use to
    // check what was stored.
    return CalendarEvent::make("x1", CalendarProvider::google, "primary", std::move(title), Date{1'800'000'000},
                               Date{1'800'001'800}, {{"Jane Doe", "jane@example.com", false}}, std::nullopt,
                               "https://meet.google.com/abc-defg-hij", std::nullopt, true, false, false);
}

// One small library with one finished meeting, as stored.
struct Library {
    Library() : archive(temporary.path() / "Library") {}

    // Returns the meeting as read back from the manifest, not the object built here, so later
    // comparisons start from the values that the file really holds.
    std::pair<fs::path, Meeting> addMeeting(SessionState state = SessionState::finalized,
                                            const std::string& title = "Weekly sync") {
        Meeting meeting(title, 0, {});
        meeting.state = state;
        const fs::path folder = archive.create(meeting);
        Archive::save(meeting, folder);
        return {folder, Archive::read(folder)};
    }

    // Declared before the archive, whose folder lies inside it. Members are built in this order
    // and destroyed in reverse, so the folder exists for as long as the archive does.
    test::TemporaryFolder temporary;
    Archive archive;
};

// Gives the message of the error that the action throws. The text for no error matches none of the
// expected messages, so a change that wrongly goes through fails the comparison readably.
// Exceptions that are not an Error pass through.
std::string refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.description();
    }
    return "(no refusal)";
}

TEST(ArchiveCalendarLink, RefusalsLeaveTheManifestAsItWas) {
    struct Case {
        const char* name;
        // Builds the meeting and returns its folder and the id the caller
        // names.
        std::function<std::pair<fs::path, std::string>(Library&)> make;
        std::string message;
    };
    // Every case starts from a valid stored meeting and spoils one thing, so the message can be
    // traced to that thing alone.
    const std::vector<Case> cases = {
        {"a manifest that is a link to a regular file",
         [](Library& t) {
             auto [folder, meeting] = t.addMeeting();
             fs::rename(folder / "manifest.json", folder / "real.json");
             // The target is relative, so it resolves inside the meeting's folder and the JSON can
             // still be read through the link. What is refused is the link itself.
             fs::create_symlink("real.json", folder / "manifest.json");
             return std::pair{folder, meeting.id()};
         },
         "The meeting manifest must be a regular file."},
        {"a manifest that is a folder",
         [](Library& t) {
             auto [folder, meeting] = t.addMeeting();
             fs::rename(folder / "manifest.json", folder / "real.json");
             fs::create_directory(folder / "manifest.json");
             return std::pair{folder, meeting.id()};
         },
         "The meeting manifest must be a regular file."},
        {"a meeting still recording",
         [](Library& t) {
             auto [folder, meeting] = t.addMeeting(SessionState::recording);
             return std::pair{folder, meeting.id()};
         },
         "Finish recording before changing its calendar event."},
        {"a paused meeting",
         [](Library& t) {
             auto [folder, meeting] = t.addMeeting(SessionState::paused);
             return std::pair{folder, meeting.id()};
         },
         "Finish recording before changing its calendar event."},
        {"another meeting's id",
         [](Library& t) {
             auto [folder, meeting] = t.addMeeting();
             // The manifest is in order here but the id is not the meeting's. The message is the
             // same as for a meeting that is still being recorded.
             return std::pair{folder, Uuid::random().text()};
         },
         "Finish recording before changing its calendar event."},
        {"a manifest that is not an object",
         [](Library& t) {
             auto [folder, meeting] = t.addMeeting();
             writeFile(folder / "manifest.json", "[1, 2]");
             return std::pair{folder, meeting.id()};
         },
         "Expected an object but found an array instead."},
        {"a folder outside the library",
         [](Library& t) {
             auto [folder, meeting] = t.addMeeting();
             const fs::path elsewhere = t.temporary.path() / "Elsewhere";
             // The whole folder moves out of the library with its manifest intact, so only its
             // place can be the reason for the refusal.
             fs::rename(folder, elsewhere);
             return std::pair{elsewhere, meeting.id()};
         },
         "Choose a meeting inside the archive and outside Trash before renaming."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Library t;
        auto [folder, id] = c.make(t);
        // Taken after the case has spoiled the library, so its own changes count as the starting
        // state. It covers the whole temporary folder, so a leftover file beside the manifest or
        // outside the library would show too.
        const auto before = test::folderContents(t.temporary.path());

        // The false after the event marks a change made by hand. The rules that hold back
        // automatic links therefore play no part in these refusals.
        EXPECT_EQ(refusal([&] { t.archive.setCalendarEvent(folder, id, planning(), false, std::nullopt, false); }),
                  c.message);
        EXPECT_EQ(test::folderContents(t.temporary.path()), before) << "nothing written";
    }
}

// The true after the event marks an automatic link. The title seen by the caller matches the
// stored one, yet the title stays because event titles are switched off in the last argument.
TEST(ArchiveCalendarLink, AnAutomaticLinkStoresTheEventWithoutMarkingItReviewed) {
    Library t;
    auto [folder, meeting] = t.addMeeting();
    const Meeting linked = t.archive.setCalendarEvent(folder, meeting.id(), planning(), true, "Weekly sync", false);

    EXPECT_EQ(linked.calendarEvent, planning());
    EXPECT_EQ(linked.calendarLinkReviewed, std::nullopt);
    EXPECT_EQ(linked.title(), "Weekly sync");
    EXPECT_EQ(Archive::read(folder), linked);
    const auto object = json::parse(readFile(folder / "manifest.json"));
    // The key is missing altogether, not stored as false, so an automatic link cannot be mistaken
    // for a decision by the user.
    EXPECT_FALSE(object.contains("calendarLinkReviewed"));
    EXPECT_EQ(object["calendarEvent"]["start"], "2027-01-15T08:00:00Z");
    // Pretty-printed with sorted keys, as every stored document is.
    EXPECT_EQ(readFile(folder / "manifest.json"), json::pretty(object));
}

// Holding back is not an error here: the call returns the stored meeting and leaves the manifest
// alone, byte for byte.
TEST(ArchiveCalendarLink, AnAutomaticLinkNeverReplacesAReviewedOrExistingLink) {
    struct Case {
        const char* name;
        std::function<void(Meeting&)> prepare;
    };
    const std::vector<Case> cases = {
        {"the user reviewed the link", [](Meeting& m) { m.calendarLinkReviewed = true; }},
        {"an event is already linked", [](Meeting& m) { m.calendarEvent = planning("Earlier"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Library t;
        auto [folder, meeting] = t.addMeeting();
        c.prepare(meeting);
        Archive::save(meeting, folder);
        const std::string before = readFile(folder / "manifest.json");

        const Meeting result =
            t.archive.setCalendarEvent(folder, meeting.id(), planning("Other"), true, "Weekly sync", true);
        EXPECT_EQ(result, Archive::read(folder));
        EXPECT_EQ(readFile(folder / "manifest.json"), before);
    }
}

TEST(ArchiveCalendarLink, ClearingByHandRemovesTheEventAndKeepsUnknownKeys) {
    Library t;
    auto [folder, meeting] = t.addMeeting();
    // Linked automatically, so the reviewed mark is still unset and its appearance below is due to
    // the clearing.
    t.archive.setCalendarEvent(folder, meeting.id(), planning(), true, std::nullopt, false);
    auto object = json::parse(readFile(folder / "manifest.json"));
    // Whole and fractional numbers, text, nesting and a non-ASCII letter, so a rewrite that drops
    // or changes any of these kinds of value is caught by the compact comparison below.
    object["addedByALaterVersion"] = {{"nested", {1, 2.5, "three"}}, {"text", "caf\u00e9"}};
    writeFile(folder / "manifest.json", json::pretty(object));

    // No event and a change by hand: the link is removed and marked as reviewed, which keeps
    // automatic linking away from it later.
    const Meeting cleared = t.archive.setCalendarEvent(folder, meeting.id(), std::nullopt, false, std::nullopt, false);
    EXPECT_EQ(cleared.calendarEvent, std::nullopt);
    EXPECT_EQ(cleared.calendarLinkReviewed, true);
    const auto stored = json::parse(readFile(folder / "manifest.json"));
    EXPECT_FALSE(stored.contains("calendarEvent"));
    EXPECT_EQ(stored["calendarLinkReviewed"], true);
    EXPECT_EQ(json::compact(stored["addedByALaterVersion"]), json::compact(object["addedByALaterVersion"]));
    EXPECT_EQ(Archive::read(folder), cleared);
}

TEST(ArchiveCalendarLink, TheEventTitleReplacesTheMeetingTitleOnlyWhenEveryRuleAllows) {
    // Columns: the event's title, whether the user edited the meeting's
    // title, the title the caller saw, whether event titles are used, the
    // title stored afterwards.
    struct Case {
        const char* name;
        std::string eventTitle;
        bool editedByUser;
        std::optional<std::string> expectedTitle;
        bool useEventTitle;
        std::string stored;
    };
    // The first case meets every condition, and each of the others breaks one of them. The spaces
    // around "Planning" are trimmed before it is stored, and a title of only a space and a tab
    // counts as empty. The title seen, "Weekly", differs from the stored "Weekly sync", which
    // means that someone renamed the meeting in between. Having seen no title at all also keeps
    // the stored one.
    const std::vector<Case> cases = {
        {"every rule holds", "  Planning  ", false, "Weekly sync", true, "Planning"},
        {"event titles off", "Planning", false, "Weekly sync", false, "Weekly sync"},
        {"an empty event title", " \t ", false, "Weekly sync", true, "Weekly sync"},
        {"a title with a line break", "Plan\nning", false, "Weekly sync", true, "Weekly sync"},
        {"the user edited the title", "Planning", true, "Weekly sync", true, "Weekly sync"},
        {"the title changed since it was seen", "Planning", false, "Weekly", true, "Weekly sync"},
        {"no title seen", "Planning", false, std::nullopt, true, "Weekly sync"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Library t;
        auto [folder, meeting] = t.addMeeting();
        // The mark has to be saved first, because the call below is given only the id and takes
        // the meeting's state from the manifest.
        if (c.editedByUser) {
            meeting.titleEditedByUser = true;
            Archive::save(meeting, folder);
        }
        const Meeting linked = t.archive.setCalendarEvent(folder, meeting.id(), planning(c.eventTitle), true,
                                                          c.expectedTitle, c.useEventTitle);
        EXPECT_EQ(linked.title(), c.stored);
        EXPECT_EQ(Archive::read(folder).title(), c.stored);
        // The event keeps its own title exactly as given, spaces and line break included. Only the
        // meeting's title is subject to the rules.
        EXPECT_EQ(Archive::read(folder).calendarEvent, planning(c.eventTitle)) << "the event is linked all the same";
    }
}

TEST(ArchiveCalendarLink, AWriterBetweenReadingAndComparingWins) {
    Library t;
    auto [folder, meeting] = t.addMeeting();
    Meeting renamed = meeting.withTitle("Renamed elsewhere");
    const fs::path other = t.temporary.path() / "other.json";
    // The rival manifest is made with the same save and then moved aside, so what the other
    // process copies in is a complete, valid document for the same meeting.
    Archive::save(renamed, t.temporary.path());
    fs::rename(t.temporary.path() / "manifest.json", other);
    const std::string theirs = readFile(other);

    // Another process rewrites the manifest once the link is ready to be
    // written.
    const auto rewrite = [&] {
        // Copied by a child process, so that the write comes from outside this one. The ASSERT
        // below returns from the lambda alone, which is allowed because the lambda returns
        // nothing.
        ChildProcess::Options copy;
        copy.executable = "/bin/cp";
        copy.arguments = {other.string(), (folder / "manifest.json").string()};
        const auto result = ChildProcess::run(copy);
        ASSERT_TRUE(result.status.succeeded());
    };
    // The last argument runs after the manifest was read and before it is replaced. The change
    // based on the older text is then refused, and the other writer's bytes stay as they are.
    EXPECT_EQ(refusal([&] {
                  t.archive.setCalendarEvent(folder, meeting.id(), planning(), false, std::nullopt, false, rewrite);
              }),
              "The meeting changed. Reload it and try again.");
    EXPECT_EQ(readFile(folder / "manifest.json"), theirs);
}

// The same hook throws this time. The exception reaches the caller with its own type, not as a
// refusal message, and since it comes before the write the manifest keeps its bytes.
TEST(ArchiveCalendarLink, ACancelledLinkWritesNothing) {
    Library t;
    auto [folder, meeting] = t.addMeeting();
    const std::string before = readFile(folder / "manifest.json");
    EXPECT_THROW(t.archive.setCalendarEvent(folder, meeting.id(), planning(), false, std::nullopt, false,
                                            [] { throw CancellationError(); }),
                 CancellationError);
    EXPECT_EQ(readFile(folder / "manifest.json"), before);
}

} // namespace
} // namespace mirvak
