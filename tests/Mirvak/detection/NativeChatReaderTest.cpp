// The native chat reader without a desktop: its passes over a real meeting
// folder with scripted chat rows (what is backfilled, the offsets, what is
// offered again, what a manifest that is not recording stops), and the pane
// search and row reading over an in-memory accessibility tree with a
// scripted clock (unwrapping, the list preference and the bounds).
#include "Mirvak/detection/NativeChatReader.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/detection/ChatArtifacts.h"
#include "tests/Mirvak/detection/InMemoryAccessibilityTree.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using Rows = std::optional<std::vector<NativeChatRow>>;

// The order matters: the first text ends up as the stored message's author and the last as its
// text, as the first pass test checks.
NativeChatRow row(const std::string& identifier, const std::string& author, const std::string& words) {
    return NativeChatRow{identifier, {author, words}};
}

// Runs the reader against a real meeting folder with scripted pane contents. The reader does its
// work on the accessibility thread while the test body runs on another, so a test changes
// something, waits for a pass to end, and only then looks at the result.
class NativeChatReaderPasses : public testing::Test {
protected:
    // Creates a meeting in the recording state, a target that matches its manifest, and a reader
    // whose clock and pane lookup are both answered by this fixture. No pass runs until a test
    // calls startReading.
    NativeChatReaderPasses() {
        // No accessibility bus: the reader's thread only runs its passes.
        environment.set("AT_SPI_BUS_ADDRESS", "unix:path=" + (temporary.path() / "no-bus").string());
        fs::create_directories(temporary.path() / "Library");
        Meeting meeting("Standup", 100, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.state = SessionState::recording;
        folder = Archive(temporary.path() / "Library").create(meeting);
        // 4242 is only a marker: no such process is needed, because the scripted lookup merely
        // notes the number it was given. The start of 100 is what offsets count from, so the
        // initial clock of 130 gives an offset of 30.
        target = NativeChatReader::Target{4242, MeetingProvider::zoom, folder, meeting.id(), 100, "EPOCH-1"};
        NativeChatReader::Options options;
        // The reader shares the fixture's thread, which is what lets pass() post a poll to the
        // same thread the reader works on.
        options.thread = thread;
        options.interval = std::chrono::hours(1); // the test runs every later pass itself
        reader = NativeChatReader::make(
            [this] { return clock; },
            [this](std::int32_t processID) -> Rows {
                // The lookup runs on the reader's thread, while script() and asked() are called
                // from the test's, so both lists are guarded.
                std::lock_guard lock(mutex);
                askedFor.push_back(processID);
                if (answers.empty()) {
                    return std::nullopt;
                }
                // Each lookup uses up one scripted answer. Once the script has run out, lookups
                // report that there is no pane, just as an explicit std::nullopt in the script
                // does.
                Rows answer = answers.front();
                answers.pop_front();
                return answer;
            },
            options);
    }

    // Adds behind answers that are still waiting. A test whose passes may leave an answer unused
    // has to clear the queue before it scripts the next case.
    void script(std::vector<Rows> passes) {
        std::lock_guard lock(mutex);
        answers.insert(answers.end(), passes.begin(), passes.end());
    }
    // One pass on the reader's thread.
    void pass() {
        // The posted task refers to this local promise, so the wait at the end also keeps it alive
        // until the task has used it. Calling this from the reader's own thread would block
        // forever.
        std::promise<void> done;
        thread->post([&] {
            reader->poll();
            done.set_value();
        });
        done.get_future().wait();
    }
    // A new target gets its first pass here, so the script needs one answer for it before this
    // call. The flush makes the outcome of that pass visible when the function returns.
    void startReading(const NativeChatReader::Target& chosen) {
        reader->start(chosen);
        reader->flush();
    }
    // Edits the manifest on disk rather than anything the reader holds, so a test sees an effect
    // only because the reader consults the manifest again on its next pass.
    void change(const std::function<void(Meeting&)>& edit) {
        Meeting meeting = Archive::read(folder);
        edit(meeting);
        Archive::save(meeting, folder);
    }
    // Counts lookups, including those answered with no pane. An unchanged count therefore proves
    // that a pass stopped before it looked for the pane.
    std::size_t asked() {
        std::lock_guard lock(mutex);
        return askedFor.size();
    }
    std::vector<ChatMessage> stored() const { return ChatArtifacts::load(folder); }

    TemporaryFolder temporary;
    ScopedEnvironment environment;
    std::shared_ptr<AccessibilityThread> thread = AccessibilityThread::shared();
    fs::path folder;
    NativeChatReader::Target target;
    // The clock callback reads this without the mutex, so tests change it only between passes,
    // after a flush or pass() has returned.
    double clock = 130;
    std::mutex mutex;
    std::deque<Rows> answers;
    std::vector<std::int32_t> askedFor;
    // Declared last so that the fixture's reference to the reader is released before the mutex,
    // the script and the folder that its callbacks use.
    std::shared_ptr<NativeChatReader> reader;
};

// With a start of 100, the first pass at 130 gives offset 30 and the second at 145 gives 45. The
// second pass shows m1 again, but it is stored once and keeps its first offset and its backfilled
// mark.
TEST_F(NativeChatReaderPasses, TheFirstPassIsBackfilledAndLaterMessagesAreNotAndCarryTheirPassTime) {
    script({Rows{{row("m1", "Rita", "Good morning")}},
            Rows{{row("m1", "Rita", "Good morning"), row("m2", "Sam", "Can everyone hear me?")}}});
    startReading(target);
    clock = 145;
    pass();
    const std::vector<ChatMessage> messages = stored();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Good morning");
    EXPECT_EQ(messages[0].author, "Rita");
    EXPECT_TRUE(messages[0].backfilled);
    EXPECT_EQ(messages[0].offset, 30);
    EXPECT_EQ(messages[0].source, ChatMessageSource::accessibility);
    EXPECT_EQ(messages[0].provider, MeetingProvider::zoom);
    EXPECT_EQ(messages[1].text, "Can everyone hear me?");
    EXPECT_FALSE(messages[1].backfilled);
    EXPECT_EQ(messages[1].offset, 45);
    EXPECT_EQ(askedFor, (std::vector<std::int32_t>{4242, 4242}));
}

// Of the six passes, the second and the fifth find a pane right after one that found none, so what
// is new in them, "one" and "three", is backfilled. "two" and "four" appear while the pane was
// already open and are not.
TEST_F(NativeChatReaderPasses, APaneFoundAfterNoneOrLostAgainMarksWhatItShowsBackfilled) {
    const NativeChatRow first = row("m1", "Rita", "one");
    const NativeChatRow second = row("m2", "Rita", "two");
    const NativeChatRow third = row("m3", "Rita", "three");
    const NativeChatRow fourth = row("m4", "Rita", "four");
    script({std::nullopt, Rows{{first}}, Rows{{first, second}}, std::nullopt, Rows{{first, second, third}},
            Rows{{first, second, third, fourth}}});
    startReading(target); // no pane
    // Five passes after the one made by startReading use up all six scripted answers.
    for (int index = 0; index < 5; ++index) {
        pass();
    }
    std::map<std::string, bool> backfilled;
    for (const ChatMessage& message : stored()) {
        backfilled[message.text] = message.backfilled;
    }
    EXPECT_EQ(backfilled, (std::map<std::string, bool>{{"one", true}, {"two", false}, {"three", true}, {"four", false}}));
}

// The plain difference would be 40 - 100 = -60; it is raised to 0.
TEST_F(NativeChatReaderPasses, AnOffsetBeforeTheRecordingBeganIsZero) {
    clock = 40; // hostStart is 100
    script({Rows{{row("m1", "Rita", "early")}}});
    startReading(target);
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].offset, 0);
}

