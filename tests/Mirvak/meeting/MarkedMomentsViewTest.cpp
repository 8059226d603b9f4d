/*
 * Drives the marked moments panel against a real meeting folder and checks its rows, its messages
 * and what it tells its host. The fixture wraps the real catalog loaders: a gate can hold a read
 * until the test releases it, and a flag makes transcripts fail. The callbacks write into counters
 * and lists that the tests compare afterwards. Results land through the event loop, so a test
 * closes a gate before the action it wants to catch midway, then waits on a condition before
 * checking. The tests also cover rows made in batches, loads that overlap, removal, editing and
 * requests to show one moment.
 */
#include "Mirvak/meeting/MarkedMomentsView.h"

#include "Mirvak/meeting/MomentEditorView.h"
#include "Mirvak/meeting/MomentReviewModel.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "tests/Mirvak/meeting/MeetingFixture.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <fstream>
#include <memory>

namespace mirvak::test {
namespace {

// The panel over the fixture's meeting, its reads and writes passing
// through gates to the real catalog service.
class MarkedMomentsViewTest : public MeetingFixture {
protected:
    MarkedMomentsView::Loaders gatedLoaders() {
        MarkedMomentsView::Loaders real = MarkedMomentsView::Loaders::of(service);
        // The lambdas below copy the real loaders, because the panel calls them long after this
        // function has returned.
        MarkedMomentsView::Loaders loaders;
        loaders.moments = [this, real](const ArchiveEntry& entry) {
            // Counted when the panel asks, before the gate, so a read that is still held is
            // already included.
            ++momentReads;
            // The gate is given the work and not a finished result. A held read therefore sees the
            // file as it is at the release, not as it was when the panel asked.
            return momentsGate.pass([real, entry] { return real.moments(entry); });
        };
        loaders.transcripts = [this, real](const ArchiveEntry& entry) {
            if (transcriptsFail) {
                std::promise<std::vector<TranscriptDocument>> failed;
                // The error travels inside the future, as it would from a background read, so the
                // panel meets it when taking the result and not when making the call.
                failed.set_exception(std::make_exception_ptr(CatalogError::invalid("The transcript is damaged.")));
                return failed.get_future();
            }
            return real.transcripts(entry);
        };
        loaders.update = real.update;
        loaders.remove = [this, real](const std::string& markerID, const ArchiveEntry& entry) {
            return removeGate.pass([real, markerID, entry] { return real.remove(markerID, entry); });
        };
        return loaders;
    }

    // Supplying these callbacks puts the panel in its review form, with play buttons and the
    // review texts. A default Callbacks gives the form shown beside a recording.
    MarkedMomentsView::Callbacks reviewCallbacks() {
        MarkedMomentsView::Callbacks callbacks;
        callbacks.play = [this](const MomentPlayback& playback) { played.push_back(playback); };
        callbacks.exportClip = [](const MomentMarker&) {};
        callbacks.momentsChanged = [this] {
            ++changes;
            // Keeps the number of reads at the moment of the report, which lets a test tell
            // whether the host heard of a change before or after the reload began.
            changedWhileLoads.push_back(momentReads);
        };
        callbacks.revealMoment = [this](const MomentReviewRequest& request) { revealed.push_back(request); };
        callbacks.editingChanged = [this](bool editing) { editingReports.push_back(editing); };
        return callbacks;
    }

    // The panel asks for its moments while it is being constructed, so a test that wants to hold
    // the first read must close the gate before calling this.
    std::unique_ptr<MarkedMomentsView> panel(MarkedMomentsView::Callbacks callbacks,
                                             std::optional<MomentReviewRequest> request = std::nullopt) {
        MarkedMomentsView::Inputs inputs(entry());
        inputs.reviewRequest = std::move(request);
        auto view = std::make_unique<MarkedMomentsView>(std::move(inputs), gatedLoaders(), std::move(callbacks));
        view->resize(560, 600);
        // isVisible() is true only for widgets whose window is shown, so the visibility checks
        // depend on this.
        view->show();
        return view;
    }

