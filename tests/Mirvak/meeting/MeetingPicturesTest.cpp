// Pictures of the moments panel, its editor and the moment strip for a
// person to look at, light and dark: rows with suggested titles, quotes and
// notes, a found saved note, the problems a panel can show, the editor with
// a suggestion and over its limits, and a strip with single and grouped
// markers.
#include "Mirvak/meeting/MarkedMomentsView.h"
#include "Mirvak/meeting/MomentEditorView.h"
#include "Mirvak/meeting/MomentReviewModel.h"
#include "Mirvak/meeting/MomentTimelineStrip.h"
#include "tests/Mirvak/meeting/MeetingFixture.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <fstream>

namespace mirvak::test {
namespace {

// Used for both the file names and the test names, so a picture can be matched to the run that
// made it.
const char* schemeName(Theme::Scheme scheme) {
    return scheme == Theme::Scheme::light ? "light" : "dark";
}

// Each test runs once per scheme and puts the scheme into its picture's name, so the second run
// doesn't overwrite the pictures of the first.
class MeetingPicturesTest : public MeetingFixture, public testing::WithParamInterface<Theme::Scheme> {
protected:
    void SetUp() override {
        MeetingFixture::SetUp();
        useScheme(GetParam());
    }
    // Goes back to light whichever scheme has run, so a dark run leaves nothing behind for the
    // next test.
    void TearDown() override { useScheme(Theme::Scheme::light); }
    // For example, "moments-rows" in the dark run becomes meeting-moments-rows-dark.png.
    std::string name(const std::string& what) const { return "meeting-" + what + "-" + schemeName(GetParam()) + ".png"; }

