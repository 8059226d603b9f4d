/*
 * Runs ChatArtifacts::append against real files in a temporary meeting folder and checks what it
 * writes, what it takes for already stored and what it refuses. Tests build messages with
 * message(), append them, and compare the returned list with what load() reads back or with the
 * raw bytes of the sidecar. record() builds a stored line apart from append, so a test can also
 * plant a file and append to it. Two tests leave the process: one forks a child, the other starts
 * two helper programs that append to one folder at once.
 */
#include "MirvakCore/detection/ChatArtifacts.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

const std::string meetingA = "6F9619FF-8B86-4011-B42D-00C04FC964FF";
const std::string meetingB = "11111111-1111-4111-8111-111111111111";

// The defaults decide what counts as a repeat: the same text and key give the same id whatever the
// offset, while another key gives another id. The result of make is dereferenced unchecked, so
// callers must pass input that make accepts.
ChatMessage message(const std::string& text, double offset, const std::string& key = "row",
                    bool backfilled = false, const std::string& meeting = meetingA) {
    return *ChatMessage::make(meeting, offset, "Ann", text, key, MeetingProvider::meet, ChatMessageSource::extension,
                              backfilled);
}

// The newline belongs to the record: the tests on size limits count it, and a line without it is a
// partial tail. The slash style has to match the writer's, or the byte comparisons fail for texts
// with a slash.
std::string record(const ChatMessage& stored) {
    return json::compact(stored.toJSON(), json::SlashStyle::unescaped) + "\n";
}

std::vector<std::string> texts(const std::vector<ChatMessage>& messages) {
    std::vector<std::string> result;
    for (const ChatMessage& each : messages) {
        result.push_back(each.text);
    }
    return result;
}

class ChatArtifactsAppendTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(meeting); }
    fs::path sidecar() const { return meeting / ChatArtifacts::filename; }
    // Turns a refusal into text that can be compared. "appended" stands for no exception, so a
    // test that expects a refusal shows a readable value when the append goes through. An
    // exception that is not an Error escapes and fails the test.
    std::string refusal(const std::vector<ChatMessage>& messages) const {
        try {
            ChatArtifacts::append(messages, meeting);
        } catch (const Error& error) {
            return error.description();
        }
        return "appended";
    }

    // Must stay declared before meeting, whose initialiser uses its path: members are initialised
    // in the order of declaration.
    test::TemporaryFolder temporary;
    fs::path meeting = temporary.path() / "Library" / "2024" / "meeting";
};

TEST_F(ChatArtifactsAppendTest, AnEmptyInputOpensNothing) {
    EXPECT_TRUE(ChatArtifacts::append({}, meeting).empty());
    // An append that created the file before looking at its input would also return an empty list,
    // so the folder is checked as well.
    EXPECT_FALSE(fs::exists(sidecar()));
}

TEST_F(ChatArtifactsAppendTest, TheFirstMessageCreatesAPrivateFileAndARepeatChangesNothing) {
    const ChatMessage hello = message("hello/there", 1.5);
    EXPECT_EQ(ChatArtifacts::append({hello}, meeting), std::vector<ChatMessage>{hello});
    const std::string written = test::readFile(sidecar());
    EXPECT_EQ(written, record(hello));
    EXPECT_NE(written.find("hello/there"), std::string::npos) << "slashes are written as they stand";
    struct stat status {};
    ASSERT_EQ(::stat(sidecar().c_str(), &status), 0);
    // The mask drops the file type bits of st_mode. 0600 lets the owner read and write and gives
    // group and others nothing.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    EXPECT_TRUE(ChatArtifacts::append({hello}, meeting).empty());
    // The bytes are compared too, because a second copy of the line would not show in the returned
    // list.
    EXPECT_EQ(test::readFile(sidecar()), written);
    EXPECT_EQ(ChatArtifacts::load(meeting), std::vector<ChatMessage>{hello});
}

