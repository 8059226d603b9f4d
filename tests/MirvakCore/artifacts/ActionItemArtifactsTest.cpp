/*
 * Exercises the action items file of a meeting on a real temporary folder: loading, saving,
 * refreshing from transcripts and applying single edits. The fixture makes a finalized meeting and
 * can save transcript revisions into its folder, which a refresh then scans for items. Refresh and
 * apply both read the existing file before writing, so the tests check that a refused file stays
 * as it was, that user edits survive a new scan and that parallel writers lose nothing. Dates are
 * passed in, which keeps the stored times predictable.
 */
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/support/FileContents.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

const std::string lookupFailure = "This action item was removed or changed. Reload the meeting and try again.";

// GoogleTest builds a new fixture for each test, so every test starts with its own empty meeting
// folder.
class ActionItemArtifactsTest : public ::testing::Test {
protected:
    ActionItemArtifactsTest() : meeting_("Planning", 0, {Source{"microphone", "Mic", "microphone"}}) {
        // Lisbon is on UTC in March before the clocks change, so this is 15:00 UTC, the same
        // moment as the 1'741'791'600 used below.
        meeting_.startedAt = ZonedCalendar::gregorian("Europe/Lisbon").date(2025, 3, 12, 15).value();
        meeting_.timezone = "Europe/Lisbon";
        meeting_.state = SessionState::finalized;
        fs::create_directories(folder());
    }

    fs::path folder() const { return temporary_.path() / "meeting"; }
    fs::path file() const { return folder() / "action-items.json"; }
    const Meeting& meeting() const { return meeting_; }

    // Passages get ids u0, u1 and so on, and start 10 s apart. Giving a parent turns the document
    // into a user correction of that revision, with a creation time one second later than the
    // constructor set. The revision is saved to disk before it is returned.
    TranscriptDocument saveRevision(const std::string& id, const std::vector<std::string>& texts,
                                    std::optional<std::string> parent = std::nullopt) const {
        std::vector<TranscriptUtterance> utterances;
        for (std::size_t index = 0; index < texts.size(); ++index) {
            TranscriptUtterance utterance;
            utterance.id = "u" + std::to_string(index);
            utterance.start = 10.0 * static_cast<double>(index);
            utterance.end = utterance.start + 4;
            utterance.text = texts[index];
            utterances.push_back(utterance);
        }
        TranscriptDocument document(id, meeting_.id(), "microphone", "model", "en", utterances);
        if (parent) {
            document.parentVersionID = parent;
            document.revisionOrigin = TranscriptDocument::RevisionOrigin::userCorrection;
            document.createdAt = Date{document.createdAt.secondsSince1970 + 1};
        }
        TranscriptArtifacts::save(document, folder());
        return document;
    }

    // Returns an empty string when the body does not throw, so a comparison with an expected
    // message fails in that case too. Exceptions of other types pass through and fail the test.
    static std::string messageOf(const std::function<void()>& body) {
        try {
            body();
        } catch (const CatalogError& error) {
            return error.message();
        }
        return "";
    }

private:
    test::TemporaryFolder temporary_;
    Meeting meeting_;
};

TEST_F(ActionItemArtifactsTest, MissingFileLoadsAsNone) {
    EXPECT_FALSE(ActionItemArtifacts::load(folder(), meeting().id()).has_value());
}