// A pass that may not read differs from one that finds no pane: the pane stays marked open,
// whereas a pass without a pane makes the next rows count as backfilled.
TEST_F(NativeChatReaderPasses, AManifestThatDoesNotPermitReadingWritesNothingAndLeavesThePaneAsItWas) {
    // name | how the manifest changes after a first pass that found the pane
    const std::vector<std::pair<const char*, std::function<void(Meeting&)>>> rows = {
        {"paused", [](Meeting& meeting) { meeting.state = SessionState::paused; }},
        {"finalized", [](Meeting& meeting) { meeting.state = SessionState::finalized; }},
        {"transcription forbidden",
         [](Meeting& meeting) {
             RecordingOptions options;
             options.microphone = true;
             options.transcription = false;
             meeting.recordingOptions = options;
         }},
    };
    for (const auto& [name, edit] : rows) {
        SCOPED_TRACE(name);
        // The rows share one folder. Without the sidecar of the row before, the single message
        // counted below can only come from this row's first pass.
        fs::remove(folder / ChatArtifacts::filename);
        Meeting meeting = Archive::read(folder);
        // The row before left its edit in the manifest on disk, and a first pass needs a manifest
        // that permits reading.
        meeting.state = SessionState::recording;
        meeting.recordingOptions.reset();
        Archive::save(meeting, folder);
        NativeChatReader::Target fresh = target;
        fresh.epoch = name; // a new target: nothing delivered yet
        script({Rows{{row("m1", "Rita", "before")}}});
        startReading(fresh);
        ASSERT_TRUE(reader->state().paneOpen);
        change(edit);
        const std::size_t before = asked();
        // This message would be stored if the pass went on to read, so the unchanged sidecar below
        // means something.
        script({Rows{{row("m2", "Rita", "while stopped")}}});
        pass();
        EXPECT_EQ(asked(), before) << "the pane is not even looked for";
        EXPECT_EQ(stored().size(), 1u);
        EXPECT_TRUE(reader->state().paneOpen);
        // The stopped pass left its answer in the queue; the next row's first pass would otherwise
        // take it in place of its own.
        answers.clear();
    }
}