// Pins the rule from both sides. A message with the stored id is a repeat even 70 s away. Under
// another key the folded text must match and the offsets lie at most 5 s apart, before or after,
// with 5 s itself included; a backfilled message matches even a minute away.
TEST_F(ChatArtifactsAppendTest, WhatCountsAsAlreadyStored) {
    // name, the new message, whether it is written next to the stored
    // "Hello there" by Ann at 10 s (observer key "row")
    const struct {
        const char* name;
        ChatMessage candidate;
        bool written;
    } cases[] = {
        {"the same id", message("Hello there", 80), false},
        {"another observer, case and spacing aside, 5 s away", message("  hello\tTHERE ", 15, "other"), false},
        {"another observer 5 s before", message("hello there", 5, "other"), false},
        {"another observer 5.001 s away", message("hello there", 15.001, "other"), true},
        {"backfilled from another observer a minute away", message("hello there", 70, "other", true), false},
        {"seen live from another observer a minute away", message("hello there", 70, "other"), true},
        {"another text at the same offset", message("hello here", 10, "other"), true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Each case needs an empty folder, or a message accepted by an earlier case could match a
        // later candidate.
        fs::remove_all(meeting);
        fs::create_directories(meeting);
        ASSERT_EQ(ChatArtifacts::append({message("Hello there", 10)}, meeting).size(), 1u);
        const auto accepted = ChatArtifacts::append({row.candidate}, meeting);
        // accepted counts the candidate alone, so 1 or 0, while load also sees the line stored
        // first, so 2 or 1.
        EXPECT_EQ(accepted.size(), row.written ? 1u : 0u);
        EXPECT_EQ(ChatArtifacts::load(meeting).size(), row.written ? 2u : 1u);
    }
}

// Stored lines are compared with a few new ones as they are folded and
// looked up by key for a large batch: both find the same duplicates.
TEST_F(ChatArtifactsAppendTest, SmallAndLargeBatchesFindTheSameStoredLines) {
    for (const std::size_t others : {std::size_t{1}, std::size_t{12}}) {
        SCOPED_TRACE(others);
        fs::remove_all(meeting);
        fs::create_directories(meeting);
        ASSERT_EQ(ChatArtifacts::append({message("Hello there", 10), message("Hello", 40)}, meeting).size(), 2u);
        // The first candidate repeats "Hello there" 3 s after it and is dropped. The second folds
        // to the stored "Hello", but 90 - 40 = 50 s is too far apart, so it is written. With the
        // lines added below, the batches hold 3 and 14 messages.
        std::vector<ChatMessage> batch{message("  hello\tTHERE ", 13, "other"), message("hello", 90, "other")};
        for (std::size_t index = 0; index < others; ++index) {
            batch.push_back(message("line " + std::to_string(index), 20, "other"));
        }
        const auto accepted = ChatArtifacts::append(batch, meeting);
        // One of others + 2 candidates is dropped. The rest keep their order, which puts "hello"
        // in front.
        ASSERT_EQ(accepted.size(), others + 1);
        EXPECT_EQ(accepted.front().text, "hello");
    }
}

TEST_F(ChatArtifactsAppendTest, CaseAndSpacingBeyondAsciiAreFoldedToo) {
    ASSERT_EQ(ChatArtifacts::append({message("École Été", 10)}, meeting).size(), 1u);
    // U+3000 is a space outside ASCII, and the accented letters differ in case from the stored
    // ones. 2 s apart under another key, this is still a repeat.
    EXPECT_TRUE(ChatArtifacts::append({message("école\u3000ÉTÉ", 12, "other")}, meeting).empty());
    // Folding keeps accents, so the same words without them are another text.
    EXPECT_EQ(ChatArtifacts::append({message("ecole ete", 12, "other")}, meeting).size(), 1u);
}

TEST_F(ChatArtifactsAppendTest, OneCallKeepsEqualTextsOfDifferentRowsButEachIdOnce) {
    // The first two would be a repeat if one were already stored: same text, same second, another
    // key. Within one call texts are not compared with each other, so both rows are kept; the
    // third has the id of the first and is dropped.
    const auto accepted = ChatArtifacts::append(
        {message("same", 1, "first row"), message("same", 1, "second row"), message("same", 1, "first row")}, meeting);
    ASSERT_EQ(accepted.size(), 2u);
    EXPECT_NE(accepted[0].id, accepted[1].id);
    EXPECT_EQ(ChatArtifacts::load(meeting), accepted);
}

TEST_F(ChatArtifactsAppendTest, MessagesOfAnotherMeetingAreRefusedAndTheFileStaysAsItWas) {
    ASSERT_EQ(ChatArtifacts::append({message("first", 1)}, meeting).size(), 1u);
    const std::string before = test::readFile(sidecar());
    // The first message of this batch would be acceptable alone. It must not be written before the
    // second is refused, which the byte comparison below shows.
    EXPECT_EQ(refusal({message("second", 2), message("third", 3, "row", false, meetingB)}),
              "Chat messages belong to another meeting");
    // This batch agrees with itself, so the refusal has to come from comparing it with the stored
    // line.
    EXPECT_EQ(refusal({message("second", 2, "row", false, meetingB)}), "Chat messages belong to another meeting");
    EXPECT_EQ(test::readFile(sidecar()), before);
}

TEST_F(ChatArtifactsAppendTest, APartialTailIsCutOnlyByAnAppendThatWrites) {
    const ChatMessage first = message("first", 1);
    const std::string tail(100, 'x');
    test::writeFile(sidecar(), record(first) + tail);

    // A repeat writes nothing, so even the torn tail stays in place.
    EXPECT_TRUE(ChatArtifacts::append({first}, meeting).empty());
    EXPECT_EQ(test::readFile(sidecar()), record(first) + tail);

    const ChatMessage second = message("second", 2);
    EXPECT_EQ(ChatArtifacts::append({second}, meeting).size(), 1u);
    // The new record starts where the tail began. Written after the tail, it would have become
    // part of one damaged line.
    EXPECT_EQ(test::readFile(sidecar()), record(first) + record(second));

    // One byte over 32,768. The file holds first alone again, so second is new and the append
    // would have to cut the tail, but a tail this long is refused instead.
    test::writeFile(sidecar(), record(first) + std::string(32'769, 'x'));
    EXPECT_EQ(refusal({second}), "Oversized partial chat record");
}

// Lines in the writer's own form and lines in another (escaped, members
// reordered) are both stored lines: an append finds their ids and their
// texts, and cuts a torn tail after them.
TEST_F(ChatArtifactsAppendTest, StoredLinesInAnyFormCountAsStored) {
    const ChatMessage written = message("Hello there", 10);
    const ChatMessage escaped = message("Good morning", 20, "second row");
    // The same message as escaped, with its members in another order and one letter written as an
    // escape. The assertion below makes sure that it parses to the same JSON; otherwise the test
    // would be about another message.
    const std::string other = R"({"text":"Good m\u006Frning","source":"extension","schemaVersion":1,)"
                              R"("provider":"meet","offset":20,"meetingID":")" +
                              meetingA + R"(","id":")" + escaped.id + R"(","backfilled":false,"author":"Ann"})";
    ASSERT_EQ(json::parse(other), escaped.toJSON()) << other;
    const std::string stored = record(written) + other + "\n";
    test::writeFile(sidecar(), stored + R"({"author":"Ann","backfilled":fal)");

    const ChatMessage fresh = message("Something new", 30);
    // Three of the four are repeats: "Hello there" by its id, 70 s away; "good  MORNING" by its
    // folded text, 2 s from the reordered line; "Good morning" by its id, again 70 s away. The
    // fresh one replaces the torn tail.
    const auto accepted =
        ChatArtifacts::append({message("Hello there", 80), message("good  MORNING", 22, "other"),
                               message("Good morning", 90, "second row"), fresh},
                              meeting);
    EXPECT_EQ(accepted, std::vector<ChatMessage>{fresh});
    EXPECT_EQ(test::readFile(sidecar()), stored + record(fresh));
}

