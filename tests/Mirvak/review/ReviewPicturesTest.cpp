// Pictures of the review's pieces for a person to look at, light and
// dark: the state badges, sections with and without content, the header in
// each state with a long wrapping title, and the whole screen with and
// without video, compact and wide. Each also checks the layout the picture
// shows.
#include "Mirvak/review/ReviewMeetingTitle.h"
#include "Mirvak/ui/ReviewSection.h"
#include "Mirvak/review/ReviewSettings.h"
#include "Mirvak/review/ReviewStateBadge.h"
#include "Mirvak/meeting/MarkedMomentsView.h"
#include "Mirvak/review/ReviewView.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/Mirvak/review/ReviewFixtures.h"
#include "tests/Mirvak/review/ScriptedPlayback.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/ProcessEvents.h"
#include "Mirvak/review/transcript/TranscriptPanel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <future>

namespace mirvak::test {
namespace {

// The word serves twice: in the picture's file name and, at the foot of the file, as the name of
// each test instance. GoogleTest allows only letters, digits and underscores there and wants the
// names distinct, so keep both words plain. Any scheme other than light reads as "dark".
const char* schemeName(Theme::Scheme scheme) {
    return scheme == Theme::Scheme::light ? "light" : "dark";
}

// Each test of this fixture runs once per scheme. The scheme is set before the test body builds
// its first widget, so the whole picture is drawn in one scheme.
class ReviewPicturesTest : public testing::TestWithParam<Theme::Scheme> {
protected:
    void SetUp() override { useScheme(GetParam()); }
    // Goes back to light whatever the parameter was, so a dark run does not colour the tests that
    // follow it in the same process.
    void TearDown() override { useScheme(Theme::Scheme::light); }
    // The scheme is part of the name so that the two runs do not write over each other:
    // "wide-video" in the dark run becomes review-wide-video-dark.png.
    std::string name(const std::string& what) const { return "review-" + what + "-" + schemeName(GetParam()) + ".png"; }
};

TEST_P(ReviewPicturesTest, StateBadgesAndSections) {
    QWidget page;
    page.setAutoFillBackground(true);
    // The page is on the stack and is the parent of the widgets made below, so they are deleted
    // with it and need no owner here.
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    auto* badges = new QHBoxLayout();
    for (SessionState state : allSessionStates) {
        auto* badge = new ReviewStateBadge(state, &page);
        EXPECT_EQ(badge->accessibleName().toStdString(), ReviewStateBadge::text(state));
        badges->addWidget(badge);
    }
    // Takes up the spare width, so the badges stand together at the left instead of spreading over
    // the row.
    badges->addStretch(1);
    column->addLayout(badges);
    auto* warnings = new ReviewSection("Recording notes & missing data", "exclamationmark.triangle.fill",
                                       ReviewStateBadge::color(SessionState::incomplete, false), &page);
    for (const char* warning : {"The microphone stopped for 12 seconds.", "Screen capture was denied for 3 minutes."}) {
        auto* row = new QLabel(warning, warnings);
        row->setWordWrap(true);
        warnings->content()->addWidget(row);
    }
    column->addWidget(warnings);
    auto* empty = new ReviewSection("Empty section", "text.bubble", ReviewStateBadge::color(SessionState::finalized, false),
                                    &page);
    column->addWidget(empty);
    page.resize(640, 360);
    // Showing the page runs its layout. The height checked at the end is a real one only after
    // this.
    page.show();
    saveArtifact(page, name("badges-and-sections"));
    // With a heading 20 pixels high the section must be at least 52 high: 16 above, 20, and 16
    // below. It is a lower bound because the page's column may hand a section spare height.
    EXPECT_GE(empty->height(), 16 + 16 + empty->heading()->height()) << "an empty section keeps heading and padding";
}

TEST_P(ReviewPicturesTest, TheScreenInItsStates) {
    // Declared first so that it is destroyed last, after the settings and defaults that use a file
    // inside it. The test thereby neither reads nor changes the settings of the person running it.
    TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    ReviewSettings settings(defaults);
    // name, video, state, width, transcript shown
    const struct {
        const char* name;
        bool video;
        SessionState state;
        int width;
        bool transcript;
        bool compact;
    } rows[] = {
        {"wide-video", true, SessionState::finalized, 1400, true, false},
        {"compact-audio", false, SessionState::incomplete, 900, true, true},
        {"recording-no-transcript", true, SessionState::recording, 1100, false, false},
        {"paused-narrow", false, SessionState::paused, 560, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The settings object is shared by the rows, so each row states its own choice before its
        // view is built. Otherwise it would inherit the one of the row before.
        settings.setShowsTranscript(row.transcript);
        ArchiveEntry entry = reviewEntry("Quarterly planning with the design, research and platform teams about the "
                                         "roadmap for the second half",
                                         3725.9, 3, row.video, row.state);
        entry.meeting.warnings = {"The microphone stopped for 12 seconds."};
        ReviewView::Inputs inputs(entry);
        // Only a previous meeting is named, none after it. That is what makes the previous button
        // enabled and the next one disabled in the checks below.
        inputs.previousMeetingTitle = "Customer call";
        inputs.navigateMeeting = [](ReviewMeetingDirection) {};
        auto playback = std::make_unique<ScriptedPlayback>();
        // Kept because the view takes over the pointer's ownership. It may be used only while this
        // row's view lives.
        ScriptedPlayback* scripted = playback.get();
        // No loaders are given, and this test never calls arrive, so one turn of the event loop is
        // enough before the layout is checked.
        ReviewView view(inputs, std::move(playback), settings, nullptr, {});
        view.resize(row.width, 900);
        view.show();
        QApplication::processEvents();
        EXPECT_EQ(scripted->video, row.video);
        EXPECT_EQ(view.compactPlaybackBar(), row.compact);
        EXPECT_EQ(view.transcriptPane()->isVisible(), row.transcript);
        // The transcript pane takes 380 of the width: 1400 leaves a column of 1020 and 900 leaves
        // 520. Without the pane the column has the whole view, 1100 or 560.
        const int expectedColumn = row.transcript ? row.width - 380 : row.width;
        EXPECT_EQ(view.column()->width(), expectedColumn);
        // The column's content is at most 960 wide and centred.
        const QRect header = view.title()->parentWidget()->geometry();
        EXPECT_LE(header.width(), ReviewView::maximumColumnWidth);
        // QRect::right() is left + width - 1, which is why 1 is taken off again. In a viewport
        // 1020 wide, a header 960 wide at left 30 has its right at 989, and 1020 - 989 - 1 is 30,
        // equal margins. The tolerance of 2 absorbs rounding.
        EXPECT_NEAR(header.left(), view.column()->viewport()->width() - header.right() - 1, 2);
        EXPECT_TRUE(view.previousButton()->isEnabled());
        EXPECT_FALSE(view.nextButton()->isEnabled());
        EXPECT_EQ(view.nextButton()->toolTip(), "No next meeting in this list");
        EXPECT_FALSE(view.addNoteButton()->isEnabled()) << "no ready player";
        saveArtifact(view, name(row.name));
        // The wrapped title gets every line it needs, at any width.
        QWidget* title = view.title()->titleText();
        // Equality catches both mistakes: a title too low cuts off its last line, and one too high
        // leaves a gap under the text.
        EXPECT_EQ(title->height(), title->heightForWidth(title->width()));
        EXPECT_GE(view.title()->geometry().top(), view.dateLine()->geometry().bottom());
    }
}

template <class T>
std::future<T> ready(T value) {
    // The value is set before the promise goes out of scope, so the returned future is already
    // satisfied and keeps the value itself. A promise destroyed unset would leave its future with
    // a broken_promise error.
    std::promise<T> promise;
    promise.set_value(std::move(value));
    return promise.get_future();
}

// Serves the view until what it loads has landed: the loaders answer at
// once, but their answers reach the view from other threads, later than a
// few turns of the event loop on a loaded machine. Then a few more turns,
// for the layout that follows.
void settle(ReviewView& view) {
    // All three conditions are needed. Before the view has arrived its loads may not have begun,
    // and "nothing is running" alone could end the wait too early; the moments panel is asked
    // about its own loading separately. A timeout is reported but does not stop the calling test.
    EXPECT_TRUE(processEventsUntil([&] {
        return view.hasArrived() && !view.loadsRunning() && !view.momentsPanel()->isLoading();
    })) << "the view's loads never ended";
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
    }
}

// A titled card standing in for a section that another screen places.
ReviewView::Slots::Factory card(const char* title, const char* symbol) {
    // The factory keeps the two pointers, not copies of the text, so pass string literals or text
    // that outlives it. The card belongs to the parent the view hands in.
    return [title, symbol](ReviewView&, QWidget* parent) -> QWidget* {
        auto* section = new ReviewSection(title, symbol, QColor(0, 122, 255), parent);
        auto* line = new QLabel("Content of the section", section);
        line->setForegroundRole(QPalette::PlaceholderText);
        section->content()->addWidget(line);
        return section;
    };
}

TEST_P(ReviewPicturesTest, TheColumnWithEverySectionAndWithNone) {
    TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    ReviewSettings settings(defaults);
    // With the transcript hidden the column gets the view's whole width.
    settings.setShowsTranscript(false);
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "every section" : "none");
        ArchiveEntry entry = reviewEntry("Design review", 1800, 2, false);
        ReviewView::Slots pieces;
        ReviewView::Loaders loaders;
        // In the bare pass the slots stay empty and the artifact and sentiment loaders stay unset.
        // Only the moments loaders are given in both passes.
        if (full) {
            entry.meeting.warnings = {"The microphone stopped for 12 seconds.",
                                      "The microphone stopped for 12 seconds."};
            pieces.chapters = card("Chapters", "list.bullet.rectangle");
            pieces.actionItems = card("Action Items", "checklist");
            pieces.chat = card("Chat", "bubble.left.and.bubble.right");
            pieces.speakers = card("Speakers", "person.2");
            pieces.processingActions = card("Processing", "sparkles");
            pieces.summaries = card("Meeting notes", "doc.text");
            pieces.sentiment = card("Sentiment", "waveform.path.ecg");
            pieces.insights = card("Speaking insights", "chart.bar");
            DerivedArtifactReview documents;
            TranscriptDocument revision = transcript("r1", "mic-1");
            documents.validTranscripts = {revision};
            documents.validSummaries = {SummaryDocument{}};
            documents.summaryProblems = {"One summary could not be read: it names a revision of another meeting."};
            // The documents are captured by value because the loader runs long after this block
            // has ended. The stop token can be ignored, as the answer is ready at once.
            loaders.artifacts = [documents](const ArchiveEntry&, std::stop_token) { return ready(documents); };
            loaders.sentiment = [](const ArchiveEntry&, std::vector<TranscriptDocument>, std::stop_token) {
                return ready(MeetingSentiment{{}, std::nullopt, {"Tone could not be read."}});
            };
        }
        loaders.moments.moments = [full](const ArchiveEntry&) {
            return ready(full ? std::vector<MomentMarker>{{"m1", 65, "Budget decided", ""},
                                                          {"m2", 610, "Launch date moved to May", ""}}
                              : std::vector<MomentMarker>{});
        };
        loaders.moments.transcripts = [](const ArchiveEntry&) { return ready(std::vector<TranscriptDocument>{}); };
        auto playback = std::make_unique<ScriptedPlayback>();
        if (full) {
            // Has to be set before the player is moved into the view, since this pointer is null
            // afterwards.
            playback->failure = "The recording could not be played: segment-1.mov is missing.";
        }
        ReviewView view(ReviewView::Inputs(entry), std::move(playback), settings, nullptr, loaders, pieces);
        view.resize(900, 1900);
        view.show();
        // settle waits for the view's arrival, so without this call it would run into its timeout.
        view.arrive();
        settle(view);
        if (full) {
            view.setChatState(true, false);
            // The one transcript loaded was made as "r1", so a citation of "gone" refers to a
            // revision that is not there. It is followed only after settle, when the transcripts
            // are known, and before the rows are counted.
            view.followSummaryCitation({"gone", "mic-1", "u1", 12, 14, "q"});
            QApplication::processEvents();
            EXPECT_EQ(view.visibleRows().size(), ReviewColumnRows::rowCount - 3)
                << "all but the position problem, the note editor and the offer";
        } else {
            // Both the set of rows and their order are compared. Action items and speakers keep
            // their rows although no card was given for them; warnings, chapters, chat and
            // summaries take none.
            EXPECT_EQ(view.visibleRows(), (std::vector<ReviewColumnRow>{ReviewColumnRow::header,
                                                                        ReviewColumnRow::playerCard,
                                                                        ReviewColumnRow::moments,
                                                                        ReviewColumnRow::actionItems,
                                                                        ReviewColumnRow::speakers}));
        }
        saveArtifact(view, name(full ? "column-every-section" : "column-no-section"));
    }
}

