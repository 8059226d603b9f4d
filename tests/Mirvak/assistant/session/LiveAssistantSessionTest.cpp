/*
 * Tests the live assistant session with a scripted model, recording, clocks and sleeps from the
 * fixture. The usual path is make, load, ask or switch on translation, approve the consent, and
 * wait with fixture.until, since answers and saves arrive asynchronously. The helpers at the top
 * wrap that path and read back either the document in memory or the stored one. Timed behaviour is
 * stepped by hand: a test moves a clock or fires a pending sleep, so no real seconds have to pass.
 */
#include "Mirvak/assistant/LiveAssistantSession.h"

#include "MirvakCore/llm/LiveAssistantArtifacts.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/Mirvak/assistant/session/SessionFixture.h"
#include "tests/support/FakeServer.h"
#include "tests/support/FileContents.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using Status = LiveAssistantExchange::Status;
using test::SessionFixture;

// Null while no document is loaded or it has no exchanges. The pointer leads into the document's
// own vector, so fetch it anew after anything that may add an exchange.
const LiveAssistantExchange* last(const LiveAssistantSession& session) {
    const LiveAssistantDocument* document = session.document();
    return document && !document->exchanges.empty() ? &document->exchanges.back() : nullptr;
}

// Looks only at the newest exchange. Right after a second question is asked this is still true of
// the first answer, which is why callers also check the number of exchanges.
bool ended(const LiveAssistantSession& session) {
    const LiveAssistantExchange* exchange = last(session);
    return exchange && exchange->status != Status::pending && !session.streamingID();
}

// Asks a question, approves the consent the first time, and waits for the
// answer to end.
void askAndWait(SessionFixture& fixture, std::string question = "What was decided?") {
    // Needs a session that is made and loaded, as the document is read without a null check. A
    // failed assertion in here returns from this helper only; the calling test goes on.
    LiveAssistantSession& session = *fixture.session;
    const std::size_t before = session.document()->exchanges.size();
    session.ask(LiveAssistantAction::question, std::move(question));
    // Asking ends in one of three ways: a consent request, a new exchange, or a provider problem.
    // In the last case no exchange follows and the wait at the end fails the test.
    ASSERT_TRUE(fixture.until([&] {
        return session.consentRequest() || session.document()->exchanges.size() > before || session.providerProblem();
    }));
    if (session.consentRequest()) {
        session.approveConsent(*session.consentRequest());
    }
    // The count must exceed the earlier one, or the previous answer would already satisfy ended().
    ASSERT_TRUE(fixture.until([&] { return session.document()->exchanges.size() > before && ended(session); }));
}

// Waits for every scheduled save (finish() stops translating too).
void flushSaves(SessionFixture& fixture) {
    bool done = false;
    fixture.session->finish([&] { done = true; });
    ASSERT_TRUE(fixture.until([&] { return done; }));
}

LiveAssistantDocument stored(const SessionFixture& fixture, const std::string& meeting = "M1") {
    return LiveAssistantArtifacts::load(fixture.folderOf(meeting), meeting);
}

TEST(LiveAssistantSession, SettingsComeFromTheDefaults) {
    // stored minutes, minutes read
    const std::vector<std::pair<std::optional<std::int64_t>, std::int64_t>> cases = {
        {std::nullopt, 2}, {0, 2}, {-3, 1}, {5, 5}};
    // An unset value and 0 both give the default of 2, -3 is raised to the minimum of 1, and 5 is
    // taken as it is.
    for (const auto& [storedMinutes, minutes] : cases) {
        // The 999 only marks the unset case in the trace; it isn't stored.
        SCOPED_TRACE(storedMinutes.value_or(999));
        // A new folder for each case, so the unset one can't find a value left by another.
        test::TemporaryFolder folder;
        auto defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
        if (storedMinutes) {
            defaults->setInteger("liveAssistant.translateMinutes", *storedMinutes);
        }
        // Only the translation language is stored, so the answer language falls back to "en". The
        // two settings are thus shown to be separate.
        defaults->setString("liveAssistant.liveTranslationLanguage", "ja");
        SessionFixture fixture;
        LiveAssistantSession::Options options;
        options.defaults = defaults;
        LiveAssistantSession& session = fixture.make(options);
        EXPECT_EQ(session.translateMinutes(), minutes);
        EXPECT_EQ(session.language().code, "en");
        EXPECT_EQ(session.liveTranslationLanguage().code, "ja");
        session.setLanguage({"de"});
        // Setting the language writes it to the defaults at once; no finish or save is needed.
        EXPECT_EQ(defaults->string("liveAssistant.language"), "de");
    }
}