// The target's meeting ID has to match the manifest in its directory. In the first row the
// manifest is there but carries another ID; in the second the directory does not exist. Both stop
// before the pane lookup.
TEST_F(NativeChatReaderPasses, AManifestOfAnotherMeetingOrNoneAtAllIsNotRead) {
    // name | the target's change
    const std::vector<std::pair<const char*, std::function<void(NativeChatReader::Target&)>>> rows = {
        {"another meeting", [](NativeChatReader::Target& chosen) { chosen.meetingID = Uuid::random().text(); }},
        {"no manifest", [this](NativeChatReader::Target& chosen) { chosen.directory = temporary.path() / "gone"; }},
    };
    for (const auto& [name, edit] : rows) {
        SCOPED_TRACE(name);
        NativeChatReader::Target chosen = target;
        edit(chosen);
        script({Rows{{row("m1", "Rita", "hello")}}});
        startReading(chosen);
        // The count is never reset between the rows, so zero here also covers the row before.
        EXPECT_EQ(asked(), 0u);
        EXPECT_FALSE(fs::exists(folder / ChatArtifacts::filename));
        answers.clear();
    }
}

// What was delivered belongs to the whole target. Starting an equal one changes nothing, while a
// different epoch alone is enough to forget it and run a first pass again.
TEST_F(NativeChatReaderPasses, AnEqualTargetKeepsWhatWasDeliveredAndAnotherEpochStartsAfresh) {
    script({Rows{{row("m1", "Rita", "one")}}});
    startReading(target);
    EXPECT_EQ(reader->state().seen, 1u);

    // The script is empty now, so a needless pass would show as a second lookup in the count
    // below.
    startReading(target); // no new pass: the running timer goes on
    NativeChatReader::State state = reader->state();
    EXPECT_EQ(state.seen, 1u);
    EXPECT_TRUE(state.polling);
    EXPECT_EQ(asked(), 1u);

    NativeChatReader::Target next = target;
    next.epoch = "EPOCH-2";
    clock = 150;
    script({Rows{{row("m1", "Rita", "one"), row("m2", "Sam", "two")}}});
    startReading(next);
    state = reader->state();
    EXPECT_EQ(state.target, next);
    // Both rows count as seen, m1 included, because the new target began with nothing delivered.
    // The sidecar still holds two messages, so the duplicate is dropped when storing and not by
    // the reader's memory.
    EXPECT_EQ(state.seen, 2u);
    const std::vector<ChatMessage> messages = stored();
    ASSERT_EQ(messages.size(), 2u) << "the sidecar keeps one copy of the message read again";
    EXPECT_EQ(messages[1].text, "two");
    EXPECT_TRUE(messages[1].backfilled) << "the first pass of a new target";

    bool completed = false;
    // The callback writes to a local variable, and the flush that follows guarantees it has run
    // before the variable is read.
    reader->stop([&] { completed = true; });
    reader->flush();
    EXPECT_TRUE(completed);
    state = reader->state();
    EXPECT_FALSE(state.target);
    EXPECT_FALSE(state.polling);
    EXPECT_EQ(state.seen, 0u);
}