// A meeting without a transcript: the offer to transcribe it stands in the
// transcript pane, above the pane's notice, where the user looks for the
// transcript.
TEST_P(ReviewPicturesTest, TheOfferToTranscribeInTheTranscriptPane) {
    TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    ReviewSettings settings(defaults);
    settings.setShowsTranscript(true);
    ArchiveEntry entry = reviewEntry("Design review", 1800, 2, true);
    ReviewView::Slots pieces;
    pieces.processingActions = card("Transcribe", "waveform");
    ReviewView::Loaders loaders;
    // The artifacts answer without any transcript, which is the condition for the offer.
    loaders.artifacts = [](const ArchiveEntry&, std::stop_token) { return ready(DerivedArtifactReview{}); };
    loaders.moments.moments = [](const ArchiveEntry&) { return ready(std::vector<MomentMarker>{}); };
    loaders.moments.transcripts = [](const ArchiveEntry&) { return ready(std::vector<TranscriptDocument>{}); };
    ReviewView view(ReviewView::Inputs(entry), std::make_unique<ScriptedPlayback>(), settings, nullptr, loaders,
                    pieces);
    view.resize(1280, 780);
    view.show();
    view.arrive();
    settle(view);
    QWidget* offer = view.transcriptPanel()->processingOffer();
    // Stops the test here, because the position of a hidden widget would prove nothing.
    ASSERT_TRUE(offer->isVisible());
    // Maps the offer's bottom edge into the view's coordinates: an offer 200 high whose top is at
    // 100 gives 300. It has to stay under 780, the height the view was given.
    EXPECT_LT(offer->mapTo(&view, QPoint(0, offer->height())).y(), 780) << "in view without scrolling";
    EXPECT_EQ(std::find(view.visibleRows().begin(), view.visibleRows().end(), ReviewColumnRow::processingOffer),
              view.visibleRows().end());
    saveArtifact(view, name("transcribe-offer-in-pane"));
}

// Makes two instances of each test, with names such as
// Schemes/ReviewPicturesTest.StateBadgesAndSections/dark, so one scheme can be run alone with a
// filter.
INSTANTIATE_TEST_SUITE_P(Schemes, ReviewPicturesTest, testing::Values(Theme::Scheme::light, Theme::Scheme::dark),
                         [](const testing::TestParamInfo<Theme::Scheme>& info) {
                             return std::string(schemeName(info.param));
                         });

} // namespace
} // namespace mirvak::test