    static bool settled(const MarkedMomentsView& view) { return !view.isLoading(); }
    // Gives null when the row or the named child is missing. Asking for a row can also make it, so
    // this is not a passive look while rows are still due.
    static QWidget* button(const MarkedMomentsView& view, const std::string& markerID, const char* name) {
        QWidget* row = view.row(markerID);
        return row ? row->findChild<QWidget*>(name) : nullptr;
    }

    Gate<std::vector<MomentMarker>> momentsGate;
    Gate<void> removeGate;
    bool transcriptsFail = false;
    // Shared by all panels of one test, since each gets its loaders from the same fixture.
    int momentReads = 0;
    int changes = 0;
    std::vector<int> changedWhileLoads;
    std::vector<MomentPlayback> played;
    std::vector<MomentReviewRequest> revealed;
    std::vector<bool> editingReports;
};

TEST_F(MarkedMomentsViewTest, LoadingShowsOnlyWhileNothingIsListedAndTheEmptyTextFollowsTheHost) {
    for (const bool review : {true, false}) {
        SCOPED_TRACE(review ? "in review" : "beside a recording");
        // The loading label can be checked only while the first read is held, so the gate closes
        // before the panel is built.
        momentsGate.closed = true;
        auto view = panel(review ? reviewCallbacks() : MarkedMomentsView::Callbacks{});
        EXPECT_TRUE(view->loadingLabel()->isVisible());
        EXPECT_FALSE(view->emptyLabel()->isVisible());
        momentsGate.release();
        ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
        EXPECT_FALSE(view->loadingLabel()->isVisible());
        EXPECT_TRUE(view->emptyLabel()->isVisible());
        EXPECT_EQ(view->emptyLabel()->text().toStdString(),
                  review ? MarkedMomentsView::reviewEmptyText : MarkedMomentsView::recordingEmptyText);
        // The footnote belongs to listed moments and stays hidden beside the empty text.
        EXPECT_FALSE(view->footnoteLabel()->isVisible());

        // A reload keeps what is listed on screen, without the indicator.
        store({{"A", 10, "Kick-off", ""}});
        // This load goes through and lists one moment. The gate then closes again, so that the
        // next load can be examined midway with a row already on screen.
        momentsGate.closed = false;
        view->load();
        ASSERT_TRUE(processEventsUntil([&] { return view->markers().size() == 1 && settled(*view); }));
        momentsGate.closed = true;
        view->load();
        EXPECT_TRUE(view->isLoading());
        EXPECT_FALSE(view->loadingLabel()->isVisible());
        EXPECT_NE(view->row("A"), nullptr);
        momentsGate.release();
        ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
        momentsGate.closed = false;
        // The second pass expects the empty text again and would otherwise find the moment stored
        // by the first.
        std::filesystem::remove(folder / MomentArtifacts::fileName);
    }
}

TEST_F(MarkedMomentsViewTest, RowsShowTitlesSuggestionsNotesAndMissingMedia) {
    // One marker has its own title and note, one has to borrow a title from the transcript, and
    // one at 300 seconds lies where there is nothing to play.
    store({{"titled", 11, "Budget", "Approved at 40k"}, {"untitled", 31, "", ""}, {"late", 300, "", ""}});
    transcribe({{10, "We agreed the budget. Next item."}, {30, "Ship it on Monday please."}});
    auto view = panel(reviewCallbacks());
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    ASSERT_EQ(view->markers().size(), 3u);

    auto text = [&](const std::string& markerID, const char* name) {
        auto* label = view->row(markerID) ? view->row(markerID)->findChild<QLabel*>(name) : nullptr;
        return label ? label->text().toStdString() : std::string("<none>");
    };
    EXPECT_EQ(text("titled", "markedMomentTitle"), "Budget");
    EXPECT_EQ(text("titled", "markedMomentSuggested"), "<none>") << "its own title needs no credit";
    EXPECT_EQ(text("titled", "markedMomentQuote"), "We agreed the budget. Next item.");
    EXPECT_EQ(text("titled", "markedMomentNote"), "Approved at 40k");
    EXPECT_EQ(text("untitled", "markedMomentTitle"), "Ship it on Monday please.");
    EXPECT_EQ(text("untitled", "markedMomentSuggested"), "Suggested from transcript");
    // With neither a title nor a suggestion, the position is used: 300 seconds becomes 5:00.
    EXPECT_EQ(text("late", "markedMomentTitle"), "Moment at 5:00");
    EXPECT_EQ(text("late", "markedMomentNoMedia"), MarkedMomentsView::noMediaText);
    EXPECT_FALSE(button(*view, "late", "markedMomentPlay")->isEnabled());
    EXPECT_EQ(text("titled", "markedMomentNoMedia"), "<none>");
    EXPECT_TRUE(view->footnoteLabel()->isVisible());
    EXPECT_EQ(view->footnoteLabel()->text().toStdString(), MarkedMomentsView::footnoteText);

    auto* play = qobject_cast<QToolButton*>(button(*view, "untitled", "markedMomentPlay"));
    ASSERT_TRUE(play && play->isEnabled());
    EXPECT_EQ(play->toolTip(), "Play 0:31 with context");
    play->click();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].sourceID, "mic/main");
    // The marker is at 31 and playback starts at 21, ten seconds earlier. The quoted passage
    // itself starts at 30.
    EXPECT_DOUBLE_EQ(played[0].start, 21) << "the moment's own lead-in starts before the quote's";