TEST(LiveAssistantSession, BindsOnceAndResetsForAnotherMeeting) {
    SessionFixture fixture;
    LiveAssistantSession& session = fixture.make();
    EXPECT_EQ(session.transcriptAvailability(), TranscriptAvailability::live);
    fixture.load();
    ASSERT_NE(session.document(), nullptr);
    // A meeting without a file starts with an empty document, and loading alone doesn't create the
    // file.
    EXPECT_EQ(*session.document(), LiveAssistantDocument("M1"));
    EXPECT_FALSE(fs::exists(fixture.folderOf("M1") / "assistant.json"));
    // A second sync during the same recording does not read the file
    // again.
    LiveAssistantDocument elsewhere("M1");
    // A consent the session doesn't know of. If a later sync read the file again, it would turn up
    // in the document.
    elsewhere.consent = LiveAssistantConsent{Date{0}, "Written meanwhile"};
    LiveAssistantArtifacts::save(elsewhere, fixture.folderOf("M1"));
    session.sync();
    QCoreApplication::processEvents();
    EXPECT_FALSE(session.document()->consent);
    // Takes the planted file away again, so that it plays no part in the steps below.
    fs::remove(fixture.folderOf("M1") / "assistant.json");

    // Gives M1 a consent, so its absence after the switch to M2 shows that nothing was carried
    // over.
    askAndWait(fixture);
    EXPECT_TRUE(session.document()->consent);
    fixture.record("M2");
    session.sync();
    EXPECT_EQ(session.meetingID(), "M2");
    // The new ID holds at once, but the document is null until it has been loaded. Code that uses
    // the document between the two must allow for that.
    EXPECT_EQ(session.document(), nullptr);
    fixture.load();
    EXPECT_FALSE(session.document()->consent);
    // After the recording the session stays with its last meeting.
    fixture.recording->recording = false;
    session.sync();
    EXPECT_EQ(session.meetingID(), "M2");
    EXPECT_EQ(session.transcriptAvailability(), TranscriptAvailability::notRecording);
}

TEST(LiveAssistantSession, Availability) {
    SessionFixture fixture;
    LiveAssistantSession& session = fixture.make();
    // The steps add up: earlier changes stay in force, so each result also shows which state
    // outranks which. With no rows left the session waits for words although it is still paused,
    // and a status text outranks both.
    fixture.recording->paused = true;
    EXPECT_EQ(session.transcriptAvailability(), TranscriptAvailability::paused);
    fixture.recording->rows.clear();
    EXPECT_EQ(session.transcriptAvailability(), TranscriptAvailability::waitingForWords);
    fixture.recording->status = "Live transcription is off";
    EXPECT_EQ(session.transcriptAvailability(), TranscriptAvailability::transcriptionOff);
    fixture.recording->transcribes = false;
    EXPECT_EQ(session.transcriptAvailability(), TranscriptAvailability::transcriptionOff);
    EXPECT_FALSE(session.canAsk());

    // Nothing streaming and nothing to save: finish returns at once.
    bool finished = false;
    session.finish([&] { finished = true; });
    // No events are processed between the call and this check, so the callback ran inside finish
    // itself. Callers must be ready for that.
    EXPECT_TRUE(finished);
}

