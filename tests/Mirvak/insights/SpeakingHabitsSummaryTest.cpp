// The speaking-habits card's loading: a scripted service whose answers the
// test gives when it chooses (no sleeps), then the real service over
// meeting folders; and pictures of each state, light and dark, wide and
// narrow, for a person to look at.
#include "Mirvak/insights/SpeakingHabitsContent.h"
#include "Mirvak/insights/SpeakingHabitsMetric.h"
#include "Mirvak/insights/SpeakingHabitsSummary.h"
#include "Mirvak/meeting/FillerChips.h"
#include "Mirvak/meeting/MeetingInsightsService.h"
#include "Mirvak/ui/SkeletonBlock.h"
#include "Mirvak/ui/SkeletonShimmer.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <unicode/locid.h>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <stdexcept>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using Shown = SpeakingHabitsContentRules::Shown;
using Listing = SpeakingHabitsSummary::Listing;

// Waits for a condition instead of a fixed time. Callers assert the returned value, so a condition
// that is not met in time fails the test at the wait and not at a later null pointer.
bool serveUntil(const std::function<bool()>& done) { return processEventsUntil(done, std::chrono::seconds(20)); }

// Serves the event loop a little, for answers that must change nothing:
// there is no event to wait for.
void settle() {
    // The steady clock does not jump when the system time is changed, so the window stays at 100
    // milliseconds. Each pass handles pending events for at most about 10 of them.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

SpeakingHabits counted(std::int64_t meetings, std::optional<double> share = 0.42) {
    SpeakingHabits habits;
    habits.meetingCount = meetings;
    habits.averageTalkShare = share;
    habits.averageWordsPerMinute = 149.5;
    habits.topFillers = {{"um", 6}, {"like", 4}, {"you know", 3}, {"so", 2}, {"actually", 1}};
    habits.fillerCount = 16;
    habits.words = 1'000;
    return habits;
}

// A service that keeps every request and answers it only when told.
struct ScriptedService {
    struct Request {
        Listing entries;
        // Shares its state with the card's stop source, so a test can see here that the card asked
        // this load to stop, even after the card is gone.
        std::stop_token stop;
        // Left unanswered, the promise breaks when the request is destroyed and its future then
        // holds an error, so the service has to live at least as long as a card that is still
        // waiting.
        std::promise<SpeakingHabits> answer;
    };
    // Requests are kept in call order and not removed, so an index names one load for the whole
    // test. Appending to a deque leaves references to earlier requests valid.
    std::deque<Request> requests;

    // The returned function captures this service by pointer, so declare the service before the
    // card that uses it. The date it receives is ignored.
    SpeakingHabitsSummary::Load load() {
        return [this](const Listing& entries, Date, std::stop_token stop) {
            requests.push_back({entries, std::move(stop), {}});
            // The future is taken from the promise already stored in the queue, the same one the
            // test answers later. A promise gives out its future only once.
            return requests.back().answer.get_future();
        };
    }
};

// The folders are made-up paths, which is enough for the scripted service because it stores the
// listing without opening anything. Each call returns a new shared pointer, so two listings of
// equal length still compare as different.
Listing listing(std::size_t count) {
    std::vector<ArchiveEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        entries.emplace_back(fs::path("/nowhere") / std::to_string(i), Meeting("Call", 0, {}, std::nullopt));
    }
    return std::make_shared<const std::vector<ArchiveEntry>>(std::move(entries));
}

// ICU's default locale is global to the process. The fixture sets it to US English so that texts
// such as "42%" do not depend on the machine, and puts the earlier one back so that other tests
// are not affected.
class SpeakingHabitsSummaryTest : public testing::Test {
protected:
    SpeakingHabitsSummaryTest() {
        // ICU calls return without doing their work when the status passed in already holds a
        // failure, so it has to start at zero.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    ~SpeakingHabitsSummaryTest() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous_, status);
    }

    // A fixture member outlives the local variables of a test body, so cards created there are
    // destroyed before the service they point to.
    ScriptedService service;

private:
    // Member initializers run before the constructor body, so this holds the locale from before
    // the fixture changed it.
    icu::Locale previous_ = icu::Locale::getDefault();
};