TEST_F(ChatArtifactsAppendTest, TheRecordCountLimitRefusesNewMessagesButNotRepeats) {
    std::string content;
    ChatMessage last;
    for (int n = 0; n < ChatArtifacts::maximumMessages; ++n) {
        // A text and key of its own for each record keeps them all distinct. last is declared
        // outside the loop so that the final one can be sent again below.
        last = message("message " + std::to_string(n), n, "key " + std::to_string(n));
        content += record(last);
    }
    test::writeFile(sidecar(), content);
    EXPECT_EQ(refusal({message("one more", 1, "new")}), "Chat message size limit reached");
    // A repeat needs no room, so a full file still answers it with an empty list instead of a
    // refusal.
    EXPECT_TRUE(ChatArtifacts::append({last}, meeting).empty());
    EXPECT_EQ(fs::file_size(sidecar()), content.size());
}

TEST_F(ChatArtifactsAppendTest, TheByteLimitCountsCompleteRecordsAndTheNewOnes) {
    // Texts of 2,000 four-byte characters make records of about 8 KB;
    // small ones then bring the file to less than 3,000 bytes below 16 MiB.
    std::string wide;
    // 1,990 characters of four bytes make 7,960 bytes and leave space for the number put in front
    // of each text.
    for (int n = 0; n < 1'990; ++n) {
        wide += "\U0001F600";
    }
    std::string content;
    int n = 0;
    // content is captured by reference, so each call measures the file as built so far.
    const auto room = [&] { return ChatArtifacts::maximumBytes - static_cast<std::int64_t>(content.size()); };
    // The margin is larger than one wide record, so this loop cannot pass the limit. The next loop
    // goes on with the same n, which keeps texts and keys distinct.
    for (; room() > 9'000; ++n) {
        content += record(message(std::to_string(n) + wide, n, "key " + std::to_string(n)));
    }
    for (; room() >= 3'000; ++n) {
        content += record(message(std::to_string(n), n, "key " + std::to_string(n)));
    }
    test::writeFile(sidecar(), content);

    // Cutting at a multiple of four ends on a whole character. The 3,200 bytes of text alone
    // exceed the room of less than 3,000; the assertion guards this, since a record that fits
    // would prove nothing.
    const ChatMessage tooLarge = message(wide.substr(0, 4 * 800), 1, "new");
    ASSERT_GT(static_cast<std::int64_t>(record(tooLarge).size()), room());
    EXPECT_EQ(refusal({tooLarge}), "Chat message size limit reached");
    EXPECT_EQ(fs::file_size(sidecar()), content.size());

    // A short record still goes in, so the refusal above came from the size of the new record and
    // not from a file taken as full.
    const ChatMessage fits = message("fits", 1, "new");
    EXPECT_EQ(ChatArtifacts::append({fits}, meeting).size(), 1u);
}