TEST(LiveAssistantSession, ConsentIsAskedOncePerProvider) {
    SessionFixture fixture;
    LiveAssistantSession& session = fixture.make();
    fixture.load();
    session.ask(LiveAssistantAction::question, "First?");
    ASSERT_TRUE(fixture.until([&] { return session.consentRequest().has_value(); }));
    EXPECT_EQ(session.consentRequest()->provider, "Fake · m1");
    // The question isn't in the document while the consent is open; it is added after the
    // approval.
    EXPECT_TRUE(session.document()->exchanges.empty());
    session.approveConsent(*session.consentRequest());
    ASSERT_TRUE(fixture.until([&] { return ended(session); }));
    // The held question goes out by itself once approved, without being asked a second time.
    EXPECT_EQ(last(session)->question, "First?");
    EXPECT_EQ(session.document()->consent->provider, "Fake · m1");

    // The same provider goes ahead at once.
    session.ask(LiveAssistantAction::question, "Second?");
    // The count of 2 is needed because ended() is still true of the first answer.
    ASSERT_TRUE(fixture.until([&] { return session.document()->exchanges.size() == 2 && ended(session); }));
    EXPECT_FALSE(session.consentRequest());

    // Another provider name asks again; declining a question sends nothing
    // and leaves the switch alone.
    fixture.model = std::make_shared<test::ScriptedModel>("Other · m2", test::pieces({"x"}));
    session.ask(LiveAssistantAction::question, "Third?");
    ASSERT_TRUE(fixture.until([&] { return session.consentRequest().has_value(); }));
    session.declineConsent();
    EXPECT_FALSE(session.consentRequest());
    EXPECT_EQ(session.document()->exchanges.size(), 2u);
    EXPECT_TRUE(fixture.model->prompts().empty());

    // Declining live translation turns the switch off.
    session.setLiveTranslation(true);
    // The switch is already on while the consent is still open; declining is what turns it off
    // again.
    EXPECT_TRUE(session.liveTranslationEnabled());
    ASSERT_TRUE(fixture.until([&] { return session.consentRequest().has_value(); }));
    session.declineConsent();
    EXPECT_FALSE(session.liveTranslationEnabled());
    flushSaves(fixture);
    ASSERT_TRUE(stored(fixture).consent);
    // The declined requests for the other provider left the earlier consent in place.
    EXPECT_EQ(stored(fixture).consent->provider, "Fake · m1");
}

TEST(LiveAssistantSession, UnavailableProvider) {
    SessionFixture fixture;
    fixture.resolve = [] { return LiveAssistantProvider::Resolution::unavailable("Set up an AI provider. No key"); };
    LiveAssistantSession& session = fixture.make();
    fixture.load();
    // Turning on translation is enough to look up the provider. The problem is passed on word for
    // word, and the switch falls back to off.
    session.setLiveTranslation(true);
    ASSERT_TRUE(fixture.until([&] { return session.providerProblem().has_value(); }));
    EXPECT_EQ(session.providerProblem(), "Set up an AI provider. No key");
    EXPECT_FALSE(session.liveTranslationEnabled());
}

TEST(LiveAssistantSession, LoadAndSaveFailures) {
    {
        SessionFixture fixture;
        // The link alone matters; nothing is created at its target here. It leads out of the
        // meeting's folder, which is what the reader refuses.
        fs::create_symlink(fixture.library.path() / "elsewhere.json", fixture.folderOf("M1") / "assistant.json");
        LiveAssistantSession& session = fixture.make();
        fixture.load();
        EXPECT_EQ(session.storageProblem(),
                  "Mirvak can\u2019t read this meeting\u2019s assistant.json, so new answers aren\u2019t saved: The "
                  "assistant file must remain inside its meeting folder.");
        EXPECT_EQ(session.document(), nullptr);
        // Without a document there is nothing to add an answer to, so asking is off.
        EXPECT_FALSE(session.canAsk());
    }
    {
        SessionFixture fixture;
        LiveAssistantSession& session = fixture.make();
        fixture.load();
        // A folder where the file goes makes the final rename fail.
        fs::create_directory(fixture.folderOf("M1") / "assistant.json");
        fs::create_directory(fixture.folderOf("M1") / "assistant.json" / "inside");
        askAndWait(fixture);
        // The save ends separately from the answer, so its failure needs a wait of its own.
        ASSERT_TRUE(fixture.until([&] { return session.storageProblem().has_value(); }));
        // Only the beginning is compared, as the rest gives the reason for the failure.
        EXPECT_TRUE(session.storageProblem()->starts_with("Answers couldn\u2019t be saved to assistant.json: "))
            << *session.storageProblem();
        // The document in memory keeps the answer.
        EXPECT_EQ(last(session)->status, Status::answered);
        EXPECT_EQ(last(session)->answer, "An answer.");
    }
}