TEST_F(SpeakingHabitsSummaryTest, ThePlaceholderUntilTheFirstResultThenTheFigures) {
    const Listing entries = listing(3);
    SpeakingHabitsSummary summary(entries, 1, service.load(), Theme{});
    EXPECT_TRUE(service.requests.empty()) << "nothing loads before the card is shown";
    ASSERT_TRUE(summary.placeholder());
    summary.resize(900, 200);
    summary.show();
    // No events are served between show() and this check: showing the card must ask for its load
    // directly.
    ASSERT_EQ(service.requests.size(), 1u);
    // Compares the shared pointers, so an equal copy of the list would fail.
    EXPECT_EQ(service.requests[0].entries, entries) << "the listing is shared, not copied";
    EXPECT_TRUE(summary.loading());
    EXPECT_EQ(summary.shown(), Shown::placeholder);
    SkeletonShimmer* placeholder = summary.placeholder();
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->accessibleName().toStdString(), "Loading speaking habits");
    // Three metrics of two shapes each, and three chips.
    const auto blocks = placeholder->content()->findChildren<SkeletonBlock*>();
    ASSERT_EQ(blocks.size(), 9);
    std::vector<int> widths;
    for (SkeletonBlock* block : blocks) {
        widths.push_back(block->sizeHint().width());
    }
    // Label and value widths alternate for the three metrics (84, 64), then come the chips (52,
    // 44, 60). The order is that of the child widgets, so creating the blocks in another order
    // fails here too.
    EXPECT_EQ(widths, (std::vector<int>{84, 64, 84, 64, 84, 64, 52, 44, 60}));
    EXPECT_FALSE(summary.content());
    EXPECT_FALSE(summary.invitation());

    service.requests[0].answer.set_value(counted(2));
    // Fulfilling the promise does not touch the widgets by itself; the card takes the result over
    // while events are served, hence the wait before looking at its content.
    ASSERT_TRUE(serveUntil([&] { return summary.content() != nullptr; }));
    EXPECT_FALSE(summary.loading());
    EXPECT_FALSE(summary.placeholder());
    SpeakingHabitsContent* content = summary.content();
    ASSERT_EQ(content->metrics().size(), 3u);
    EXPECT_EQ(content->metrics()[0]->accessibleName().toStdString(), "Your talk share 42%");
    EXPECT_EQ(content->metrics()[1]->accessibleName().toStdString(), "Your pace 150 wpm");
    EXPECT_EQ(content->metrics()[0]->toolTip().toStdString(),
              "Average share of talk time in meetings where both your microphone and meeting audio were transcribed");
    ASSERT_TRUE(content->chips());
    // One chip for each entry of the filler list in counted(), not for each of the 16 occurrences.
    EXPECT_EQ(content->chips()->chips().size(), 5u);
    EXPECT_FALSE(content->noFillers());
    EXPECT_EQ(content->footnote()->text().toStdString(), "From 2 transcribed meetings. Calculated on this computer.");
    EXPECT_EQ(summary.loadRuns(), 1);
}