TEST_F(ChatArtifactsAppendTest, LinksAtTheMeetingFolderOrTheSidecarAreRefused) {
    const fs::path elsewhere = temporary.path() / "elsewhere.jsonl";
    test::writeFile(elsewhere, "");
    fs::create_symlink(elsewhere, sidecar());
    EXPECT_NE(refusal({message("planted", 1)}).find("open chat sidecar for append"), std::string::npos);
    EXPECT_EQ(test::readFile(elsewhere), "");
    // The link has to go before the last check of this test: exists follows links and would find
    // the file elsewhere.
    fs::remove(sidecar());

    const fs::path linkedMeeting = meeting.parent_path() / "linked";
    fs::create_directory_symlink(meeting, linkedMeeting);
    try {
        ChatArtifacts::append({message("through a link", 1)}, linkedMeeting);
        ADD_FAILURE() << "a linked meeting folder was followed";
    } catch (const PosixError& error) {
        EXPECT_NE(error.description().find("open directory component linked"), std::string::npos);
    }
    // sidecar() names the real folder, where a record written through the link would have landed.
    EXPECT_FALSE(fs::exists(sidecar()));
}

TEST_F(ChatArtifactsAppendTest, ALibraryUnderTmpAndOneBelowALinkedHomeAreReached) {
    // Under /tmp itself, whatever TMPDIR says: a walk that insists on
    // another spelling of that folder would miss it.
    std::string underTmp = "/tmp/mirvak-chat-XXXXXX";
    // mkdtemp replaces the X characters in the string itself, so underTmp holds the real folder
    // name from here on.
    ASSERT_NE(::mkdtemp(underTmp.data()), nullptr);
    // A scope guard: it does not own the string, and its deleter removes the folder the string
    // names. It runs before underTmp is destroyed, also when a failed assertion returns early.
    const std::unique_ptr<const std::string, void (*)(const std::string*)> removal(
        &underTmp, [](const std::string* folder) { fs::remove_all(*folder); });
    const fs::path tmpMeeting = fs::path(underTmp) / "2024" / "meeting";
    fs::create_directories(tmpMeeting);
    EXPECT_EQ(ChatArtifacts::append({message("under tmp", 1)}, tmpMeeting).size(), 1u);
    EXPECT_EQ(texts(ChatArtifacts::load(tmpMeeting)), std::vector<std::string>{"under tmp"});

    EXPECT_EQ(ChatArtifacts::append({message("in the library", 1)}, meeting).size(), 1u);

    const fs::path linkedHome = temporary.path() / "home";
    fs::create_directory_symlink(temporary.path() / "Library", linkedHome);
    EXPECT_EQ(ChatArtifacts::append({message("through the home", 2)}, linkedHome / "2024" / "meeting").size(), 1u);
    EXPECT_EQ(texts(ChatArtifacts::load(meeting)), (std::vector<std::string>{"in the library", "through the home"}));
}