TEST_F(ActionItemArtifactsTest, EntriesThatAreNoRegularFileAreRefusedWithoutHanging) {
    // name | how the entry is made | message
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "The action items file is not a regular file."},
        {"FIFO", [](const fs::path& p) { test::makeNamedPipe(p); }, "The action items file is not a regular file."},
        {"symbolic link to a valid file",
         [](const fs::path& p) {
             // The target sits in the meeting folder itself, so it is the link that gets refused,
             // wherever it points.
             test::writeFile(p.parent_path() / "elsewhere.json", "{}");
             fs::create_symlink(p.parent_path() / "elsewhere.json", p);
         },
         "The action items file must remain inside its meeting folder."},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Clears the entry left by the previous case. For a symbolic link this removes the link
        // and not its target.
        fs::remove_all(file());
        item.make(file());
        // Reading, refreshing and editing each have to refuse the entry, since all three start
        // from the existing file.
        for (const auto& operation : std::vector<std::function<void()>>{
                 [&] { ActionItemArtifacts::load(folder(), meeting().id()); },
                 [&] { ActionItemArtifacts::refresh(folder(), meeting(), false, Date{1}); },
                 [&] { ActionItemArtifacts::apply(ActionItemChange::add("New", std::nullopt, std::nullopt), folder(),
                                                  meeting().id(), Date{1}); },
             }) {
            std::string message;
            // Opening a FIFO for reading normally blocks until a writer appears, so the operation
            // runs under a helper that reports whether it returned without waiting on the pipe.
            EXPECT_TRUE(test::returnsWithoutWaitingOnPipe(file(), [&] { message = messageOf(operation); }));
            EXPECT_EQ(message, item.expected);
        }
        // The status is taken without following links. Otherwise the link to a regular file would
        // look like one itself, and the check could not tell whether an operation had replaced the
        // entry.
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(file())));
    }
}

TEST_F(ActionItemArtifactsTest, AnotherMeetingsFileIsRefused) {
    // Saving does not object to the foreign id, so the file is well formed and the refusal comes
    // from the id comparison on loading.
    ActionItemArtifacts::save(ActionItemsDocument("other", 1, std::nullopt, {}, {}), folder());
    EXPECT_EQ(messageOf([&] { ActionItemArtifacts::load(folder(), meeting().id()); }),
              "The action items file is invalid or belongs to another meeting.");
}

TEST_F(ActionItemArtifactsTest, NewerSchemaStaysByteForByte) {
    const std::string bytes = "{\"schemaVersion\":2,\"meetingID\":\"" + meeting().id() +
                              "\",\"extractorVersion\":1,\"transcriptIDs\":[],\"items\":[],\"future\":true}";
    test::writeFile(file(), bytes);
    // Gives refresh a transcript with an item to extract, so that leaving the file alone is not
    // just a result of having nothing to do.
    saveRevision("rev-1", {"I will send the report tomorrow."});
    const std::string newer = "The action items were saved by a newer version of Mirvak.";
    EXPECT_EQ(messageOf([&] { ActionItemArtifacts::load(folder(), meeting().id()); }), newer);
    EXPECT_EQ(messageOf([&] { ActionItemArtifacts::refresh(folder(), meeting(), false, Date{1}); }), newer);
    // Both refresh modes have to refuse; forcing a scan is no reason to overwrite data with
    // unknown fields such as "future".
    EXPECT_EQ(messageOf([&] { ActionItemArtifacts::refresh(folder(), meeting(), true, Date{1}); }), newer);
    EXPECT_EQ(messageOf([&] {
                  ActionItemArtifacts::apply(ActionItemChange::add("x y z", std::nullopt, std::nullopt), folder(),
                                             meeting().id(), Date{1});
              }),
              newer);
    EXPECT_EQ(test::readFile(file()), bytes);
}

TEST_F(ActionItemArtifactsTest, HasTranscripts) {
    EXPECT_FALSE(ActionItemArtifacts::hasTranscripts(folder()));
    fs::create_directories(folder() / "transcripts");
    // A stray file in the transcripts folder does not count as a transcript. Below, a folder that
    // does not exist gives false and no exception.
    test::writeFile(folder() / "transcripts" / ".DS_Store", "");
    EXPECT_FALSE(ActionItemArtifacts::hasTranscripts(folder()));
    saveRevision("rev-1", {"Hello there."});
    EXPECT_TRUE(ActionItemArtifacts::hasTranscripts(folder()));
    EXPECT_FALSE(ActionItemArtifacts::hasTranscripts(folder() / "missing"));
}