// The invitation when no meeting counted, when the load failed (nothing of
// the failure shown), and "No filler words detected." without fillers.
TEST_F(SpeakingHabitsSummaryTest, TheInvitationAndTheFillerLine) {
    SpeakingHabits noFillers = counted(1, std::nullopt);
    // List and count are cleared together to keep the data consistent. The thousand words stay, so
    // this is a meeting with speech but no fillers, unlike one without words.
    noFillers.topFillers.clear();
    noFillers.fillerCount = 0;
    // the answer (none: the load fails), what shows
    struct Case {
        const char* name;
        std::optional<SpeakingHabits> answer;
        Shown shown;
    };
    const Case cases[] = {
        {"no meeting counted", SpeakingHabits{}, Shown::invitation},
        {"the load failed", std::nullopt, Shown::invitation},
        {"one meeting without fillers", noFillers, Shown::figures},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // A new service for each case keeps its request at index 0. It is declared before the card
        // and so destroyed after it.
        ScriptedService scripted;
        SpeakingHabitsSummary summary(listing(1), 1, scripted.load(), Theme{});
        summary.show();
        ASSERT_EQ(scripted.requests.size(), 1u);
        if (each.answer) {
            scripted.requests[0].answer.set_value(*each.answer);
        } else {
            scripted.requests[0].answer.set_exception(std::make_exception_ptr(std::runtime_error("disk gone")));
        }
        // Waits for the end of loading rather than for a certain widget, because the cases end in
        // different ones and a failed load must end loading as well.
        ASSERT_TRUE(serveUntil([&] { return !summary.loading(); }));
        EXPECT_EQ(summary.shown(), each.shown);
        if (each.shown == Shown::invitation) {
            ASSERT_TRUE(summary.invitation());
            EXPECT_EQ(summary.invitation()->text().toStdString(),
                      "Transcribe a meeting to see how much you talk, how fast, and which filler words you use.");
            EXPECT_TRUE(summary.invitation()->wordWrap());
            EXPECT_FALSE(summary.content());
            // Counting all labels under the card catches an additional one that would show the
            // exception's text.
            EXPECT_EQ(summary.findChildren<QLabel*>().size(), 1) << "the invitation alone, no failure text";
        } else {
            ASSERT_TRUE(summary.content());
            EXPECT_FALSE(summary.content()->chips());
            ASSERT_TRUE(summary.content()->noFillers());
            EXPECT_EQ(summary.content()->noFillers()->text().toStdString(), "No filler words detected.");
            // The answer has no talk share, so the first metric shows the dash while the other
            // figures remain.
            EXPECT_EQ(summary.content()->metrics()[0]->metric().value, "\u2014");
            EXPECT_EQ(summary.content()->footnote()->text().toStdString(),
                      "From 1 transcribed meeting. Calculated on this computer.");
        }
    }
}

// A new revision keeps the figures on screen until its own result; the
// result of a revision that was replaced is dropped, and its load was told
// to stop.
TEST_F(SpeakingHabitsSummaryTest, NewRevisionsKeepTheFiguresAndDropReplacedResults) {
    SpeakingHabitsSummary summary(listing(1), 1, service.load(), Theme{});
    summary.show();
    service.requests[0].answer.set_value(counted(1));
    ASSERT_TRUE(serveUntil([&] { return summary.content() != nullptr; }));
    SpeakingHabitsContent* first = summary.content();

    // Each new revision starts its load at once, without waiting for the one before. Revision n is
    // therefore request n - 1 throughout this test.
    summary.setInputs(listing(2), 2);
    summary.setInputs(listing(3), 3);
    ASSERT_EQ(service.requests.size(), 3u);
    EXPECT_TRUE(service.requests[1].stop.stop_requested()) << "revision 2 was replaced";
    EXPECT_FALSE(service.requests[2].stop.stop_requested());
    EXPECT_FALSE(summary.loading()) << "figures exist, so no placeholder";
    // The same pointer as before: the content widget is kept, not rebuilt with equal figures.
    EXPECT_EQ(summary.content(), first);
    EXPECT_FALSE(summary.placeholder());

    // The replaced load answers anyway: nothing changes.
    service.requests[1].answer.set_value(counted(7));
    // The late answer carries 7 meetings, a count used nowhere else in this test, so it would be
    // noticed below if the card took it.
    settle();
    EXPECT_EQ(summary.content(), first);
    EXPECT_EQ(summary.habits()->meetingCount, 1);

    // The same revision again starts nothing.
    summary.setInputs(listing(3), 3);
    EXPECT_EQ(service.requests.size(), 3u);

    service.requests[2].answer.set_value(counted(3));
    // Content already exists from revision 1, so waiting for it would return at once with the old
    // figures. The meeting count is what tells the new result from the old.
    ASSERT_TRUE(serveUntil([&] { return summary.habits()->meetingCount == 3; }));
    ASSERT_TRUE(summary.content());
    EXPECT_EQ(summary.content()->footnote()->text().toStdString(),
              "From 3 transcribed meetings. Calculated on this computer.");

    // A later failure clears the figures for the invitation.
    summary.setInputs(listing(4), 4);
    service.requests[3].answer.set_exception(std::make_exception_ptr(std::runtime_error("gone")));
    ASSERT_TRUE(serveUntil([&] { return summary.invitation() != nullptr; }));
    // The old result itself has to go, not just its widgets: what the card shows for the next
    // revision depends on whether a result is held.
    EXPECT_FALSE(summary.habits());
    // Without figures, the next revision shows the placeholder; a
    // cancellation the card did not ask for ends it like a failure.
    summary.setInputs(listing(5), 5);
    EXPECT_TRUE(summary.placeholder());
    service.requests[4].answer.set_exception(std::make_exception_ptr(CancellationError()));
    ASSERT_TRUE(serveUntil([&] { return summary.invitation() != nullptr; }));
    EXPECT_FALSE(summary.loading());
}