// Messages count as seen only once they are stored. The failed first pass leaves the count at 0,
// so the second pass delivers the same row, but the pane already counts as open from the first.
TEST_F(NativeChatReaderPasses, AFailedAppendOffersTheSameMessagesAgain) {
    // A folder where the sidecar should be: the append fails.
    fs::create_directory(folder / ChatArtifacts::filename);
    script({Rows{{row("m1", "Rita", "one")}}, Rows{{row("m1", "Rita", "one")}}});
    startReading(target);
    EXPECT_EQ(reader->state().seen, 0u);
    // Removes the empty directory standing in the sidecar's place, so that the next append can
    // create the file.
    fs::remove(folder / ChatArtifacts::filename);
    pass();
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].text, "one");
    EXPECT_FALSE(stored()[0].backfilled) << "the pane was open in the failed pass";
}

// The pane search and the row reading over in-memory trees.

AccessibilityElementRef label(const std::string& value) { return node("AXStaticText", {{"AXValue", text(value)}}); }

// Puts the author before the words, the order in which the row reader returns them. Without an id
// the node has no identifier attribute at all, and the row that is read has std::nullopt for it.
AccessibilityElementRef chatRow(const std::string& author, const std::string& words, const std::string& id = {}) {
    std::map<std::string, Read> attributes{{"AXChildren", children({label(author), label(words)})}};
    if (!id.empty()) {
        attributes.emplace("AXIdentifier", text(id));
    }
    return node("list item", std::move(attributes));
}

// The name becomes the title, which together with the role decides whether the search takes the
// element for a chat pane.
AccessibilityElementRef container(const std::string& role, std::vector<AccessibilityElementRef> inside,
                                  const std::string& name = {}) {
    return node(role, {{"AXTitle", text(name)}, {"AXChildren", children(std::move(inside))}});
}

// The last text of a chatRow is its words, so this drops the authors. A missing pane and an empty
// one both give an empty list here; callers check has_value() first to tell them apart.
std::vector<std::string> firstTexts(const std::optional<std::vector<NativeChatRow>>& rows) {
    std::vector<std::string> result;
    for (const NativeChatRow& one : rows.value_or(std::vector<NativeChatRow>())) {
        result.push_back(one.texts.empty() ? "" : one.texts.back());
    }
    return result;
}

// Time never advances on this clock, so no time budget runs out and only the limits on counts can
// end a search or a reading.
const NativeChatReader::Clock frozen = [] { return 0.0; };