    // Beside a recording: no play, no clip, and no word about media.
    auto quiet = panel({});
    ASSERT_TRUE(processEventsUntil([&] { return settled(*quiet); }));
    EXPECT_EQ(quiet->row("late")->findChild<QWidget*>("markedMomentPlay"), nullptr);
    EXPECT_EQ(quiet->row("late")->findChild<QWidget*>("markedMomentClip"), nullptr);
    EXPECT_EQ(quiet->row("late")->findChild<QWidget*>("markedMomentNoMedia"), nullptr);
}

// A long list is made over several turns, each new row replacing the old one
// at its position: once done, exactly the listed markers' rows stand, in the
// list's order, shown, with what the last change gave them (the suggested
// titles that land after the markers); a row asked for meanwhile is there at
// once.
TEST_F(MarkedMomentsViewTest, ALongListEndsWithEveryRowInTheListsOrder) {
    std::vector<MomentMarker> markers;
    std::vector<std::pair<double, std::string>> said;
    for (int i = 0; i < 60; ++i) {
        const std::string id = "m" + std::to_string(i);
        // 7 and 60 share no factor, so the 60 offsets are all different but out of order: m0 is at
        // 1, m1 at 71, m9 at 31. The list's order therefore differs from the order of the IDs.
        const double offset = 10.0 * ((i * 7) % 60) + 1;
        // Odd markers have no title and must end up with a suggestion, while even ones must keep
        // their own.
        markers.push_back({id, offset, i % 2 ? "" : "Titled " + id, ""});
        // Each marker gets a passage of its own one second earlier, naming it, so a suggestion
        // that lands on the wrong row shows up.
        said.push_back({offset - 1, "Said near " + id + "."});
    }
    store(markers);
    // Pairs sort by their first member, which puts the passages in time order for the transcript.
    std::sort(said.begin(), said.end());
    transcribe(said);
    auto view = panel(reviewCallbacks());
    // Waits for the markers alone. Waiting for the panel to settle could let all the rows be made
    // before one is asked for.
    ASSERT_TRUE(processEventsUntil([&] { return view->markers().size() == markers.size(); }));
    // Asking for the last row makes every row still due before it, so nothing is left to make on
    // the next line.
    ASSERT_NE(view->row(view->markers().back().id), nullptr) << "asked for, the rest are made first";
    EXPECT_FALSE(view->makesRows());

    // The suggestions land after the markers and cause rows to be replaced, so all three
    // conditions are needed before the final rows can be counted.
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view) && !view->suggestions().empty() && !view->makesRows(); }));
    // Replaced widgets may still be waiting for their deferred deletion. Delivering those events
    // first keeps them out of the count of children below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* rows = view->findChild<QWidget*>("markedMomentsRows");
    ASSERT_TRUE(rows);
    const std::vector<MomentMarker>& listed = view->markers();
    ASSERT_EQ(rows->layout()->count(), static_cast<int>(listed.size()));
    EXPECT_EQ(rows->findChildren<QWidget*>("markedMomentRow", Qt::FindDirectChildrenOnly).size(),
              static_cast<qsizetype>(listed.size()))
        << "the replaced rows are gone";
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(listed[i].id);
        QWidget* row = rows->layout()->itemAt(static_cast<int>(i))->widget();
        ASSERT_TRUE(row);
        EXPECT_EQ(row->property("markerID").toString().toStdString(), listed[i].id);
        EXPECT_EQ(row, view->row(listed[i].id));
        // Asks whether the row is hidden relative to the panel, whatever the state of the window
        // around it.
        EXPECT_TRUE(row->isVisibleTo(view.get()));
        const std::string title = row->findChild<QLabel*>("markedMomentTitle")->text().toStdString();
        EXPECT_EQ(title, listed[i].title.empty() ? "Said near " + listed[i].id + "." : listed[i].title);
    }
}