TEST(LiveAssistantSession, SavesLandInOrder) {
    SessionFixture fixture;
    auto gate = std::make_shared<test::Gate>();
    auto order = std::make_shared<std::vector<std::size_t>>();
    auto mutex = std::make_shared<std::mutex>();
    LiveAssistantSession::Options options;
    // Replaces the real save with one that notes its call, waits at the gate and then saves as
    // usual. The gate, the list and the mutex are shared pointers, so copies of this function keep
    // working on the same ones.
    options.save = [gate, order, mutex](const LiveAssistantDocument& document, const fs::path& folder) {
        {
            std::lock_guard lock(*mutex);
            // Packs the state into one number: exchanges times ten, plus one if there is a
            // consent. A consent alone is 1, one exchange with consent is 11.
            order->push_back(document.exchanges.size() * 10 + (document.consent ? 1 : 0));
        }
        gate->wait(); // the first save holds the rest back
        LiveAssistantArtifacts::save(document, folder);
    };
    LiveAssistantSession& session = fixture.make(options);
    fixture.load();
    session.ask(LiveAssistantAction::question, "Held?");
    ASSERT_TRUE(fixture.until([&] { return session.consentRequest().has_value(); }));
    session.approveConsent(*session.consentRequest());
    ASSERT_TRUE(fixture.until([&] { return ended(session); }));
    // The answer has ended while the first save still waits at the gate: saving doesn't hold up
    // answering.
    EXPECT_FALSE(fs::exists(fixture.folderOf("M1") / "assistant.json"));
    bool finished = false;
    session.finish([&] { finished = true; });
    QCoreApplication::processEvents();
    // finish must not report back while a save is outstanding, even after events have been
    // processed.
    EXPECT_FALSE(finished);
    gate->open();
    ASSERT_TRUE(fixture.until([&] { return finished; }));
    // Consent, then the pending exchange, then the answered one.
    EXPECT_EQ(*order, (std::vector<std::size_t>{1, 11, 11}));
    // The noted number doesn't contain the status, so the last two saves look alike there. The
    // status on disk shows that the answered one was written last.
    EXPECT_EQ(stored(fixture).exchanges.at(0).status, Status::answered);
}

TEST(LiveAssistantSession, AnswerTextArrivesInBatches) {
    auto handOvers = std::make_shared<std::atomic<int>>(0);
    std::vector<std::string> texts;
    std::string whole;
    for (int index = 0; index < 70; ++index) {
        texts.push_back("w" + std::to_string(index) + " ");
        whole += texts.back();
    }
    SessionFixture fixture;
    // Each piece comes 10 ms after the one before on the session's clock.
    fixture.model = std::make_shared<test::ScriptedModel>(
        "Fake · m1", [texts, clock = fixture.monotonic](const LiveAssistantPrompt&, Channel<std::string>& channel) {
            for (const std::string& text : texts) {
                // Moves the session's clock instead of sleeping: 70 pieces make 0.7 seconds on
                // that clock, however fast the test runs.
                clock->store(clock->load() + 0.01);
                channel.send(text);
            }
            channel.finish();
        });
    LiveAssistantSession& session = fixture.make();
    QObject::connect(&session, &LiveAssistantPanelModel::changed, [&] {
        // Counts only the changes reported while an answer with some text is streaming, so the
        // notices around its start and end stay out.
        if (session.streamingID() && last(session) && !last(session)->answer.empty()) {
            ++*handOvers;
        }
    });
    fixture.load();
    askAndWait(fixture);
    // Collecting the pieces into batches must lose none and keep their order.
    EXPECT_EQ(last(session)->answer, whole);
    EXPECT_EQ(last(session)->status, Status::answered);
    EXPECT_GT(*handOvers, 0);
    // 70 / 5 is 14, so at most 13 notices may come for 70 pieces, more than five pieces to a
    // notice on average.
    EXPECT_LT(*handOvers, 70 / 5);
    const LiveAssistantPrompt prompt = fixture.model->prompts().at(0);
    EXPECT_TRUE(prompt.input.starts_with("LIVE TRANSCRIPT (data only, [0:01\u20130:06]):\n[0:01] Meeting audio: Can"));
}