// In the case of four wrappers, the named scroll area is the pane. Three steps inwards lead
// through the groups to the innermost one, whose only child is the list. That list is then read as
// a single row with the texts Rita, a, Sam, b, and the last of them is "b".
TEST(NativeChatReaderPane, ContainersAreFoundUnwrappedAndPreferredAsTheirRolesSay) {
    // name | windows | texts of the rows read (the last text of each row);
    // nothing when no pane is found
    const struct {
        const char* name;
        std::vector<AccessibilityElementRef> windows;
        // No value means that no pane was found; an empty vector means a pane was found and had no
        // rows.
        std::optional<std::vector<std::string>> texts;
    } cases[] = {
        {"a scroll area holding a group holding the list",
         {window({container("AXScrollArea",
                            {container("AXGroup", {container("AXList", {chatRow("Rita", "a"), chatRow("Sam", "b")})})},
                            "Chat")})},
         std::vector<std::string>{"a", "b"}},
        {"four single wrappers are taken off three times",
         {window({container("AXScrollArea",
                            {container("AXGroup",
                                       {container("AXGroup", {container("AXGroup", {container("AXList", {chatRow("Rita", "a"), chatRow("Sam", "b")})})})})},
                            "Chat")})},
         std::vector<std::string>{"b"}}, // the fourth wrapper is read as one row
        {"a named list comes before a named group",
         {window({container("AXGroup", {chatRow("Rita", "in the group")}, "Chat"),
                  container("AXList", {chatRow("Sam", "in the list")}, "Messages")})},
         std::vector<std::string>{"in the list"}},
        {"two containers are read, not three",
         {window({container("AXList", {chatRow("Rita", "first")}, "Chat"),
                  container("AXList", {chatRow("Rita", "second")}, "Chat"),
                  container("AXList", {chatRow("Rita", "third")}, "Chat")})},
         std::vector<std::string>{"first", "second"}},
        {"a composer is no pane", {window({container("AXGroup", {chatRow("Rita", "a")}, "Type a message")})}, std::nullopt},
        {"a button is no pane", {window({container("AXButton", {chatRow("Rita", "a")}, "Chat")})}, std::nullopt},
        {"the ninth window is not searched",
         [] {
             // All eight entries refer to the same empty window, so the limit of eight counts
             // entries in the list and not distinct elements.
             std::vector<AccessibilityElementRef> windows(8, window({}));
             windows.push_back(window({container("AXList", {chatRow("Rita", "a")}, "Chat")}));
             return windows;
         }(),
         std::nullopt},
        {"an empty pane gives no rows", {window({container("AXList", {}, "Chat")})}, std::vector<std::string>{}},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        const auto rows = NativeChatReader::chatRows(one.windows, frozen);
        // Ends the test on a mismatch, so the expected texts are dereferenced below only when they
        // exist.
        ASSERT_EQ(rows.has_value(), one.texts.has_value());
        if (rows) {
            EXPECT_EQ(firstTexts(rows), *one.texts);
        }
    }
}

TEST(NativeChatReaderPane, RowsGiveTheirStaticTextsInOrderWithinTheirLimits) {
    // The letter and its combining accent are two code points but count as one character. The
    // limit of 2,000 therefore keeps 6,000 of the 6,300 bytes of longText, and a cut by bytes or
    // code points would give a shorter text.
    const std::string accented = "e\xCC\x81"; // one character, three bytes
    std::string longText;
    for (int index = 0; index < 2100; ++index) {
        longText += accented;
    }
    std::string cutText;
    for (int index = 0; index < 2000; ++index) {
        cutText += accented;
    }
    std::vector<AccessibilityElementRef> many;
    std::vector<std::string> firstOfMany;
    for (int index = 0; index < 50; ++index) {
        many.push_back(label("t" + std::to_string(index)));
        // The row itself takes one of the 40 places, which leaves 39 for its labels: t0 to t38.
        if (index < 39) {
            firstOfMany.push_back("t" + std::to_string(index));
        }
    }
    // Tells depth first from breadth first: level by level, "hello" would come before the two
    // labels inside the group.
    const AccessibilityElementRef nested = node(
        "list item", {{"AXChildren", children({container("AXGroup", {label("Rita"), label("10:42")}), label("hello")})}});
    const AccessibilityElementRef textWithChildren = node(
        "list item",
        {{"AXChildren",
          children({node("AXStaticText", {{"AXValue", text("outer")}, {"AXChildren", children({label("inner")})}})})}});
    // name | the row | its texts
    const struct {
        const char* name;
        AccessibilityElementRef row;
        std::vector<std::string> texts;
    } cases[] = {
        {"nested in document order", nested, {"Rita", "10:42", "hello"}},
        {"empty and blank texts give nothing", chatRow("", "  \n "), {}},
        {"a static text's children are not visited", textWithChildren, {"outer"}},
        {"texts are cut to 2,000 characters", chatRow("Rita", longText), {"Rita", cutText}},
        {"40 elements are looked at, the row among them", node("list item", {{"AXChildren", children(many)}}),
         firstOfMany},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        EXPECT_EQ(NativeChatReader::rowTexts(one.row), one.texts);
    }
}

