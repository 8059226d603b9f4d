// The recording automation over a real recorder whose capture worker is
// tests/helpers/fake-capture-worker: the refusals with their exact texts,
// what a refused request leaves changed, the waits and the status.
#include "Mirvak/recording/automation/RecordingAutomation.h"
#include "Mirvak/recording/automation/RecordingAutomationUnavailable.h"
#include "Mirvak/recording/automation/RecordingEntityQueries.h"
#include "Mirvak/recording/automation/RecordingIntents.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "tests/Mirvak/recording/RecordingStoreFixture.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

namespace mirvak {
namespace {

// Turns the three possible ends into comparable strings: "" for success, "(cancelled)" for a
// cancellation, and the error's own text otherwise. The qualified mirvak::describe is needed,
// since a plain describe(failure) here would call this function again without end.
std::string describe(const std::exception_ptr& failure) {
    if (!failure) {
        return "";
    }
    return isCancellation(failure) ? "(cancelled)" : mirvak::describe(failure);
}

// Commands run against the fixture's store and answer through callbacks, which outcome() and
// status() turn into plain return values by serving events until the answer is there. The cases
// run with waits that take no time or, after useRealTime(), with real ones.
class RecordingAutomationTest : public test::RecordingStoreFixture {
protected:
    RecordingAutomationTest() {
        automation.setRecorder(&store());
        // Waits take no time unless a test needs the worker to act.
        automation.setSleeper([this](std::function<void()> then) {
            // Counted so that a case can check how many steps a wait took before it gave up.
            ++sleeps;
            // Going through the event loop, even with no delay, lets other pending events be
            // handled between two steps. Calling then() directly would run the whole wait in one
            // nested call.
            QTimer::singleShot(0, std::move(then));
        });
    }

    // Needed wherever the worker process has to start, pause or end, because that takes real time.
    // The counter in `sleeps` stands still from here on, as this replaces the sleeper that counts.
    void useRealTime() { automation.setSleeper(AutomationPoll::timerSleeper()); }

    // Runs a request that answers with a failure or nothing, and returns
    // the failure's description ("" for success).
    std::string outcome(const std::function<void(RecordingAutomationActions::Done)>& request) {
        // Empty means unanswered. An answer of "" already means success, so a plain string could
        // not tell the two apart.
        std::optional<std::string> answer;
        request([&](std::exception_ptr failure) { answer = describe(failure); });
        EXPECT_TRUE(serveUntil([&] { return answer.has_value(); }, std::chrono::seconds(40)));
        // Holds for success and failure alike: by the time the answer has been served, the
        // automation has to be free for the next command.
        EXPECT_FALSE(automation.commandInFlight());
        // A timeout gives a text of its own, so that it cannot pass for success in a comparison
        // with "".
        return answer.value_or("no answer");
    }
    std::string start(std::optional<std::string> title, std::optional<std::string> microphone,
                      std::optional<std::string> window) {
        return outcome([&](auto done) { automation.start(title, microphone, window, cancellation, done); });
    }
    // Returns the snapshot, and the failure's text through the pointer if one is given. On a
    // failure or a timeout the snapshot carries -1 seconds and the title "failed", which keeps it
    // from looking like an idle recorder at zero.
    RecorderAutomationSnapshot status(std::string* failure = nullptr) {
        std::optional<RecorderAutomationSnapshot> snapshot;
        bool answered = false;
        automation.status(cancellation, [&](RecorderAutomationSnapshot value, std::exception_ptr f) {
            answered = true;
            if (failure) {
                *failure = describe(f);
            }
            if (!f) {
                snapshot = value;
            }
        });
        EXPECT_TRUE(serveUntil([&] { return answered; }));
        return snapshot.value_or(RecorderAutomationSnapshot{RecorderAutomationState::idle, -1, "failed"});
    }