TEST_F(SpeakingHabitsSummaryTest, TheCardsEndStopsItsLoad) {
    // Declared outside the block so that the token can still be asked after the card is destroyed.
    std::stop_token stop;
    {
        SpeakingHabitsSummary summary(listing(1), 1, service.load(), Theme{});
        summary.show();
        stop = service.requests[0].stop;
        EXPECT_FALSE(stop.stop_requested());
    }
    EXPECT_TRUE(stop.stop_requested());
    // Its answer, after the card is gone, reaches nothing.
    service.requests[0].answer.set_value(counted(1));
    // Serves events after the card's destruction, so a callback still aimed at it would run here,
    // inside this test.
    settle();
}

// The real service over meeting folders: two meetings of the last week
// with the user's microphone and the meeting audio transcribed, one older.
TEST_F(SpeakingHabitsSummaryTest, TheServiceOverMeetingFolders) {
    TemporaryFolder temporary;
    const double now = Date::now().secondsSince1970;
    std::vector<ArchiveEntry> entries;
    // Writes one meeting as a folder with a transcript for each of its two tracks. The microphone
    // speaks from 0 to 12 seconds and the meeting audio from 12 to 24, so the user's share is 12 /
    // 24 = 50%.
    const auto meetingAt = [&](const std::string& name, double startedAt) {
        Meeting meeting(name, 0, {{"application_audio", "Meeting audio", "audio"}, {"mic", "Headset", "microphone"}},
                        std::string("mic"));
        meeting.state = SessionState::finalized;
        meeting.startedAt = Date{startedAt};
        const fs::path folder = temporary.path() / name;
        // The folder has to exist before the meeting and its transcripts are saved into it.
        fs::create_directories(folder);
        Archive::save(meeting, folder);
        TranscriptArtifacts::save(TranscriptDocument(name + "-mic", meeting.id(), "mic", "model", "en",
                                                     {{"m1", 0, 12, "Um, so, I think we ship it on Monday, um, okay.",
                                                       std::nullopt, std::nullopt}}),
                                  folder);
        TranscriptArtifacts::save(TranscriptDocument(name + "-app", meeting.id(), "application_audio", "model", "en",
                                                     {{"a1", 12, 24, "Good, then Monday it is for everyone.",
                                                       std::string("Ana"), std::nullopt}}),
                                  folder);
        // Added last, so the entry carries the state and start time set above.
        entries.emplace_back(folder, meeting);
    };
    // 86,400 seconds are one day, so the meetings began 3, 2 and 40 days ago. The first two names
    // are only folder names; the start time decides what counts, and the oldest is left out.
    meetingAt("monday", now - 3 * 86'400);
    meetingAt("tuesday", now - 2 * 86'400);
    meetingAt("long-ago", now - 40 * 86'400);
    // This local service hides the fixture's scripted one of the same name.
    auto service = std::make_shared<MeetingInsightsService>();
    SpeakingHabitsSummary summary(std::make_shared<const std::vector<ArchiveEntry>>(entries), 1,
                                  SpeakingHabitsSummary::of(service), Theme{});
    summary.show();
    ASSERT_TRUE(serveUntil([&] { return !summary.loading(); }));
    ASSERT_TRUE(summary.content());
    EXPECT_EQ(summary.habits()->meetingCount, 2);
    EXPECT_EQ(summary.content()->metrics()[0]->metric().value, "50%");
    EXPECT_EQ(summary.content()->footnote()->text().toStdString(),
              "From 2 transcribed meetings. Calculated on this computer.");
    ASSERT_TRUE(summary.content()->chips());
    // "Um" occurs twice in each transcript, four times over the two counted meetings, which puts
    // it first.
    EXPECT_EQ(summary.content()->chips()->fillers().front().word, "um");
    // Two keys, not three: the meeting from 40 days ago was not put in the cache either.
    EXPECT_EQ(service->keys().get().size(), 2u) << "the card's meetings are in the shared cache";
}

// A value too wide for its column shrinks, to no less than 0.6 of its size.
TEST_F(SpeakingHabitsSummaryTest, AWideValueShrinksDownToSixTenths) {
    SpeakingHabitsMetric metric({"Your pace", "1,234,567 wpm", "help"}, Theme{});
    const QFont full = metric.valueFont();
    const QString text = QString::fromStdString(metric.metric().value);
    const double fullWidth = QFontMetricsF(full).horizontalAdvance(text);
    // A QFont has its size in points or in pixels and reports -1 for the other, so this takes
    // whichever is set. Sizes are compared only between fonts derived from the same one.
    const auto sizeOf = [](const QFont& font) { return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize(); };
    EXPECT_EQ(sizeOf(SpeakingHabitsMetric::fittedFont(full, text, fullWidth + 1)), sizeOf(full));
    // Four fifths of the needed width is above the 0.6 limit, so shrinking alone can make the text
    // fit.
    const QFont shrunk = SpeakingHabitsMetric::fittedFont(full, text, fullWidth * 0.8);
    EXPECT_LT(sizeOf(shrunk), sizeOf(full));
    EXPECT_GE(sizeOf(shrunk), sizeOf(full) * 0.6);
    // The extra pixel allows for text widths that do not scale exactly with the font size.
    EXPECT_LE(QFontMetricsF(shrunk).horizontalAdvance(text), fullWidth * 0.8 + 1);
    // Ten pixels are far too few for this text, so the limit decides: the font stops at exactly
    // 0.6 even though the value is still too wide.
    EXPECT_DOUBLE_EQ(sizeOf(SpeakingHabitsMetric::fittedFont(full, text, 10)), sizeOf(full) * 0.6);
}

// Each state on a card-like surface, light and dark, wide and narrow.
TEST_F(SpeakingHabitsSummaryTest, Pictures) {
    struct State {
        const char* name;
        std::optional<SpeakingHabits> answer; // none: no answer yet
    };
    const State states[] = {
        {"placeholder", std::nullopt},
        {"figures", counted(12)},
        {"invitation", SpeakingHabits{}},
        {"no-talk-share", counted(1, std::nullopt)},
    };
    // Two schemes, four states and two widths make sixteen pictures.
    for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        Theme theme;
        theme.scheme = scheme;
        for (const State& state : states) {
            for (int width : {1100, 420}) {
                SCOPED_TRACE(std::string(state.name) + " " + std::to_string(width));
                ScriptedService scripted;
                QWidget card;
                card.setPalette(theme.windowPalette());
                card.setAutoFillBackground(true);
                auto* layout = new QVBoxLayout(&card);
                layout->setContentsMargins(16, 16, 16, 16);
                // The card owns the summary as its parent and lives on the stack, so the summary
                // is deleted with it, before the scripted service declared above.
                auto* summary = new SpeakingHabitsSummary(listing(1), 1, scripted.load(), theme, &card);
                layout->addWidget(summary);
                // The stretch takes the spare height, so the summary stays at the top instead of
                // being spread over the card.
                layout->addStretch(1);
                card.resize(width, 220);
                card.show();
                // The placeholder state gives no answer and is pictured while its load is still
                // open; the others wait until loading has ended.
                if (state.answer) {
                    scripted.requests[0].answer.set_value(*state.answer);
                    ASSERT_TRUE(serveUntil([&] { return !summary->loading(); }));
                }
                // Lets outstanding layout and paint work finish, so the picture shows the final
                // arrangement.
                QApplication::processEvents();
                // State, width and scheme are all in the name, as in
                // speaking-habits-figures-wide-dark.png, so no picture overwrites another.
                const std::string name = "speaking-habits-" + std::string(state.name) + "-" +
                                         (width > 800 ? "wide" : "narrow") +
                                         (scheme == Theme::Scheme::dark ? "-dark.png" : "-light.png");
                ASSERT_TRUE(card.grab().save(QString::fromStdString(testArtifact(name).string()), "PNG"));
            }
        }
    }
}

} // namespace
} // namespace mirvak::test