TEST_F(ActionItemArtifactsTest, RefreshWithoutTranscriptsWritesAnEmptyDocument) {
    // Even in stale-only mode a missing file is written, with the given date as its extraction
    // time.
    const ActionItemsDocument document = ActionItemArtifacts::refresh(folder(), meeting(), true, Date{1'741'791'600});
    EXPECT_TRUE(document.items.empty());
    EXPECT_TRUE(document.transcriptIDs.empty());
    EXPECT_EQ(ActionItemArtifacts::load(folder(), meeting().id()), document);
    const std::string text = test::readFile(file());
    EXPECT_NE(text.find("\"extractedAt\" : \"2025-03-12T15:00:00Z\""), std::string::npos) << text;
}

TEST_F(ActionItemArtifactsTest, StaleOnlyRefreshLeavesACurrentFileAlone) {
    saveRevision("rev-1", {"I will send the report tomorrow."});
    const ActionItemsDocument first = ActionItemArtifacts::refresh(folder(), meeting(), true, Date{1'741'791'600});
    ASSERT_EQ(first.items.size(), 1u);
    // A rewrite in place would change the modification time, and a replacement by renaming would
    // normally change the inode, so both are compared. Comparing the bytes alone would miss a
    // rewrite with equal content.
    struct stat before {};
    ASSERT_EQ(::stat(file().c_str(), &before), 0);
    const std::string bytes = test::readFile(file());

    // The date is later than in the first call, so a rescan would show up as a different
    // extraction time.
    EXPECT_EQ(ActionItemArtifacts::refresh(folder(), meeting(), true, Date{1'741'800'000}), first);
    struct stat after {};
    ASSERT_EQ(::stat(file().c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(test::readFile(file()), bytes);

    saveRevision("rev-2", {"I will send the report tomorrow.", "Can you book the room for Friday?"}, "rev-1");
    const ActionItemsDocument second = ActionItemArtifacts::refresh(folder(), meeting(), true, Date{1'741'800'000});
    // The correction replaces its parent as the scanned revision, so the list holds "rev-2" alone.
    // That difference from the stored list is what makes the file stale.
    EXPECT_EQ(second.transcriptIDs, std::vector<std::string>{"rev-2"});
    EXPECT_EQ(second.items.size(), 2u);
}

TEST_F(ActionItemArtifactsTest, UserEditSurvivesARescanAfterACorrection) {
    saveRevision("rev-1", {"I will send the budget report tomorrow.", "Can you book the room for next Friday?"});
    // With false the scan runs whether or not the file is stale.
    const ActionItemsDocument scanned = ActionItemArtifacts::refresh(folder(), meeting(), false, Date{1'741'791'600});
    ASSERT_EQ(scanned.items.size(), 2u);
    const std::string id = scanned.items[0].id;
    ActionItemArtifacts::apply(ActionItemChange::editText(id, "Send the budget report to Ana"), folder(),
                               meeting().id(), Date{1'741'791'700});
    ActionItemArtifacts::apply(ActionItemChange::setDone(scanned.items[1].id, true), folder(), meeting().id(),
                               Date{1'741'791'700});

    // The correction changes one word of the first passage.
    saveRevision("rev-2", {"I will send the budget reports tomorrow.", "Can you book the room for next Friday?"},
                 "rev-1");
    const ActionItemsDocument rescanned = ActionItemArtifacts::refresh(folder(), meeting(), false, Date{1'741'800'000});
    ASSERT_EQ(rescanned.items.size(), 2u);
    // The match key changes from "report" to "reports", so an exact key comparison would lose the
    // item. It has to be recognised by similarity to keep its id and the user's wording.
    EXPECT_EQ(rescanned.items[0].id, id);
    EXPECT_EQ(rescanned.items[0].text, "Send the budget report to Ana");
    // The key follows the new transcript, in lower case and without the full stop, while the
    // visible text stays as edited. The next scan therefore compares against the current passage.
    EXPECT_EQ(rescanned.items[0].matchKey, "i will send the budget reports tomorrow");
    EXPECT_TRUE(rescanned.items[1].isDone);
    EXPECT_EQ(rescanned.transcriptIDs, std::vector<std::string>{"rev-2"});
}

TEST_F(ActionItemArtifactsTest, ApplyOnAMeetingWithoutAFile) {
    EXPECT_EQ(messageOf([&] {
                  ActionItemArtifacts::apply(ActionItemChange::setDone("x-1", true), folder(), meeting().id(), Date{1});
              }),
              lookupFailure);
    // A failed edit must not leave an empty file behind, because a later load would then find a
    // document where there was none.
    EXPECT_FALSE(fs::exists(file()));
    const ActionItemsDocument document = ActionItemArtifacts::apply(
        ActionItemChange::add("Call the vendor", std::nullopt, std::nullopt), folder(), meeting().id(), Date{1});
    EXPECT_EQ(document.items.size(), 1u);
    EXPECT_EQ(document.extractorVersion, 1);
    // An edit-made document stays alone while there are no transcripts.
    EXPECT_EQ(ActionItemArtifacts::refresh(folder(), meeting(), true, Date{2}), document);
}

TEST_F(ActionItemArtifactsTest, InvalidSaveKeepsThePreviousFile) {
    ActionItemArtifacts::apply(ActionItemChange::add("Keep me", std::nullopt, std::nullopt), folder(), meeting().id(),
                               Date{1});
    const std::string bytes = test::readFile(file());
    EXPECT_EQ(messageOf([&] {
                  // The text is far below the length in the message, so the refusal comes from the
                  // other values. It has to happen before the file is touched, as the comparison
                  // of bytes shows.
                  ActionItemArtifacts::apply(ActionItemChange::add("Too far", 400'000'000.0, "microphone"), folder(),
                                             meeting().id(), Date{1});
              }),
              "Invalid action item. Items can have up to 1000 characters.");
    EXPECT_EQ(test::readFile(file()), bytes);
}

// Two processes adding 200 items each to one meeting: the lock around
// load and save keeps every item.
TEST_F(ActionItemArtifactsTest, TwoProcessesAddingConcurrentlyLoseNothing) {
    constexpr int perProcess = 200;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::vector<pid_t> children;
    for (int process = 0; process < 2; ++process) {
        // Each child gets a copy of the fixture and so works on the same folder and meeting id as
        // its sibling.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[1]);
            // Nothing is written to the pipe; the read returns at end of file, once every write
            // end is closed. Each child therefore closes its own copy first, or it would wait on
            // itself.
            char go = 0;
            // Both children start once the parent closes the pipe.
            [[maybe_unused]] const auto got = ::read(ready[0], &go, 1);
            int status = 0;
            // An exception must not unwind into the test runner's copy in the child, so it becomes
            // an exit status. Leaving through _exit also skips the fixture's destructors, which
            // belong to the parent.
            try {
                for (int index = 0; index < perProcess; ++index) {
                    // Every call loads, changes and saves the whole document. Without the lock,
                    // both processes could load the same list and the later save would drop the
                    // other's item.
                    ActionItemArtifacts::apply(
                        ActionItemChange::add("Item " + std::to_string(process) + "-" + std::to_string(index),
                                              std::nullopt, std::nullopt),
                        folder(), meeting().id(), Date{1});
                }
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
        children.push_back(child);
    }
    ::close(ready[0]);
    ::close(ready[1]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that crashed or had any add fail is reported here, which separates a failed call
        // from an item lost without an error.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto document = ActionItemArtifacts::load(folder(), meeting().id());
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->items.size(), 2u * perProcess);
}

} // namespace
} // namespace mirvak
