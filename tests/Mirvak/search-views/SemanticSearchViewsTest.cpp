// The meaning-search views offscreen over a model on the real engine and a
// real library: what the status line and the results panel show in each
// state, what the picker and the rows do, and when the views start the
// preparation and the search. Pictures of each state in light and dark.
#include "Mirvak/search-views/SemanticIndexStatusView.h"
#include "Mirvak/search-views/SemanticRelevanceMeter.h"
#include "Mirvak/search-views/SemanticResultGroupView.h"
#include "Mirvak/search-views/SemanticSearchModePicker.h"
#include "Mirvak/search-views/SemanticSearchResultsView.h"
#include "Mirvak/search/SemanticSearchModel.h"
#include "Mirvak/ui/ArchiveEmptyStateView.h"
#include "Mirvak/ui/CircularProgressIndicator.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/search/HashedSentenceEmbedder.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Body = SemanticSearchViewRules::Body;

// Gives each test its own library, settings file and real search engine, with a hashed embedder in
// place of a language model. The usual order is to write meetings, build a model, let it prepare
// its index, and only then search.
class SemanticSearchViewsTest : public ::testing::Test {
protected:
    // Declared first because the members below build their paths from it. It is also destroyed
    // last, after the settings object that uses the folder.
    test::TemporaryFolder temporary;
    fs::path library = temporary.path() / "Library";
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(temporary.path() / "defaults.json");
    // model() copies this list into the engine's factory, so a test that wants fewer languages
    // must change it before calling model().
    std::vector<SemanticLanguage> languages{allSemanticLanguages.begin(), allSemanticLanguages.end()};

    std::unique_ptr<SemanticSearchModel> model() {
        auto engine = std::make_shared<SemanticSearchEngine>(
            SemanticIndexStore(SemanticIndexStore::defaultDirectory(library)), SemanticPassageChunker(25, 60, 20.0),
            false, [languages = languages] { return std::make_shared<HashedSentenceEmbedder>(languages); });
        auto made = std::make_unique<SemanticSearchModel>(library, engine, defaults);
        // Models start in meaning mode; a test about exact mode has to set it itself.
        made->setMode(ArchiveSearchMode::meaning);
        return made;
    }
    // Puts a finished meeting and its transcript on disk, in that order, because the transcript is
    // saved into the folder that create() returns.
    ArchiveEntry addMeeting(const std::string& title, double startedAt, const std::vector<std::string>& sentences) {
        Meeting meeting(title, 0, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{startedAt};
        meeting.state = SessionState::finalized;
        const fs::path folder = Archive(library).create(meeting);
        std::vector<TranscriptUtterance> utterances;
        for (const std::string& sentence : sentences) {
            TranscriptUtterance utterance;
            utterance.id = "u" + std::to_string(utterances.size());
            // The first utterance starts at 59.9 seconds, which the rows must show as 0:59, and
            // the next at 759.9.
            utterance.start = 59.9 + 700.0 * static_cast<double>(utterances.size());
            utterance.end = utterance.start + 8;
            utterance.text = sentence;
            utterances.push_back(std::move(utterance));
        }
        TranscriptArtifacts::save(TranscriptDocument(Uuid::random().text(), meeting.id(), "microphone", "test", "en",
                                                     std::move(utterances)),
                                  folder);
        // The entry is read back from disk, so it holds what the library holds and not the object
        // built above.
        return ArchiveEntry(folder, Archive::read(folder));
    }
    // Two meetings with three utterances in all, and both talk about spending money, so one query
    // can find both. The blank title of the second is there to bring out the placeholder title.
    std::vector<ArchiveEntry> meetings() {
        return {addMeeting("Quarterly budget review", 1'765'000'000,
                           {"We spend too much money on cloud invoices every single month and nobody checks them.",
                            "The budget for invoices needs a second look before Friday, with every vendor listed."}),
                addMeeting("  ", 1'764'900'000,
                           {"Money for the offsite was approved, and we spend it on travel and the venue."})};
    }
    // Runs the preparation to its end and returns false on a timeout, so callers have to assert
    // the result before they rely on the index.
    static bool prepared(SemanticSearchModel& model, const std::vector<ArchiveEntry>& entries) {
        bool done = false;
        model.prepare(entries, {}, [&] { done = true; });
        return test::processEventsUntil([&] { return done; });
    }
    // The widget in a plain window at a size a user would see it, once
    // per scheme.
    static void picture(QWidget& widget, const std::string& name, QSize size) {
        // Leaves the widget visible and resized when it is done. For a widget that was hidden
        // until then, this is the call that first shows it, with everything that showing it
        // starts.
        for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
            QApplication::setPalette(Theme{Theme::Selection::defaultTheme, scheme, false}.windowPalette());
            widget.resize(size);
            widget.show();
            QApplication::processEvents();
            const std::string file = name + (scheme == Theme::Scheme::dark ? "-dark.png" : "-light.png");
            // A failed assertion here leaves only this helper; the test that called it goes on.
            ASSERT_TRUE(widget.grab().save(QString::fromStdString(test::testArtifact(file).string()), "PNG"));
        }
        QApplication::setPalette(Theme{}.windowPalette());
    }
};