    // Callbacks that do nothing: the pictures need the controls to be there, not to work. The link
    // menu gets a single entry.
    MarkedMomentsView::Callbacks callbacks() const {
        MarkedMomentsView::Callbacks all;
        all.play = [](const MomentPlayback&) {};
        all.exportClip = [](const MomentMarker&) {};
        all.linkMenu = [](double) { return std::vector<MenuEntry>{MenuEntry::item("copy", "Copy link", true, [] {})}; };
        return all;
    }
};

TEST_P(MeetingPicturesTest, PanelRows) {
    store({{"titled", 11, "Budget approved", "Finance signs off on the 40k by Friday; Dana sends the summary."},
           {"untitled", 31, "", ""},
           {"late", 300, "", ""}});
    // The passages start at 10 and 30, just before the moments at 11 and 31, while the moment at
    // 300 has no passage near it. The wait below needs at least one suggestion to come out of
    // this.
    transcribe({{10, "We agreed the budget. Next item."},
                {30, "So the plan is to ship it on Monday, and if anything slips we tell the customer by Thursday "
                     "afternoon at the latest so they can plan their own rollout around it."}});
    MarkedMomentsView::Inputs inputs(entry());
    // Names a stored moment, unlike the request in the next test, so this panel shows it as found.
    inputs.reviewRequest = MomentReviewRequest{Uuid::random(), id, "untitled"};
    MarkedMomentsView view(inputs, MarkedMomentsView::Loaders::of(service), callbacks());
    view.resize(620, 600);
    view.show();
    // Waits for both: a panel that has finished loading but has no suggestions yet would give a
    // picture without the suggested titles.
    ASSERT_TRUE(processEventsUntil([&] { return !view.isLoading() && !view.suggestions().empty(); }));
    // Cuts the height down to what the rows need at this width, so the picture has no empty area
    // below them.
    view.resize(620, view.sizeHint().height());
    saveArtifact(view, name("moments-rows"));
}

TEST_P(MeetingPicturesTest, PanelProblemsAndEmpty) {
    QWidget page;
    // A plain QWidget used as a page doesn't paint its background by itself in every case; filling
    // it gives the picture the colour of the scheme.
    page.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    // Empty beside a recording.
    auto* empty = new MarkedMomentsView(MarkedMomentsView::Inputs(entry()), MarkedMomentsView::Loaders::of(service), {},
                                        &page);
    column->addWidget(empty);
    // This panel has to finish before a moment is stored below, or it might load that one and no
    // longer be empty.
    ASSERT_TRUE(processEventsUntil([&] { return !empty->isLoading(); }));

    // Listed, then unreadable, with a refused request and no transcript.
    store({{"A", 75, "Decision on the launch date", ""}});
    MarkedMomentsView::Inputs inputs(entry());
    // No stored moment has this id, which is what makes the review request fail.
    inputs.reviewRequest = MomentReviewRequest{Uuid::random(), id, "gone"};
    MarkedMomentsView::Loaders loaders = MarkedMomentsView::Loaders::of(service);
    loaders.transcripts = [](const ArchiveEntry&) {
        std::promise<std::vector<TranscriptDocument>> failed;
        // The future has failed before the loader returns it. It stays valid after the promise is
        // gone, as both share the same state.
        failed.set_exception(std::make_exception_ptr(std::runtime_error("unreadable")));
        return failed.get_future();
    };
    auto* broken = new MarkedMomentsView(inputs, loaders, callbacks(), &page);
    column->addWidget(broken);
    // The file must still be readable for this first load; only then is it spoiled and loaded
    // again.
    ASSERT_TRUE(processEventsUntil([&] { return !broken->isLoading() && broken->review().problem().has_value(); }));
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // load() reads the file.
    std::ofstream(folder / MomentArtifacts::fileName, std::ios::trunc) << "{ not json";
    broken->load();
    ASSERT_TRUE(processEventsUntil([&] { return broken->problem().has_value() && !broken->isLoading(); }));
    page.resize(620, page.sizeHint().height());
    page.show();
    saveArtifact(page, name("moments-problems"));
}

TEST_P(MeetingPicturesTest, EditorWithASuggestionAndOverItsLimit) {
    QWidget page;
    page.setAutoFillBackground(true);
    auto* row = new QHBoxLayout(&page);
    MomentSuggestion suggestion{"Ship it on Monday", "Ship it on Monday, please.", "T1", "mic/main", 30};
    auto* editor = new MomentEditorView(
        {"m", 3725, "", "Ask Dana about the rollout."}, suggestion,
        [](MomentMarker, MomentEditorView::Done) {}, &page);
    // Makes the editor an ordinary child of the page instead of a window of its own, so that it
    // appears in the page's picture. Changing the flags can hide a widget, so this comes before
    // page.show().
    editor->setWindowFlags(Qt::Widget);
    row->addWidget(editor, 0, Qt::AlignTop);
    auto* over = new MomentEditorView(
        {"n", 65, std::string(201, 't'), ""}, std::nullopt,
        [](MomentMarker, MomentEditorView::Done done) {
            // Answers at once with a refusal, within the press of the save button, so no event
            // loop is needed for the message.
            done("This moment was removed or changed. Reload the meeting before "
                 "editing it.");
        },
        &page);
    over->setWindowFlags(Qt::Widget);
    row->addWidget(over, 0, Qt::AlignTop);
    page.show();
    // The title starts with 201 characters. It is cut to 200 so that the press below can reach the
    // save callback, and then set to 201 again to show the limit exceeded.
    over->titleField()->setText(QString(200, 't'));
    over->saveButton()->click();
    over->titleField()->setText(QString(201, 't'));
    page.resize(page.sizeHint());
    saveArtifact(page, name("moment-editor"));
}

TEST_P(MeetingPicturesTest, StripWithGroups) {
    QWidget page;
    page.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(16, 16, 16, 16);
    auto* strip = new MomentTimelineStrip([](const MomentMarker&) {}, &page);
    column->addWidget(strip);
    // The page gets its size before the markers are set, because how close together they are
    // depends on the width.
    page.resize(600, 56);
    page.show();
    strip->setMarkers({{"a", 0, "Start", ""},
                       {"b", 600, "Budget", ""},
                       {"c", 610, "", ""},
                       {"d", 620, "", ""},
                       {"e", 1800, "Decision", ""},
                       {"f", 3600, "End", ""}},
                      3600);
    // Six markers give four buttons: 600, 610 and 620 are less than 2 pixels apart on a strip of
    // under 600 pixels for 3600 seconds, so they share one. Also guards the index below.
    ASSERT_EQ(strip->markerButtons().size(), 4u);
    // Gives one button the focus, so the picture can show that state beside the plain ones.
    strip->markerButtons()[2]->setFocus();
    saveArtifact(page, name("moment-strip"));
}

INSTANTIATE_TEST_SUITE_P(Schemes, MeetingPicturesTest, testing::Values(Theme::Scheme::light, Theme::Scheme::dark),
                         [](const testing::TestParamInfo<Theme::Scheme>& info) {
                             return std::string(schemeName(info.param));
                         });

} // namespace
} // namespace mirvak::test