    // A member of the derived fixture, so it is destroyed before the base fixture whose store it
    // was given.
    RecordingAutomation automation;
    AutomationCancellation cancellation;
    int sleeps = 0;
};

TEST_F(RecordingAutomationTest, RefusalsSayWhyAndLeaveNoCommandInFlight) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::function<void(RecordingAutomation&, AutomationCancellation, RecordingAutomationActions::Done)> request;
        const char* text;
    };
    const AutomationCancellation none;
    // The rows share one store and run in order. The row without a chosen window leaves it
    // cleared, as the loop resets only the paused and quitting flags, so a later row that needs a
    // window has to set one. "42 " is refused for its form and "99" because no such window is
    // offered, yet both give the same text.
    const Row rows[] = {
        {"stop while idle", [] {}, [](auto& a, auto c, auto d) { a.stop(c, d); }, "Nothing is recording."},
        {"pause while idle", [] {}, [](auto& a, auto c, auto d) { a.pause(c, d); },
         "Pause requires an active recording."},
        {"resume while idle", [] {}, [](auto& a, auto c, auto d) { a.resume(c, d); },
         "Resume requires a paused recording."},
        {"mark a moment while idle", [] {}, [](auto& a, auto c, auto d) { a.markMoment(c, d); },
         "Mark Moment requires an active recording."},
        {"an unknown microphone", [] {},
         [](auto& a, auto c, auto d) { a.start(std::nullopt, "mic-gone", std::nullopt, c, d); },
         "The selected microphone is unavailable. Choose it again in Shortcuts."},
        {"a window with a space", [] {}, [](auto& a, auto c, auto d) { a.start(std::nullopt, std::nullopt, "42 ", c, d); },
         "The selected window is no longer available. Choose a current window (`Mirvak intent windows` lists them)."},
        {"a window that is gone", [] {},
         [](auto& a, auto c, auto d) { a.start(std::nullopt, std::nullopt, "99", c, d); },
         "The selected window is no longer available. Choose a current window (`Mirvak intent windows` lists them)."},
        {"no window chosen", [this] { store().setWindowID(std::nullopt); },
         [](auto& a, auto c, auto d) { a.start(std::nullopt, std::nullopt, std::nullopt, c, d); },
         "Choose a window in Mirvak or in the Start Recording action."},
        {"a start while paused", [this] { store().setIsPaused(true); },
         [](auto& a, auto c, auto d) { a.start(std::nullopt, std::nullopt, std::nullopt, c, d); },
         "A recording is already active or Mirvak is quitting."},
        {"a pause while quitting", [this] { store().setIsQuitting(true); },
         [](auto& a, auto c, auto d) { a.pause(c, d); }, "Wait for the current recording transition to finish."},
        // The test's waits take no time, so the library must have been read
        // first: on a busy machine the request's polls would otherwise run
        // out before the store finished reading, and the refusal would be
        // the one for an application that never opened its library.
        {"opening a meeting before the window",
         [this] { ASSERT_TRUE(serveUntil([this] { return store().archiveLoaded(); })); },
         [](auto& a, auto c, auto d) { a.openMeeting("meeting", c, d); },
         "Wait for Mirvak to finish opening, then try again."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A failed ASSERT inside arrange() leaves only that lambda. The request still runs, and
        // the row's text is compared all the same.
        row.arrange();
        EXPECT_EQ(outcome([&](auto done) { row.request(automation, none, done); }), row.text);
        // The flags were set by hand with no recording behind them, so clearing them is enough to
        // get back to idle.
        store().setIsPaused(false);
        store().setIsQuitting(false);
    }
    // Checked once for the whole table: no refused request may have started the recorder.
    EXPECT_FALSE(store().isRecording());
}

TEST_F(RecordingAutomationTest, ARefusedWindowKeepsTheMicrophoneChosenBeforeIt) {
    // The microphone is applied before the window is checked, so a refused start still leaves its
    // mark in the store. Each call chooses another microphone, so no check can pass on the value
    // left by the call before.
    EXPECT_EQ(start(std::nullopt, "default", "-42"),
              "The selected window is no longer available. Choose a current window (`Mirvak intent windows` lists them).");
    EXPECT_EQ(store().currentMicrophoneID(), MicrophoneSelection::systemDefault());
    EXPECT_EQ(start(std::nullopt, "off", "4.2"),
              "The selected window is no longer available. Choose a current window (`Mirvak intent windows` lists them).");
    EXPECT_EQ(store().currentMicrophoneID(), MicrophoneSelection::off());
    EXPECT_EQ(start(std::nullopt, "mic-a", "4.2"),
              "The selected window is no longer available. Choose a current window (`Mirvak intent windows` lists them).");
    EXPECT_EQ(store().currentMicrophoneID(), MicrophoneSelection::device("mic-a"));
}

TEST(RecordingAutomationWindowNumber, DigitsWithAnOptionalPlusWithin32Bits) {
    // Leading zeros do not make the number octal: "0042" is 42. 4294967295 is the largest 32-bit
    // value, and one more is refused instead of wrapping round to 0. Signs other than a single
    // plus, spaces on either side and a plus without digits are refused too.
    const std::pair<const char*, std::optional<std::uint32_t>> rows[] = {
        {"4242", 4242u},
        {"0042", 42u},
        {"+42", 42u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"42 ", std::nullopt},
        {" 42", std::nullopt},
        {"4.2", std::nullopt},
        {"-42", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"++42", std::nullopt},
    };
    for (const auto& [text, number] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(RecordingAutomation::windowNumber(text), number);
    }
}

// A title given to the start becomes the meeting's: what a rename refuses is
// refused before anything starts, and the recorder keeps its own title.
TEST_F(RecordingAutomationTest, StartRefusesATitleTheRenameRuleRefuses) {
    const std::string rule =
        "Use a meeting title of 1–300 characters (at most 1,000 bytes), without line breaks or control characters.";
    // Set beforehand so that the loop can see whether a refused title was written into the
    // recorder.
    store().setTitle("Planning");
    // The tab at the end shows that the title is not trimmed before it is checked. In "\x01sync"
    // the escape ends at the s; a word that began with a letter from a to f would be swallowed by
    // the escape and change the test data.
    const std::pair<const char*, std::string> rows[] = {
        {"100,000 characters", std::string(100'000, 'x')},
        {"301 characters", std::string(301, 'x')},
        {"over 1,000 bytes in 251 characters", [] {
             std::string text;
             // Each of these characters takes 4 bytes in UTF-8: 251 * 4 = 1004. That is over the
             // byte limit while the count stays under 300, so only the byte rule can refuse it.
             // With 250 it would be exactly 1,000 and within the limit.
             for (int i = 0; i < 251; ++i) {
                 text += "\U0001F600";
             }
             return text;
         }()},
        {"a line break", "Weekly\nsync"},
        {"a tab at the end", "Weekly sync\t"},
        {"a control character", "Weekly\x01sync"},
        {"not UTF-8", "Weekly \xff sync"},
    };
    for (const auto& [name, title] : rows) {
        SCOPED_TRACE(name);
        // The answer has to be the title rule's text, so the title is judged before any trouble
        // with the microphone or window could be reported.
        EXPECT_EQ(start(title, std::nullopt, std::nullopt), rule);
        EXPECT_FALSE(store().isRecording());
        EXPECT_EQ(store().title(), "Planning");
    }
}

TEST_F(RecordingAutomationTest, StartPauseResumeMarkAndStopReachTheirStates) {
    useRealTime();
    // With no window chosen in the store, the 4242 checked further down can only have come from
    // the start's own argument, "+4242".
    store().setWindowID(std::nullopt);
    EXPECT_EQ(status().state, RecorderAutomationState::idle);

    // A second command while the first waits is refused at once; a status
    // read meanwhile is answered.
    std::optional<std::string> started;
    // Called directly and not through the start() helper, which would serve events until the
    // answer came and leave no moment in which the command is still in flight.
    automation.start("Weekly sync", "mic-a", "+4242", cancellation,
                     [&](std::exception_ptr failure) { started = describe(failure); });
    EXPECT_TRUE(automation.commandInFlight());
    std::string refused;
    automation.pause(cancellation, [&](std::exception_ptr failure) { refused = describe(failure); });
    // Read without serving any events: the refusal arrives before pause() returns.
    EXPECT_EQ(refused, "Another recording action is still in progress.");
    // Refusing the second command must not free the slot held by the first.
    EXPECT_TRUE(automation.commandInFlight());
    // These two are ASSERTs because the rest of the case needs a running recording, and `started`
    // is dereferenced on the next line.
    ASSERT_TRUE(serveUntil([&] { return started.has_value(); }, std::chrono::seconds(40)));
    ASSERT_EQ(*started, "");
    // The start answers only once the recorder can mark a moment, so a script may send mark-moment
    // straight after it.
    EXPECT_TRUE(store().canMarkMoment());
    EXPECT_EQ(store().windowID(), 4242u);
    EXPECT_EQ(store().currentMicrophoneID(), MicrophoneSelection::device("mic-a"));

    const RecorderAutomationSnapshot recording = status();
    EXPECT_EQ(recording.state, RecorderAutomationState::recording);
    EXPECT_EQ(recording.title, "Weekly sync");
    EXPECT_GE(recording.elapsedSeconds, 0);

    EXPECT_EQ(outcome([&](auto done) { automation.markMoment(cancellation, done); }), "");
    EXPECT_EQ(outcome([&](auto done) { automation.pause(cancellation, done); }), "");
    EXPECT_TRUE(store().isPaused());
    // Pausing answers after the capture process is gone, not merely after the flag has changed.
    EXPECT_EQ(store().process(), nullptr);
    const RecorderAutomationSnapshot paused = status();
    EXPECT_EQ(paused.state, RecorderAutomationState::paused);
    ASSERT_TRUE(store().activeDirectory());
    // While paused, the elapsed time is the duration in the meeting's stored manifest. The folder
    // is asserted first because it is dereferenced here.
    EXPECT_DOUBLE_EQ(paused.elapsedSeconds, Archive::read(*store().activeDirectory()).duration());

    EXPECT_EQ(outcome([&](auto done) { automation.resume(cancellation, done); }), "");
    // Resuming is held to the same condition as starting: the recorder takes marks again when the
    // answer comes.
    EXPECT_TRUE(store().canMarkMoment());
    EXPECT_EQ(outcome([&](auto done) { automation.stop(cancellation, done); }), "");
    EXPECT_FALSE(store().isRecording());
    // A second stop is refused as from idle, so a script that repeats it gets a failure and not a
    // silent success.
    EXPECT_EQ(outcome([&](auto done) { automation.stop(cancellation, done); }), "Nothing is recording.");
}

TEST_F(RecordingAutomationTest, TransitionWaitsEndWithTheStoresProblemOrAfter200Steps) {
    // A worker that never reports its start.
    variables.set("MIRVAK_FAKE_WORKER", "");
    // The waits take no time here, so the limit is reached by counting steps and not by the clock.
    EXPECT_EQ(start(std::nullopt, std::nullopt, "4242"),
              "The recording action did not finish in time. Check Mirvak before retrying.");
    // One sleep for each step and none beyond the limit.
    EXPECT_EQ(sleeps, RecordingAutomation::transitionWaitLimit);
    // The command given stays given.
    EXPECT_TRUE(store().isRecording());
    // The timeout does not undo the start, so the case ends the recording itself. It has to be
    // over before the second half, whose start would otherwise be refused because a recording is
    // already active.
    store().stop(false);
    ASSERT_TRUE(serveUntil([&] { return !store().isRecording(); }));

    // A worker that ends at once: the recorder's problem ends the wait.
    useRealTime();
    // Set before the start, as the worker launched by it is the one that has to exit.
    variables.set("MIRVAK_FAKE_WORKER", "exit=1");
    const std::string failure = start(std::nullopt, std::nullopt, "4242");
    // Printed with the failure that did come back, and asserted because the next line dereferences
    // the problem.
    ASSERT_TRUE(store().problem()) << failure;
    // The recorder's own message reaches the caller unchanged, instead of the general text about a
    // timeout.
    EXPECT_EQ(failure, store().problem()->message);
}

TEST(RecordingAutomationWaits, TheStoreOrTheSlotFilledInTimeIsUsedElseUnavailable) {
    // 50 fills the slot during the fiftieth sleep. The counter starts at 1 and goes up, so it does
    // not meet -1 and the slot stays empty.
    for (const int filledAt : {50, -1}) {
        SCOPED_TRACE(filledAt);
        RecordingAutomation automation;
        int sleeps = 0;
        RecordingAutomation* filled = nullptr;
        // Continues at once on the same call stack, so the whole wait is over when
        // waitForActions() returns, and the results can be read without an event loop.
        const auto sleeper = [&](std::function<void()> then) {
            if (++sleeps == filledAt) {
                filled = &automation;
            }
            then();
        };
        // Starts as a text of its own, because "" would look like success if the callback were not
        // called.
        std::string failure = "no answer";
        RecordingAutomationActions* found = nullptr;
        RecordingAutomation::waitForActions([&]() -> RecordingAutomationActions* { return filled; }, {},
                                            [&](RecordingAutomationActions* actions, std::exception_ptr f) {
                                                found = actions;
                                                failure = describe(f);
                                            },
                                            sleeper);
        if (filledAt > 0) {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(found, &automation);
            // Exactly 50: the slot is looked at again right after the sleep that filled it, and no
            // further sleep follows.
            EXPECT_EQ(sleeps, filledAt);
        } else {
            EXPECT_EQ(failure, RecordingAutomationUnavailable::text);
            // Giving up is counted in sleeps as well, so this fixes how long a caller waits for
            // the application.
            EXPECT_EQ(sleeps, RecordingAutomation::storeWaitLimit);
        }
    }
    // A cancelled wait ends as cancelled.
    AutomationCancellation cancellation;
    // Cancelled before the wait begins, with a lookup that finds nothing. A wait that did not look
    // at the cancellation would end as unavailable instead.
    cancellation.cancel();
    std::string failure;
    RecordingAutomation::waitForActions([]() -> RecordingAutomationActions* { return nullptr; }, cancellation,
                                        [&](RecordingAutomationActions*, std::exception_ptr f) { failure = describe(f); },
                                        [](std::function<void()> then) { then(); });
    EXPECT_EQ(failure, "(cancelled)");
}

TEST_F(RecordingAutomationTest, StatusReadsNoFileWithoutAFolderAndRefusesAMixedAnswer) {
    int reads = 0;
    // Keeps the reader's callback, so the test decides when the read of the elapsed time finishes
    // and what happens before that.
    RecordingAutomationActions::Answer<double> heldAnswer;
    automation.setReadElapsed([&](RecorderStore&, const std::filesystem::path&, bool,
                                  RecordingAutomationActions::Answer<double> answer) {
        ++reads;
        heldAnswer = std::move(answer);
    });
    store().setTitle("Planning");
    const RecorderAutomationSnapshot idle = status();
    // The idle answer still carries the recorder's title. With no folder there is nothing to read,
    // and the elapsed time is 0.
    EXPECT_EQ(idle, (RecorderAutomationSnapshot{RecorderAutomationState::idle, 0, "Planning"}));
    EXPECT_EQ(reads, 0);

    useRealTime();
    ASSERT_EQ(start(std::nullopt, std::nullopt, "4242"), "");
    std::optional<std::string> failure;
    // Not the status() helper: that one waits for the answer, which cannot come before heldAnswer
    // is called below.
    automation.status(cancellation,
                      [&](RecorderAutomationSnapshot, std::exception_ptr f) { failure = describe(f); });
    // Once the reader has been called, the status request has noted the recorder's state and is
    // waiting for the time.
    ASSERT_TRUE(serveUntil([&] { return reads == 1; }));
    // The recording pauses while its manifest is being read.
    store().stop(true);
    // Waits for the flag and for the end of the process, so the change is complete before the read
    // is answered.
    ASSERT_TRUE(serveUntil([&] { return store().isPaused() && !store().process(); }));
    // The read itself succeeds with 12 seconds. The request fails only because the recorder is no
    // longer in the state in which it began, and the answer would join a state and a time from
    // different moments.
    heldAnswer(12, nullptr);
    ASSERT_TRUE(serveUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, "Recording changed while status was being read. Try again.");
}

TEST(RecordingAutomationElapsed, NonFiniteAndNegativeAreZeroAndLargeValuesAreCapped) {
    // Infinity becomes 0 and not the cap, since only finite values are capped: 1e300 comes down to
    // 315,576,000.
    const std::pair<double, double> rows[] = {
        {INFINITY, 0},
        {1e300, 315'576'000},
        {NAN, 0},
        {-5, 0},
        {75.8, 75.8},
    };
    for (const auto& [reported, clamped] : rows) {
        SCOPED_TRACE(reported);
        EXPECT_EQ(clampedElapsedSeconds(reported), clamped);
        // The entity is given the raw value, so its subtitle has to clamp by itself. Casting an
        // unclamped 1e300 or NaN to an integer would be undefined.
        const RecorderStatusEntity entity{RecorderAutomationState::paused, reported, ""};
        // The subtitle cuts the fraction: 75.8 reads "75 seconds".
        EXPECT_EQ(entity.displaySubtitle(), std::to_string(static_cast<long long>(clamped)) + " seconds");
    }
}

// An automation that answers from fixed values and counts what it was
// asked.
class ScriptedActions : public RecordingAutomationActions {
public:
    RecorderAutomationSnapshot snapshot;
    std::vector<RecordingWindowEntity> windowList;
    std::vector<RecordingMicrophoneEntity> microphoneList;
    // One value decides for every method: null means success, and anything else is passed on as
    // the failure.
    std::exception_ptr failure;
    // Raised by status() and start() only. The other methods answer without counting, so a check
    // on this says nothing about them.
    int calls = 0;
    std::optional<std::string> lastMicrophone;

    // Answers before it returns, as the other methods here do, so the cases that use it need no
    // event loop. Values are handed over even along with a failure.
    void status(AutomationCancellation, Answer<RecorderAutomationSnapshot> answer) override {
        ++calls;
        answer(snapshot, failure);
    }
    void start(std::optional<std::string>, std::optional<std::string> microphone, std::optional<std::string>,
               AutomationCancellation, Done done) override {
        ++calls;
        lastMicrophone = microphone;
        done(failure);
    }
    void pause(AutomationCancellation, Done done) override { done(failure); }
    void resume(AutomationCancellation, Done done) override { done(failure); }
    void stop(AutomationCancellation, Done done) override { done(failure); }
    void markMoment(AutomationCancellation, Done done) override { done(failure); }
    void microphones(AutomationCancellation, Answer<std::vector<RecordingMicrophoneEntity>> answer) override {
        answer(microphoneList, failure);
    }
    void windows(AutomationCancellation, Answer<std::vector<RecordingWindowEntity>> answer) override {
        answer(windowList, failure);
    }
};

// The returned lookup holds a reference, so `actions` has to outlive it. It succeeds at once with
// that object and passes over the cancellation.
RecordingActionsLookup lookupOf(ScriptedActions& actions) {
    return [&actions](AutomationCancellation, RecordingAutomationActions::Answer<RecordingAutomationActions*> a) {
        a(&actions, nullptr);
    };
}

TEST(RecordingIntents, ActionsAnswerTrueOrFalseWithTheTextAndOnlyCancellationFails) {
    ScriptedActions actions;
    std::optional<RecordingIntentResult> result;
    std::exception_ptr cancelled;
    // Overwrites both parts on each call, so the checks see the latest perform() and no leftovers
    // from an earlier one.
    const auto keep = [&](RecordingIntentResult r, std::exception_ptr c) {
        result = r;
        cancelled = c;
    };
    StartRecordingIntent(std::nullopt, "default").perform(lookupOf(actions), {}, keep);
    EXPECT_EQ(result, (RecordingIntentResult{true, "Recording started"}));
    EXPECT_EQ(actions.lastMicrophone, "default");

    // An ordinary failure becomes a result of false with the error's text, so a script can print
    // it like any other answer.
    actions.failure = std::make_exception_ptr(CatalogError::invalid("Pause requires an active recording."));
    PauseRecordingIntent().perform(lookupOf(actions), {}, keep);
    EXPECT_EQ(result, (RecordingIntentResult{false, "Pause requires an active recording."}));

    // A cancellation is not turned into a sentence. It comes back as the exception itself, and the
    // result is not looked at here.
    actions.failure = std::make_exception_ptr(CancellationError());
    StopRecordingIntent().perform(lookupOf(actions), {}, keep);
    EXPECT_EQ(describe(cancelled), "(cancelled)");

    // The intents are held by value as RecordingActionIntent, so whatever tells one action from
    // another has to survive that conversion.
    const std::pair<RecordingActionIntent, const char*> dialogs[] = {
        {StartRecordingIntent(), "Recording started"},
        {PauseRecordingIntent(), "Recording paused"},
        {ResumeRecordingIntent(), "Recording resumed"},
        {StopRecordingIntent(), "Recording stopped"},
        {MarkMomentIntent(), "Moment marked"},
    };
    // Without this the loop would still run into the cancellation set above.
    actions.failure = nullptr;
    for (const auto& [intent, dialog] : dialogs) {
        intent.perform(lookupOf(actions), {}, keep);
        EXPECT_EQ(result, (RecordingIntentResult{true, dialog}));
    }
}

TEST(RecordingIntents, TheStatusSentenceAndEntity) {
    ScriptedActions actions;
    // The fraction is there on purpose: the sentence and the subtitle both have to cut 75.8 to 75,
    // not round it to 76.
    actions.snapshot = {RecorderAutomationState::paused, 75.8, "Sync"};
    std::string dialog;
    RecorderStatusEntity entity;
    GetRecorderStatusIntent().perform(lookupOf(actions), {},
                                      [&](RecorderStatusEntity e, std::string d, std::exception_ptr) {
                                          entity = e;
                                          dialog = d;
                                      });
    EXPECT_EQ(dialog, "Mirvak is paused. Elapsed time: 75 seconds.");
    EXPECT_EQ(entity.displayTitle(), "Paused");
    EXPECT_EQ(entity.displaySubtitle(), "75 seconds");
    EXPECT_EQ(GetRecorderStatusIntent::dialog({RecorderAutomationState::idle, 0, ""}),
              "Mirvak is idle. Elapsed time: 0 seconds.");
    // The name has to match exactly. A capital letter gives no state instead of a near match.
    EXPECT_EQ(recorderAutomationState("recording"), RecorderAutomationState::recording);
    EXPECT_EQ(recorderAutomationState("Recording"), std::nullopt);
}

TEST(RecordingEntityQueries, IdentifiersKeepTheListsOrderAndAskOnlyWhenNeeded) {
    ScriptedActions actions;
    actions.snapshot = {RecorderAutomationState::recording, 3, "Sync"};
    std::vector<RecorderStatusEntity> statuses;
    const auto keepStatuses = [&](std::vector<RecorderStatusEntity> found, std::exception_ptr) { statuses = found; };
    // The recorder's status has a single id, "recorder". Any other id, or an empty list, is
    // answered with nothing and without asking the application, which the count of 0 below proves.
    RecorderStatusQuery::entities({"window"}, lookupOf(actions), {}, keepStatuses);
    EXPECT_TRUE(statuses.empty());
    RecorderStatusQuery::entities({}, lookupOf(actions), {}, keepStatuses);
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(actions.calls, 0);
    // Asking twice for the same id gives one entity, not two.
    RecorderStatusQuery::entities({"recorder", "recorder"}, lookupOf(actions), {}, keepStatuses);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].title, "Sync");

    // The second field is the window's title and the third its application, and the display text
    // puts the application first.
    EXPECT_EQ(RecordingWindowEntity::make({4211, "Team call", "Meet"}),
              (RecordingWindowEntity{"4211", "Meet \u2014 Team call"}));
    actions.windowList = {{"1", "A — one"}, {"2", "B — two"}, {"3", "C — three"}};
    std::vector<RecordingWindowEntity> windows{{"x", "x"}};
    // The ids work as a filter over the application's list: the result follows the list's order, 1
    // before 3. The repeated "3" adds nothing, and the unknown "99" is dropped without an error.
    RecordingWindowQuery::entities({"3", "1", "3", "99"}, lookupOf(actions), {},
                                   [&](std::vector<RecordingWindowEntity> found, std::exception_ptr) { windows = found; });
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].id, "1");
    EXPECT_EQ(windows[1].id, "3");
}