TEST_F(SemanticSearchViewsTest, ThePickerSetsAndFollowsTheMode) {
    auto search = model();
    // model() has just chosen meaning mode, so exact is set first to make the click below a real
    // change.
    search->setMode(ArchiveSearchMode::exact);
    SemanticSearchModePicker picker(*search);
    EXPECT_EQ(picker.accessibleName(), "Search mode");
    EXPECT_EQ(picker.objectName(), "archive-search-mode");
    EXPECT_TRUE(picker.exactButton()->isChecked());
    picker.meaningButton()->click();
    EXPECT_EQ(search->mode(), ArchiveSearchMode::meaning);
    // The choice is written to the settings as well as to the model.
    EXPECT_EQ(defaults->string(SemanticSearchModel::modeKey), "meaning");
    // This change comes from the model and not from a click, so the picker has to listen to the
    // model to keep its buttons right.
    search->setMode(ArchiveSearchMode::exact);
    EXPECT_TRUE(picker.exactButton()->isChecked());
    picture(picker, "semantic-mode-picker", picker.sizeHint());
}

TEST_F(SemanticSearchViewsTest, TheStatusLinePreparesOnShowAndOnANewRevisionOnly) {
    const auto entries = std::make_shared<const std::vector<ArchiveEntry>>(meetings());
    auto search = model();
    // Declared after the model, so the window and the status view inside it are destroyed first,
    // while the model they refer to still exists.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* status = new SemanticIndexStatusView(*search, &window);
    column->addWidget(status);
    column->addStretch(1);
    status->setArchive(entries, 7);
    EXPECT_FALSE(status->preparedRevision()) << "nothing runs while hidden";
    EXPECT_EQ(status->textLabel()->text(), "Preparing semantic index…");
    // This also shows the window for the first time, and that is what starts the preparation for
    // revision 7 checked next.
    picture(window, "semantic-index-status-idle", {640, 60});

    ASSERT_EQ(status->preparedRevision(), 7);
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return search->indexState().kind == SemanticIndexState::Kind::ready; }));
    // Three utterances over two meetings make three passages: two from the budget review and one
    // from the untitled meeting.
    EXPECT_EQ(status->textLabel()->text(), "Meaning search covers 3 passages in 2 transcribed meetings.");
    EXPECT_TRUE(status->languageProblem()->isHidden());
    picture(window, "semantic-index-status-ready", {640, 60});
    // Taken once the index is ready, as the baseline for telling whether a later call started
    // another run.
    const std::int64_t generation = search->indexGeneration();

    // A redraw with the same revision starts nothing; a new one does.
    status->setArchive(entries, 7);
    // Gives a run started by mistake the chance to show itself before the generation is compared.
    QApplication::processEvents();
    EXPECT_EQ(search->indexGeneration(), generation);
    status->setArchive(entries, 8);
    EXPECT_EQ(status->preparedRevision(), 8);
    ASSERT_TRUE(test::processEventsUntil([&] { return search->indexGeneration() > generation; }));

    // A report that embedded a meeting shows the counts beside a
    // determinate ring.
    search->applyProgress({3, 10, 1});
    EXPECT_EQ(status->textLabel()->text(), "Preparing semantic index… 3/10 meetings");
    EXPECT_FALSE(status->progress()->isHidden());
    EXPECT_DOUBLE_EQ(status->progress()->fraction(), 0.3);
    picture(window, "semantic-index-status-preparing", {640, 60});
    window.hide();
    EXPECT_FALSE(status->preparedRevision()) << "hiding stops the run";
}