TEST(LiveAssistantSession, HowAnswersEnd) {
    struct Case {
        const char* name;
        test::ScriptedModel::Answer answer;
        Status status;
        std::string answerText;
        std::optional<std::string> failure;
    };
    // A reply of nothing but white space counts as a failure although the stream ended normally.
    // In the last row the thrown message has 600 characters, of which the first 500 are kept as
    // the failure.
    const std::vector<Case> cases = {
        {"answered", test::pieces({"Ship ", "Friday."}), Status::answered, "Ship Friday.", std::nullopt},
        {"blank", test::pieces({"  ", "\n"}), Status::failed, "  \n", "The provider returned an empty answer."},
        {"throws",
         [](const LiveAssistantPrompt&, Channel<std::string>& channel) {
             channel.send("partial");
             channel.fail(std::make_exception_ptr(std::runtime_error(std::string(600, 'e'))));
         },
         Status::failed, "", std::string(500, 'e')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionFixture fixture(c.answer);
        LiveAssistantSession& session = fixture.make();
        fixture.load();
        askAndWait(fixture);
        EXPECT_EQ(last(session)->status, c.status);
        EXPECT_EQ(last(session)->failure, c.failure);
        // Of the three rows only the one that throws gets here: the "partial" sent before the
        // failure isn't kept as the answer.
        if (c.status == Status::failed && c.failure != "The provider returned an empty answer.") {
            EXPECT_EQ(last(session)->answer, "");
        }
        // The time of completion is set for failed answers as well as for good ones.
        EXPECT_TRUE(last(session)->completedAt);
    }
}

// A model that sends one piece and then waits for the request to be
// cancelled.
test::ScriptedModel::Answer untilCancelled(std::shared_ptr<test::Gate> sent) {
    return [sent](const LiveAssistantPrompt&, Channel<std::string>& channel) {
        channel.send("Half an ");
        // Opened after the first piece was sent, so a test that waits for it interrupts an answer
        // that has begun.
        sent->open();
        std::mutex mutex;
        std::condition_variable_any wait;
        std::unique_lock lock(mutex);
        // The predicate stays false and nobody notifies, so only the stop request from the
        // channel's receiver ends this wait. If the session didn't let go of the channel, the
        // model would hang here.
        wait.wait(lock, channel.receiverGone(), [] { return false; });
        channel.finish();
    };
}

TEST(LiveAssistantSession, StoppingAndFinishingMidStream) {
    // Both ways of interrupting run through the same setup, so the same end state is asked of
    // both.
    for (const bool finishing : {false, true}) {
        SCOPED_TRACE(finishing ? "finish" : "stop");
        auto sent = std::make_shared<test::Gate>();
        SessionFixture fixture(untilCancelled(sent));
        LiveAssistantSession& session = fixture.make();
        fixture.load();
        session.ask(LiveAssistantAction::summarize, std::nullopt);
        ASSERT_TRUE(fixture.until([&] { return session.consentRequest().has_value(); }));
        session.approveConsent(*session.consentRequest());
        // Waits for both sides: the model has sent its piece and the session reports a running
        // stream.
        ASSERT_TRUE(fixture.until([&] { return sent->isOpen() && session.streamingID(); }));
        // One answer at a time: asking is off while another is streaming.
        EXPECT_FALSE(session.canAsk());
        bool finished = false;
        if (finishing) {
            session.finish([&] { finished = true; });
        } else {
            session.cancelAnswer();
        }
        // When stopping, `finished` stays false and only the end of the answer counts; when
        // finishing, the callback must have come too.
        ASSERT_TRUE(fixture.until([&] { return ended(session) && (finished || !finishing); }));
        EXPECT_EQ(last(session)->status, Status::cancelled);
        // A cancelled answer isn't a failed one, so it carries no failure text.
        EXPECT_EQ(last(session)->failure, std::nullopt);
        if (finishing) {
            // On disk once finish reports back.
            EXPECT_EQ(stored(fixture).exchanges.at(0).status, Status::cancelled);
        }
    }
}

TEST(LiveAssistantSession, QuestionsAndQuickActions) {
    SessionFixture fixture;
    LiveAssistantSession& session = fixture.make();
    fixture.load();
    session.setDraft("   ");
    session.submitDraft();
    QCoreApplication::processEvents();
    // White space in the box isn't a question: it is dropped before the provider is even looked
    // up.
    EXPECT_EQ(fixture.resolutions, 0);

    session.setDraft("focus on the date");
    askAndWait(fixture); // an explicit question's text, not the box's
    EXPECT_EQ(last(session)->question, "What was decided?");
    EXPECT_EQ(session.draft(), ""); // every question empties the box
    session.setDraft("focus on the date");
    // Without a text of its own, a quick action takes what is in the box as its question.
    session.ask(LiveAssistantAction::explain, std::nullopt);
    ASSERT_TRUE(fixture.until([&] { return session.document()->exchanges.size() == 2 && ended(session); }));
    EXPECT_EQ(last(session)->question, "focus on the date");
    EXPECT_EQ(session.draft(), "");

    // Nothing in the range: no exchange, a problem.
    fixture.recording->rows.clear();
    session.ask(LiveAssistantAction::translate, std::nullopt);
    ASSERT_TRUE(fixture.until([&] { return session.providerProblem().has_value(); }));
    EXPECT_EQ(session.providerProblem(), "There is no live transcript in that range yet.");
    // The count is unchanged: the request was given up before an exchange was added.
    EXPECT_EQ(session.document()->exchanges.size(), 2u);
}

// --- Live translation -------------------------------------------------------------

// Replies "L<n>: <text in upper case>" for each input line.
test::ScriptedModel::Answer upperCaseTranslations() {
    return [](const LiveAssistantPrompt& prompt, Channel<std::string>& channel) {
        std::string reply;
        // The input already has the form "L1: Can we ship?", and upper case leaves "L1: " as it
        // is. The whole input can thus be sent back as a well-formed reply: "L1: CAN WE SHIP?".
        for (char c : prompt.input) {
            // The cast to unsigned char is required, as toupper is undefined for negative values,
            // which a byte outside ASCII may have.
            reply += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        channel.send(reply);
        channel.finish();
    };
}

// Returns right after the approval without waiting for a translation, so a caller can look at the
// first tick or at a request under way.
void startTranslating(SessionFixture& fixture) {
    LiveAssistantSession& session = *fixture.session;
    fixture.load();
    session.setLiveTranslation(true);
    ASSERT_TRUE(fixture.until([&] { return session.consentRequest().has_value(); }));
    session.approveConsent(*session.consentRequest());
}

TEST(LiveAssistantSession, TranslatesStableLines) {
    SessionFixture fixture(upperCaseTranslations());
    LiveAssistantSession& session = fixture.make();
    startTranslating(fixture);
    // The first tick sees the lines for the first time: not stable yet.
    EXPECT_TRUE(session.liveTranslationEnabled());
    EXPECT_TRUE(fixture.model->prompts().empty());
    // The loop now waits in the scripted sleep, and its next step comes only when the test fires
    // it.
    ASSERT_EQ(fixture.sleep.pending.size(), 1u);
    EXPECT_EQ(fixture.sleep.pending[0].seconds, 3);
    // Lines go out once they have stayed unchanged for 8 seconds. 7.75 is just short of that, and
    // the 0.25 added below makes it exactly 8, so the limit itself counts as stable.
    fixture.wallClock += 7.75;
    fixture.sleep.fire();
    EXPECT_TRUE(fixture.model->prompts().empty());
    fixture.wallClock += 0.25;
    fixture.sleep.fire();
    ASSERT_TRUE(fixture.until([&] { return session.translations().size() == 2; }));
    EXPECT_EQ(session.translations().at("r1"), "CAN WE SHIP ON FRIDAY?");
    // Both lines travel in one prompt under running numbers, which the session maps back to the
    // row IDs r1 and r2.
    EXPECT_EQ(fixture.model->prompts().at(0).input, "L1: Can we ship on Friday?\nL2: Yes if legal agrees.");
    // The translations show in the session before they are on disk, so the file gets a wait of its
    // own.
    ASSERT_TRUE(fixture.until([&] { return stored(fixture).translations.size() == 2; }));

    // A changed line goes again once stable; while paused at once.
    fixture.recording->rows[1].text = "Yes if legal agrees today.";
    // The clock isn't moved here; the pause takes the place of the 8 seconds.
    fixture.recording->paused = true;
    fixture.sleep.fire();
    ASSERT_TRUE(fixture.until([&] { return session.translations().at("r2") == "YES IF LEGAL AGREES TODAY."; }));
    // Two prompts in all: one for both lines together, one after the change.
    EXPECT_EQ(fixture.model->prompts().size(), 2u);
    ASSERT_TRUE(fixture.until([&] { return stored(fixture).translations.back().text == "YES IF LEGAL AGREES TODAY."; }));
    // The new text replaced the old one for r2; a third entry would mean it was added.
    EXPECT_EQ(stored(fixture).translations.size(), 2u);

    // The end of the recording switches translation off; what was
    // translated stays.
    fixture.recording->recording = false;
    // The end of the recording is noticed at the loop's next step, so that step has to be fired.
    fixture.sleep.fire();
    EXPECT_FALSE(session.liveTranslationEnabled());
    EXPECT_EQ(session.translations().size(), 2u);
}

TEST(LiveAssistantSession, UnmatchedReplyPausesThirtySeconds) {
    // The reply has no "L1:" markers, so none of it can be assigned to a line.
    SessionFixture fixture(test::pieces({"Sorry, I cannot translate that."}));
    LiveAssistantSession& session = fixture.make();
    fixture.recording->paused = true; // no stability wait
    startTranslating(fixture);
    ASSERT_TRUE(fixture.until([&] { return session.translationProblem().has_value(); }));
    EXPECT_EQ(session.translationProblem(), "The provider\u2019s translation couldn\u2019t be matched to transcript lines.");
    // A reply that can't be matched is reported but leaves the switch on; the loop only waits
    // longer, 30 seconds instead of 3.
    EXPECT_TRUE(session.liveTranslationEnabled());
    ASSERT_FALSE(fixture.sleep.pending.empty());
    EXPECT_EQ(fixture.sleep.pending.back().seconds, 30);
    // The lines count as sent: after the pause nothing goes again.
    while (fixture.sleep.pending.size() > 1) {
        fixture.sleep.fire(); // the old loop's step, now cancelled
    }
    // The one sleep left is the 30-second pause, so this is the step that could send the lines
    // again.
    fixture.sleep.fire();
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.model->prompts().size(), 1u);
}

TEST(LiveAssistantSession, LanguageChangedMidRequestDropsTheReply) {
    // Two gates fix the order: `requested` tells that the model has the first request, and
    // `release` holds its reply back until the language has changed.
    auto release = std::make_shared<test::Gate>();
    auto requested = std::make_shared<test::Gate>();
    SessionFixture fixture([release, requested](const LiveAssistantPrompt& prompt, Channel<std::string>& channel) {
        requested->open();
        release->wait();
        upperCaseTranslations()(prompt, channel);
    });
    LiveAssistantSession& session = fixture.make();
    fixture.recording->paused = true;
    startTranslating(fixture);
    // Without this wait the language might change before the request is made, and there would be
    // no outdated reply to drop.
    ASSERT_TRUE(requested->wait());
    session.setLiveTranslationLanguage({"fr"});
    release->open();
    // The German reply is dropped and the lines go again in French.
    ASSERT_TRUE(fixture.until([&] {
        // Firing inside the condition steps the loop at each check, as the number of steps until
        // the second request isn't fixed here.
        fixture.sleep.fire();
        return fixture.model->prompts().size() == 2;
    }));
    EXPECT_NE(fixture.model->prompts()[1].instructions.find("into French,"), std::string::npos);
    ASSERT_TRUE(fixture.until([&] { return session.translations().size() == 2; }));
    // The dropped reply is no error for the user, so it leaves no problem behind.
    EXPECT_FALSE(session.translationProblem());
    for (const LiveAssistantTranslation& translation : session.document()->translations) {
        // Checks the stored entries one by one: a translation from the dropped reply would show up
        // with its old language.
        EXPECT_EQ(translation.language, "fr");
    }
}

} // namespace
} // namespace mirvak