// Held (the host's first frame is still to come), the view makes no row of
// the markers that land and leaves no batch going; a row asked for is made
// at once all the same. Released, the rows come by themselves, each listed
// marker's in the list's order.
TEST_F(MarkedMomentsViewTest, HeldRowsWaitForTheReleaseAndThenArriveInFull) {
    std::vector<MomentMarker> markers;
    for (int i = 0; i < 30; ++i) {
        const std::string id = "m" + std::to_string(i);
        markers.push_back({id, 10.0 * i + 1, "Titled " + id, ""});
    }
    store(markers);
    auto view = panel(reviewCallbacks());
    // Set before the event loop runs again, and so before the markers can land and start a batch.
    view->holdRows(true);
    auto* rows = view->findChild<QWidget*>("markedMomentsRows");
    ASSERT_TRUE(rows);
    ASSERT_TRUE(processEventsUntil([&] { return view->markers().size() == markers.size() && settled(*view); }));
    // More turns than an unheld view takes to make them all.
    for (int turn = 0; turn < 50; ++turn) {
        QCoreApplication::processEvents();
    }
    // True here means that rows are still due, not that a batch is running: the panel is held and
    // has made none.
    EXPECT_TRUE(view->makesRows());
    EXPECT_EQ(rows->findChildren<QWidget*>("markedMomentRow", Qt::FindDirectChildrenOnly).size(), 0)
        << "no row is made while held";

    view->holdRows(false);
    ASSERT_TRUE(processEventsUntil([&] { return !view->makesRows(); }));
    // Clears widgets that are waiting to be deleted before the layout and its rows are compared
    // with the list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::vector<MomentMarker>& listed = view->markers();
    ASSERT_EQ(rows->layout()->count(), static_cast<int>(listed.size()));
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(listed[i].id);
        QWidget* row = rows->layout()->itemAt(static_cast<int>(i))->widget();
        ASSERT_TRUE(row);
        EXPECT_EQ(row->property("markerID").toString().toStdString(), listed[i].id);
        EXPECT_TRUE(row->isVisibleTo(view.get()));
    }

    // Asked for while held: there at once.
    view->holdRows(true);
    store({markers.front()});
    view->setInputs([&] {
        MarkedMomentsView::Inputs inputs(entry());
        // A different revision is what makes setInputs() read the moments again. With the same one
        // the panel would keep the list it has.
        inputs.revision = 1;
        return inputs;
    }());
    ASSERT_TRUE(processEventsUntil([&] { return view->markers().size() == 1 && settled(*view); }));
    EXPECT_TRUE(view->makesRows());
    // The hold stops the batches but not a direct request. With a single marker listed, making its
    // row also leaves nothing due.
    ASSERT_NE(view->row(markers.front().id), nullptr);
    EXPECT_FALSE(view->makesRows());
}

// Titles and quotes are an extra taken from the transcripts. When those cannot be read, the moment
// is still listed under its position, 0:11, and the footnote gives the reason. A later load tries
// the transcripts again.
TEST_F(MarkedMomentsViewTest, UnreadableTranscriptsLeaveTheMomentsListedWithoutTitles) {
    store({{"A", 11, "", ""}});
    transcribe({{10, "We agreed the budget."}});
    transcriptsFail = true;
    auto view = panel(reviewCallbacks());
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    EXPECT_TRUE(view->suggestions().empty());
    EXPECT_EQ(view->footnoteLabel()->text().toStdString(), MarkedMomentsView::suggestionProblemText);
    EXPECT_EQ(view->row("A")->findChild<QLabel*>("markedMomentTitle")->text(), "Moment at 0:11");

    transcriptsFail = false;
    view->load();
    ASSERT_TRUE(processEventsUntil([&] { return !view->suggestions().empty() && settled(*view); }));
    EXPECT_EQ(view->footnoteLabel()->text().toStdString(), MarkedMomentsView::footnoteText);
}