TEST_F(SemanticSearchViewsTest, TheStatusLineNamesAMissingLanguage) {
    // Changed before model() is called, because the engine gets its copy of the list there.
    languages = {SemanticLanguage::english};
    const auto entries = std::make_shared<const std::vector<ArchiveEntry>>(meetings());
    auto search = model();
    SemanticIndexStatusView status(*search);
    status.setArchive(entries, 1);
    status.show();
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return search->indexState().kind == SemanticIndexState::Kind::ready; }));
    // The index still becomes ready with one language; the missing one is reported beside the
    // status line and does not replace it.
    EXPECT_FALSE(status.languageProblem()->isHidden());
    EXPECT_EQ(status.languageProblem()->text(), "Portuguese is not available on this computer.");
    picture(status, "semantic-index-status-missing-language", {760, 40});
}

TEST_F(SemanticSearchViewsTest, TheStatusLineOfAnIndexThatCannotBeBuilt) {
    // With no language at all the embedder has nothing to work with, and the model ends up
    // unavailable instead of ready.
    languages = {};
    const auto entries = std::make_shared<const std::vector<ArchiveEntry>>(meetings());
    auto search = model();
    SemanticIndexStatusView status(*search);
    status.setArchive(entries, 1);
    status.show();
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return search->indexState().kind == SemanticIndexState::Kind::unavailable; }));
    EXPECT_EQ(status.textLabel()->text(),
              "Meaning search is unavailable: this computer has no on-device English or Portuguese sentence model.");
    picture(status, "semantic-index-status-unavailable", {760, 40});

    bool usedExact = false;
    // The first callback opens a passage and can stay empty, as there are no rows to click here.
    // The second is the one the button in the empty state must call.
    SemanticSearchResultsView results(*search, {}, [&] { usedExact = true; });
    results.setInputs("money", *entries);
    results.show();
    // Needs no event pass: the body follows from the index state alone, so it is right as soon as
    // the view is shown.
    EXPECT_EQ(results.body(), Body::unavailable);
    EXPECT_EQ(results.emptyState()->title()->text(), "Search by meaning is unavailable");
    picture(results, "semantic-results-unavailable", {760, 420});
    results.emptyState()->action()->click();
    EXPECT_TRUE(usedExact);
}

TEST_F(SemanticSearchViewsTest, ResultsSearchWhenShownAndOpenAPassage) {
    const auto entries = meetings();
    auto search = model();
    // The index is prepared by hand because no status view is present in this test to start it.
    ASSERT_TRUE(prepared(*search, entries));
    std::vector<SemanticSearchResult> opened;
    SemanticSearchResultsView results(*search, [&](const SemanticSearchResult& result) { opened.push_back(result); },
                                      {});
    results.setInputs("money we spend", entries);
    EXPECT_FALSE(results.runningKey()) << "nothing runs while hidden";
    EXPECT_EQ(results.body(), Body::nothing);
    results.resize(760, 520);
    results.show();
    // No events are processed between show() and these checks, so showing the view must itself
    // start the search. That is also why the search can still be seen running here.
    ASSERT_TRUE(results.runningKey());
    EXPECT_TRUE(search->isSearching());
    EXPECT_FALSE(results.searchingIndicator()->isHidden());
    ASSERT_TRUE(test::processEventsUntil([&] { return !search->isSearching(); }));
    EXPECT_TRUE(results.searchingIndicator()->isHidden());
    ASSERT_EQ(results.body(), Body::groups);
    ASSERT_EQ(results.groupViews().size(), 2u);
    // The total is taken from the model, so the header has to count passages and not groups.
    EXPECT_EQ(results.headerLabel()->text(),
              QString("Passages by meaning (%1)").arg(search->resultCount()));
    picture(results, "semantic-results-groups", {760, 520});

    // The untitled meeting's rows speak its placeholder title.
    bool untitled = false;
    // All groups are looked through, because their order depends on the scores and the untitled
    // meeting may come first or second.
    for (SemanticResultGroupView* group : results.groupViews()) {
        untitled = untitled || group->header()->accessibleName().startsWith("Untitled meeting, ");
    }
    EXPECT_TRUE(untitled);
    QAbstractButton* first = results.groupViews().front()->rows().front();
    // This holds whichever group leads: the untitled meeting has only the passage at 59.9 seconds,
    // and in the budget review that is the one about spending money.
    EXPECT_TRUE(first->accessibleName().contains(", at 0:59, ")) << first->accessibleName().toStdString();
    EXPECT_EQ(first->accessibleDescription(), "Opens the meeting at this passage.");
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() / 2, first->height() / 2));
    ASSERT_EQ(opened.size(), 1u);
    // The first row on screen must be the first result in the model, so the view may not reorder
    // what the model gives it.
    EXPECT_EQ(opened[0], search->groups().front().results.front());

    // A new query restarts; nothing is found about it.
    results.setInputs("zebras galloping", entries);
    // This wait works only because setInputs() on a visible view starts the new search at once. If
    // it started later, the condition would already hold and the old groups would still be
    // showing.
    ASSERT_TRUE(test::processEventsUntil([&] { return !search->isSearching(); }));
    // Neither word of the query occurs in any of the transcripts.
    EXPECT_EQ(results.body(), Body::noPassages);
    EXPECT_EQ(results.emptyState()->title()->text(), "No passages about this");
    EXPECT_TRUE(results.emptyState()->action()->isHidden());
    picture(results, "semantic-results-no-passages", {760, 420});
}