// A library below a folder its user may pass through but not list (mode
// 0311, as shared parents often are): the sidecar is reached all the same.
// Root reads any folder, so the check runs in a child that, when started
// as root, becomes nobody first.
TEST_F(ChatArtifactsAppendTest, AFolderAboveTheLibraryThatCannotBeListedIsPassedThrough) {
    const fs::path gate = temporary.path() / "gate";
    const fs::path library = gate / "Library";
    const fs::path gated = library / "2024" / "meeting";
    fs::create_directories(gated);
    const bool root = ::geteuid() == 0;
    constexpr uid_t nobody = 65534;
    if (root) {
        // The child has to create the sidecar, so the folders from the library down go to its
        // user. The gate keeps its owner.
        for (const fs::path& folder : {library, library / "2024", gated}) {
            ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
        }
    }
    ASSERT_EQ(::chmod(temporary.path().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(gate.c_str(), 0311), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The branches end in _exit, which runs no destructors, so the child does not remove the
    // folder that the parent still uses. The exit code carries the result: 0 for success, 1 for an
    // Error, 2 for a failed change of user, 3 for wrong counts.
    if (child == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // do it.
        if (root && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
            ::_exit(2);
        }
        try {
            const bool appended = ChatArtifacts::append({message("behind the gate", 1)}, gated).size() == 1;
            const bool loaded = ChatArtifacts::load(gated).size() == 1;
            ::_exit(appended && loaded ? 0 : 3);
        } catch (const Error& error) {
            std::fprintf(stderr, "%s\n", error.description().c_str());
            ::_exit(1);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(gate.c_str(), 0700);
    // WEXITSTATUS means something only after a normal exit, so this is asserted first. The gate's
    // mode is restored before, as a failure here ends the test.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child could not reach the sidecar (see its message above)";
}

// Two processes append overlapping batches at the same moment: every
// message ends up exactly once, on a line of its own.
TEST_F(ChatArtifactsAppendTest, TwoProcessesAppendingAtOnceLeaveNoTornOrRepeatedLine) {
    const auto start = [&](int first) {
        ChildProcess::Options options;
        options.executable = std::string(MIRVAK_BINARY_DIR) + "/tests/chat-appender";
        // Starts of 0 and 150 with 300 messages each give 0 to 299 and 150 to 449: 450 different
        // messages, 150 of them sent by both.
        options.arguments = {meeting.string(), meetingA, std::to_string(first), "300", "7"};
        options.standardInput = ChildProcess::Stream::pipe;
        return std::make_unique<ChildProcess>(options);
    };
    auto one = start(0);
    auto two = start(150);
    // Neither process gets its "go" before both are ready, so a slow start of one does not let the
    // other finish alone.
    ASSERT_EQ(one->readLine(), "ready");
    ASSERT_EQ(two->readLine(), "ready");
    one->writeToStandardInput("go\n");
    two->writeToStandardInput("go\n");
    // Reads pairs of a word and a number until the output ends and adds up the numbers; the words
    // are ignored.
    const auto acceptedBy = [](ChildProcess& process) {
        std::size_t total = 0;
        std::istringstream lines(process.readAll());
        for (std::string word, count; lines >> word >> count;) {
            total += std::stoul(count);
        }
        return total;
    };
    const std::size_t accepted = acceptedBy(*one) + acceptedBy(*two);
    EXPECT_TRUE(one->wait().succeeded());
    EXPECT_TRUE(two->wait().succeeded());

    const std::vector<ChatMessage> stored = ChatArtifacts::load(meeting);
    EXPECT_EQ(stored.size(), 450u);
    // Had both processes accepted one of the shared messages, the sum would be above 450.
    EXPECT_EQ(accepted, 450u);
    std::set<std::string> distinct;
    for (const ChatMessage& each : stored) {
        distinct.insert(each.text);
    }
    EXPECT_EQ(distinct.size(), 450u);
    const std::string bytes = test::readFile(sidecar());
    // load ignores a partial tail, so a torn last line would not show in the counts above; the raw
    // bytes show it.
    EXPECT_EQ(bytes.back(), '\n');
}

} // namespace
} // namespace mirvak