TEST_F(MarkedMomentsViewTest, AReadFailureAfterASuccessKeepsTheRowsAndStopsEditing) {
    store({{"A", 10, "Kick-off", ""}});
    transcribe({{10, "Welcome everyone."}});
    auto view = panel(reviewCallbacks());
    // Waits for the suggestion as well, because the test later checks that it survives the failed
    // read.
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view) && !view->suggestions().empty(); }));

    // The temporary stream is closed at the end of this statement, so the damaged text is on disk
    // before the reload starts.
    std::ofstream(folder / MomentArtifacts::fileName, std::ios::trunc) << "{ not json";
    view->reloadButton()->click(); // hidden, but the same call as Reload Moments
    ASSERT_TRUE(processEventsUntil([&] { return view->problem().has_value(); }));
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    // A result of 0 from rfind() with position 0 means that the text starts with this prefix. The
    // rest is the reader's own message and is left open.
    EXPECT_EQ(view->problem()->rfind("Moments could not be read: ", 0), 0u) << *view->problem();
    EXPECT_TRUE(view->problemLabel()->isVisible());
    EXPECT_TRUE(view->reloadButton()->isVisible());
    ASSERT_NE(view->row("A"), nullptr) << "the earlier rows stay";
    EXPECT_EQ(view->suggestions().size(), 1u);
    // The rows on screen may no longer match the file, so they can be read but not changed until a
    // read succeeds.
    EXPECT_FALSE(button(*view, "A", "markedMomentEdit")->isEnabled());
    EXPECT_FALSE(button(*view, "A", "markedMomentRemove")->isEnabled());

    store({{"A", 10, "Kick-off", ""}});
    view->reloadButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return !view->problem() && settled(*view); }));
    EXPECT_TRUE(button(*view, "A", "markedMomentEdit")->isEnabled());
}

// Two loads overlap and finish in the opposite order to their start. The panel must take its
// result from the newer one and ignore the older, whenever that one arrives.
TEST_F(MarkedMomentsViewTest, ANewRevisionMidLoadDropsTheOlderLoad) {
    store({{"old", 10, "Old", ""}});
    momentsGate.closed = true;
    auto view = panel(reviewCallbacks());
    ASSERT_EQ(momentsGate.held(), 1u);
    MarkedMomentsView::Inputs newer = view->inputs();
    newer.revision = 1;
    // The first read is still held, and the new revision starts a second one beside it instead of
    // waiting for it.
    view->setInputs(newer);
    ASSERT_EQ(momentsGate.held(), 2u);
    store({{"new", 20, "New", ""}});
    // Index 1 is the newer read, which is let through first. It runs now and so finds the "new"
    // marker stored on the line above.
    momentsGate.release(1);
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    EXPECT_EQ(view->markers().front().id, "new");

    // The older load resumes now, reading the same file: it changes
    // nothing, not even the loading flag.
    store({{"stale", 30, "Stale", ""}});
    momentsGate.release(0);
    QApplication::processEvents();
    ASSERT_TRUE(processEventsUntil([&] { return momentsGate.held() == 0; }));
    // There is no event to wait for when nothing should happen, so a few extra turns give a late
    // result the chance to arrive.
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
    }
    EXPECT_EQ(view->markers().front().id, "new");
    EXPECT_FALSE(view->isLoading());
}