TEST_F(SemanticSearchViewsTest, NoTranscriptsYetWithTheProblemsUnderTheBody) {
    // The one transcript of the library cannot be read.
    const ArchiveEntry broken = addMeeting("Broken", 1'765'000'000, {"We spend money."});
    // The files are spoiled before the index is prepared, so the engine never sees a readable copy
    // of this transcript.
    for (const auto& file : fs::recursive_directory_iterator(broken.directory / "transcripts")) {
        if (file.is_regular_file()) {
            test::writeFile(file.path(), "{ not json");
        }
    }
    auto search = model();
    // Preparation still completes with an unreadable transcript; the trouble is reported through
    // problems() instead.
    ASSERT_TRUE(prepared(*search, {broken}));
    ASSERT_FALSE(search->problems().empty());
    SemanticSearchResultsView results(*search, {}, {});
    results.setInputs("money", {broken});
    results.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return !search->isSearching(); }));
    // The meeting is in the scope but has no transcript that can be read, so the index counts no
    // transcribed meetings, and that comes before any "no passages" answer.
    EXPECT_EQ(results.body(), Body::noTranscripts);
    EXPECT_EQ(results.emptyState()->title()->text(), "No transcripts to search yet");
    EXPECT_FALSE(results.problems()->isHidden());
    // With a single broken transcript the label holds just that one message, so it can be compared
    // whole.
    EXPECT_EQ(results.problems()->text().toStdString(), search->problems().front());
    picture(results, "semantic-results-no-transcripts", {760, 420});
}

TEST_F(SemanticSearchViewsTest, TheMeterFillsOneBarPerLevel) {
    QWidget row;
    auto* line = new QHBoxLayout(&row);
    // The scores sit on both sides of the limit at 0.25, and NaN must still fill one bar: the
    // expected levels are 3, 2, 1 and 1.
    for (float score : {0.4f, 0.25f, 0.2499f, std::nanf("")}) {
        auto* meter = new SemanticRelevanceMeter(score, &row);
        line->addWidget(meter);
    }
    // Children are found in the order they were created, so each index below matches the score at
    // the same place in the loop.
    const auto meters = row.findChildren<SemanticRelevanceMeter*>();
    ASSERT_EQ(meters.size(), 4);
    EXPECT_EQ(meters[0]->level(), 3);
    EXPECT_EQ(meters[0]->toolTip(), "High relevance");
    EXPECT_EQ(meters[1]->level(), 2);
    EXPECT_EQ(meters[2]->level(), 1);
    EXPECT_EQ(meters[3]->level(), 1);
    // The hint is checked on the fullest meter and is a fixed square, 13 by 13.
    EXPECT_EQ(meters[0]->sizeHint(), QSize(13, 13));
    picture(row, "semantic-relevance-meters", {120, 40});
}

} // namespace
} // namespace mirvak