TEST_F(RecordingAutomationTest, TheMicrophoneListBeginsWithDefaultAndOffAndTheWindowListFollowsTheDesktop) {
    std::vector<RecordingMicrophoneEntity> microphones;
    bool answered = false;
    // Noting the answer in a flag, not by looking for a filled list, keeps a wrongly empty list
    // from turning into a timeout.
    automation.microphones(cancellation, [&](std::vector<RecordingMicrophoneEntity> list, std::exception_ptr) {
        microphones = list;
        answered = true;
    });
    ASSERT_TRUE(serveUntil([&] { return answered; }));
    const std::vector<RecordingMicrophoneEntity> expected{
        {"default", "System Default"}, {"off", "No Microphone"}, {"mic-a", "Desk microphone"}};
    EXPECT_EQ(microphones, expected);

    // The chosen window closed: listing the windows clears the choice.
    store().setWindowID(77u);
    // Window 77, chosen on the line before, is missing from what the desktop now offers.
    offeredWindows = {{4242, "Weekly sync", "Zoom"}};
    std::vector<RecordingWindowEntity> windows;
    // Reset because the flag is used twice: left at true, the second wait would end before the
    // windows had come.
    answered = false;
    automation.windows(cancellation, [&](std::vector<RecordingWindowEntity> list, std::exception_ptr) {
        windows = list;
        answered = true;
    });
    ASSERT_TRUE(serveUntil([&] { return answered; }));
    EXPECT_EQ(windows, (std::vector<RecordingWindowEntity>{{"4242", "Zoom \u2014 Weekly sync"}}));
    // The stale choice is already gone when the list is handed over, so a start that names no
    // window cannot pick up the closed one.
    EXPECT_EQ(store().windowID(), std::nullopt);
}

} // namespace
} // namespace mirvak