TEST_F(MarkedMomentsViewTest, AConfirmedRemovalDisablesEveryRemoveButtonUntilItsReloadEnds) {
    store({{"A", 10, "First", ""}, {"B", 20, "Second", ""}});
    auto view = panel(reviewCallbacks());
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));

    static_cast<QToolButton*>(button(*view, "A", "markedMomentRemove"))->click();
    QMessageBox* dialog = view->removalDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->text(), "Remove this moment?");
    EXPECT_EQ(dialog->informativeText(),
              "This removes the marker and its note. The recording stays in your archive.");
    // Closed between opening the dialog and confirming, so that it catches the reload that follows
    // the removal.
    momentsGate.closed = true;
    dialog->findChild<QPushButton*>("markedMomentsRemoveConfirm")->click();
    // Set within the click itself, before the removal has had a turn of the event loop, which
    // leaves no gap for a second removal.
    EXPECT_TRUE(view->isDeleting());
    EXPECT_FALSE(button(*view, "B", "markedMomentRemove")->isEnabled());
    ASSERT_TRUE(processEventsUntil([&] { return momentsGate.held() == 1; })) << "the reload after the removal";
    // The host has been told once, although the reload is still held.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(view->isDeleting());
    EXPECT_FALSE(button(*view, "B", "markedMomentRemove")->isEnabled());
    momentsGate.release();
    // The deleting state ends with the reload and not with the removal, so the buttons come back
    // only when the list is up to date.
    ASSERT_TRUE(processEventsUntil([&] { return !view->isDeleting(); }));
    EXPECT_EQ(view->row("A"), nullptr);
    EXPECT_TRUE(button(*view, "B", "markedMomentRemove")->isEnabled());
    EXPECT_EQ(stored(), (std::vector<MomentMarker>{{"B", 20, "Second", ""}}));
}

TEST_F(MarkedMomentsViewTest, AFailedRemovalShowsWhyAndKeepsTheList) {
    store({{"A", 10, "First", ""}});
    auto view = panel(reviewCallbacks());
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    // The folder now holds another meeting: the service refuses.
    Meeting other = Archive::read(folder);
    // The sources are the same but the meeting is a new one, so the panel's entry no longer
    // matches what the folder holds.
    Meeting replaced("Someone else", 0, other.sources);
    Archive::save(replaced, folder);

    static_cast<QToolButton*>(button(*view, "A", "markedMomentRemove"))->click();
    view->removalDialog()->findChild<QPushButton*>("markedMomentsRemoveConfirm")->click();
    ASSERT_TRUE(processEventsUntil([&] { return view->problem().has_value(); }));
    EXPECT_EQ(view->problem()->rfind("Moment could not be removed: ", 0), 0u) << *view->problem();
    EXPECT_FALSE(view->isDeleting());
    // Nothing was removed, so the host must not hear of a change.
    EXPECT_EQ(changes, 0);
    ASSERT_NE(view->row("A"), nullptr);
    // The row stays for reading, but its button is disabled while the problem stands.
    EXPECT_FALSE(button(*view, "A", "markedMomentRemove")->isEnabled());
}

TEST_F(MarkedMomentsViewTest, AnEditIsSavedThenTheListReloadsBeforeTheEditorCloses) {
    store({{"A", 10, "First", ""}});
    auto view = panel(reviewCallbacks());
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    static_cast<QToolButton*>(button(*view, "A", "markedMomentEdit"))->click();
    MomentEditorView* editor = view->editor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editingReports, std::vector<bool>{true});
    editor->titleField()->setText("Renamed");
    editor->noteField()->setPlainText("With a note");
    // Taken just before saving. If the recorded count equals this one, the host was told before
    // the reload asked for the moments.
    const int readsBefore = momentReads;
    editor->saveButton()->click();
    // The editor closes last, after the save and the reload, so its absence is the sign that the
    // whole sequence is done.
    ASSERT_TRUE(processEventsUntil([&] { return !view->editor(); }));
    EXPECT_EQ(stored(), (std::vector<MomentMarker>{{"A", 10, "Renamed", "With a note"}}));
    EXPECT_EQ(changedWhileLoads, std::vector<int>{readsBefore}) << "told before the reload";
    EXPECT_EQ(view->markers().front().title, "Renamed") << "the reload landed before the editor closed";
    // One report for opening and one for closing, with nothing in between for the save or the
    // reload.
    EXPECT_EQ(editingReports, (std::vector<bool>{true, false}));
}