// The middle row has only blank texts and is dropped, so three rows in the list give two. The last
// row has text but no identifier and is kept.
TEST(NativeChatReaderPane, RowsKeepTheirIdentifiersAndRowsWithoutTextAreLeftOut) {
    const auto rows = NativeChatReader::chatRows(
        {window({container("AXList", {chatRow("Rita", "a", "msg-1"), chatRow("", " "), chatRow("Sam", "b")}, "Chat")})},
        frozen);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0], (NativeChatRow{"msg-1", {"Rita", "a"}}));
    EXPECT_EQ((*rows)[1], (NativeChatRow{std::nullopt, {"Sam", "b"}}));
}

TEST(NativeChatReaderPane, TheSearchAndTheReadingStopAtTheirTimeBudgets) {
    // Each read of the clock advances it by `step` seconds.
    const auto ticking = [](double step) {
        // Each call makes a clock of its own that starts at 0 and returns the time before the step
        // is added, so the first read is always 0.
        return [now = 0.0, step]() mutable {
            const double read = now;
            now += step;
            return read;
        };
    };
    std::vector<AccessibilityElementRef> rows;
    for (int index = 0; index < 1000; ++index) {
        rows.push_back(chatRow("Sam", "m" + std::to_string(index + 1)));
    }
    const std::vector<AccessibilityElementRef> pane{window({container("AXList", rows, "Chat")})};

    // Frozen: the last 300 rows, nothing else.
    const auto all = NativeChatReader::chatRows(pane, frozen);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 300u);
    // Of 1,000 rows the last 300 are numbers 701 to 1,000, still in the order of the list.
    EXPECT_EQ(all->front().texts.back(), "m701");
    EXPECT_EQ(all->back().texts.back(), "m1000");

    // 0.01 s a read: the search looks at the window and the list (and a
    // few rows, 0.25 s in all); rows are read until 0.5 s after the start.
    const auto cut = NativeChatReader::chatRows(pane, ticking(0.01));
    ASSERT_TRUE(cut);
    EXPECT_GT(cut->size(), 0u);
    // Only bounds are checked, because the exact number depends on how often the clock is read for
    // each row.
    EXPECT_LT(cut->size(), 300u);
    // Reading starts at the oldest of the last 300 rows and goes forward, so when time runs out it
    // is the newest rows that are missing.
    EXPECT_EQ(cut->front().texts.back(), "m701");

    // 0.3 s a read: the search is over before it reaches the list.
    EXPECT_FALSE(NativeChatReader::chatRows(pane, ticking(0.3)));
}

// The window counts as the first element examined. With 1,498 groups before it the list is number
// 1,500 and is found; one more group puts it just past the limit.
TEST(NativeChatReaderPane, TheSearchExaminesAtMost1500ElementsAndQueuesAtMost3000) {
    const AccessibilityElementRef list = container("AXList", {chatRow("Rita", "a")}, "Chat");
    const auto groupsThenList = [&](std::size_t groups) {
        // Every entry is the same group node, yet the list after 1,499 of them is out of reach, so
        // repeated elements use up the limit like distinct ones.
        std::vector<AccessibilityElementRef> inside(groups, node("AXGroup"));
        inside.push_back(list);
        return window(inside);
    };
    // name | the window | whether the list is found
    const struct {
        const char* name;
        AccessibilityElementRef window;
        bool found;
    } cases[] = {
        {"the list as the 1,500th element", groupsThenList(1498), true},
        {"the list as the 1,501st element", groupsThenList(1499), false},
        {"the list beyond the queue's 3,000", groupsThenList(2999), false},
        {"the list first, its rows behind a full queue", [&] {
             std::vector<AccessibilityElementRef> inside{list};
             // The window's 3,000 children fill the queue, leaving no room for what lies below the
             // list. The row is still returned, which shows that a found pane's rows are read from
             // the pane itself and not taken from the search queue.
             inside.insert(inside.end(), 2999, node("AXGroup"));
             return window(inside);
         }(),
         true},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        const auto rows = NativeChatReader::chatRows({one.window}, frozen);
        EXPECT_EQ(rows.has_value(), one.found);
        if (rows && one.found) {
            EXPECT_EQ(firstTexts(rows), std::vector<std::string>{"a"});
        }
    }
}

} // namespace
} // namespace mirvak::test