TEST_F(MarkedMomentsViewTest, TheSecondOfTwoEditorsOfOneNoteKeepsItsDraft) {
    store({{"A", 10, "First", "Original"}});
    auto one = panel(reviewCallbacks());
    auto two = panel(reviewCallbacks());
    ASSERT_TRUE(processEventsUntil([&] { return settled(*one) && settled(*two); }));
    static_cast<QToolButton*>(button(*one, "A", "markedMomentEdit"))->click();
    // Both editors open on the text "Original" before either saves, which makes the second one out
    // of date once the first has saved.
    static_cast<QToolButton*>(button(*two, "A", "markedMomentEdit"))->click();
    ASSERT_TRUE(one->editor() && two->editor());

    one->editor()->noteField()->setPlainText("From the first editor");
    one->editor()->saveButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return !one->editor(); }));

    MomentEditorView* second = two->editor();
    second->noteField()->setPlainText("From the second editor");
    second->saveButton()->click();
    // The save is refused because the stored note is no longer the one this editor started from.
    // The editor stays open, so the pointer taken above remains usable.
    ASSERT_TRUE(processEventsUntil([&] { return second->problem().has_value(); }));
    EXPECT_EQ(*second->problem(),
              "This moment changed in another editor. Your draft has been kept. Copy your changes, then reopen "
              "the meeting to review its latest text before saving.");
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->noteField()->toPlainText(), "From the second editor");
    EXPECT_EQ(stored().front().note, "From the first editor");
}

TEST_F(MarkedMomentsViewTest, ARequestSelectsAndRevealsItsRowUnlessTheNoteIsOpenInTheEditor) {
    store({{"A", 10, "First", ""}, {"B", 20, "Second", ""}});
    // The random ID sets one request apart from another, even when both name the same note.
    const MomentReviewRequest request{Uuid::random(), id, "B"};
    MarkedMomentsView::Inputs inputs(entry());
    inputs.reviewRequest = request;
    inputs.excludingID = "B";
    // Built directly and not through panel(), which has no way to pass the excluded note.
    MarkedMomentsView view(inputs, gatedLoaders(), reviewCallbacks());
    view.show();
    ASSERT_TRUE(processEventsUntil([&] { return settled(view); }));
    EXPECT_EQ(view.review().problem(), std::optional<std::string>(MomentReviewModel::openInEditorText));
    EXPECT_TRUE(view.reviewProblemLabel()->isVisible());
    EXPECT_EQ(view.row("B"), nullptr) << "the note open in the editor is not listed";
    EXPECT_TRUE(view.footnoteLabel()->isVisible());
    EXPECT_TRUE(revealed.empty());

    // The host closes its editor: resolved again, without a reload.
    const int reads = momentReads;
    inputs.excludingID.reset();
    view.setInputs(inputs);
    // The revision is unchanged, so the list already read is used again. The reveal is expected
    // before setInputs() returns, without any wait.
    EXPECT_EQ(momentReads, reads);
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed[0], request);
    ASSERT_NE(view.row(MomentReviewAnchor{id, "B"}), nullptr);
    // The found label marks the selected row alone, so B has it and A does not.
    EXPECT_NE(view.row("B")->findChild<QLabel*>("markedMomentFound"), nullptr);
    EXPECT_EQ(view.row("A")->findChild<QLabel*>("markedMomentFound"), nullptr);
    EXPECT_FALSE(view.reviewProblemLabel()->isVisible());

    // A reload keeps the selection without a second reveal; a new request
    // for the same note reveals again; one for another meeting is ignored.
    view.load();
    ASSERT_TRUE(processEventsUntil([&] { return settled(view); }));
    EXPECT_EQ(revealed.size(), 1u);
    // The note is the same but the request has a new ID, so it counts as new and is revealed a
    // second time.
    inputs.reviewRequest = MomentReviewRequest{Uuid::random(), id, "B"};
    view.setInputs(inputs);
    ASSERT_TRUE(processEventsUntil([&] { return revealed.size() == 2; }));
    inputs.reviewRequest = MomentReviewRequest{Uuid::random(), "another meeting", "B"};
    view.setInputs(inputs);
    // A request for another meeting clears the selection and reports no problem, and the count of
    // reveals stays at two.
    ASSERT_TRUE(processEventsUntil([&] { return settled(view) && !view.review().selectedMarkerID(); }));
    EXPECT_FALSE(view.review().problem());
    EXPECT_EQ(revealed.size(), 2u);
}

} // namespace
} // namespace mirvak::test
