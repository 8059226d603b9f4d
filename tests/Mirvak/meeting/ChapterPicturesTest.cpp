// Pictures of the chapters section and the chapter strip for a person to
// look at, light and dark: finding chapters, the list with the playing
// chapter highlighted, a title being edited, unreadable saved titles with
// the rebuild, and a strip with single and grouped boundaries.
#include "Mirvak/meeting/ChapterTimelineStrip.h"
#include "Mirvak/meeting/MeetingChaptersView.h"
#include "tests/Mirvak/meeting/ChaptersFixture.h"

#include <QApplication>
#include <QVBoxLayout>

#include <fstream>

namespace mirvak::test {
namespace {

// Each test brings a chapters view or a strip into one state, waits until its background work is
// done, and saves a picture named after the state and the scheme. The assertions on the way make
// sure the picture shows the state it is named for. The suite runs once per scheme, and the same
// scheme is given to the application and to the theme passed to the widgets, so the two agree in a
// picture.
class ChapterPicturesTest : public ChaptersFixture, public testing::WithParamInterface<Theme::Scheme> {
protected:
    void SetUp() override {
        ChaptersFixture::SetUp();
        useScheme(GetParam());
    }
    // Also runs when an ASSERT has ended the test early, so the dark scheme does not leak into the
    // next test.
    void TearDown() override { useScheme(Theme::Scheme::light); }
    Theme theme() const { return Theme{Theme::Selection::defaultTheme, GetParam(), false}; }
    std::string name(const std::string& what) const {
        return std::string("chapters-") + what + (GetParam() == Theme::Scheme::light ? "-light" : "-dark") + ".png";
    }
    // Pending events run first so that the size is worked out from the current content. A widget
    // whose height does not depend on its width answers -1 to heightForWidth, and then the size
    // hint is used.
    void fit(MeetingChaptersView& view) {
        QApplication::processEvents();
        view.resize(640, view.heightForWidth(640) > 0 ? view.heightForWidth(640) : view.sizeHint().height());
    }
};

TEST_P(ChapterPicturesTest, Loading) {
    // Closed before the panel exists, so its first load cannot finish before the picture is taken.
    gate.closed = true;
    auto view = panel({speakScript()}, std::nullopt, theme());
    view->show();
    fit(*view);
    saveArtifact(*view, name("loading"));
    gate.release();
    // Lets the held load finish while the view and the fixture still exist.
    ASSERT_TRUE(processEventsUntil([&] { return !view->isLoading(); }));
}

TEST_P(ChapterPicturesTest, ListWithTheCurrentChapter) {
    auto view = panel({speakScript()}, std::nullopt, theme());
    view->show();
    ASSERT_TRUE(processEventsUntil([&] { return !view->isLoading(); }));
    // The second chapter is read by index further down.
    ASSERT_GE(view->snapshot().chapters.size(), 2u);
    view->beginRename(view->snapshot().chapters.front());
    view->setDraftTitle("Budget and late invoices");
    view->saveRename(view->snapshot().chapters.front());
    ASSERT_TRUE(processEventsUntil([&] { return !view->isSaving(); }));
    // The tracker reads the playhead when the clock ticks, so the time has to be set before the
    // tick.
    player.time = view->snapshot().chapters[1].start + 5;
    ticks->tick();
    ASSERT_TRUE(processEventsUntil([&] { return view->tracker().currentChapterID().has_value(); }));
    fit(*view);
    saveArtifact(*view, name("list"));
}

TEST_P(ChapterPicturesTest, Editing) {
    auto view = panel({speakScript()}, std::nullopt, theme());
    view->show();
    ASSERT_TRUE(processEventsUntil([&] { return !view->isLoading(); }));
    ASSERT_FALSE(view->snapshot().chapters.empty());
    view->beginRename(view->snapshot().chapters.back());
    view->setDraftTitle(std::string(201, 'x'));
    view->saveRename(view->snapshot().chapters.back());
    // The picture is taken once the save attempt has ended, not while it runs.
    ASSERT_TRUE(processEventsUntil([&] { return !view->isSaving(); }));
    fit(*view);
    saveArtifact(*view, name("editing"));
}

TEST_P(ChapterPicturesTest, ProblemWithRebuild) {
    const TranscriptDocument transcript = speakScript();
    // A lone brace is not complete JSON, so the saved chapters cannot be read. The temporary
    // stream closes at the end of the statement, so the text is in the file before the panel
    // opens.
    std::ofstream(folder / "chapters.json") << "{";
    auto view = panel({transcript}, std::nullopt, theme());
    view->show();
    ASSERT_TRUE(processEventsUntil([&] { return !view->isLoading(); }));
    ASSERT_TRUE(view->snapshot().problem);
    fit(*view);
    saveArtifact(*view, name("problem"));
}

TEST_P(ChapterPicturesTest, Strip) {
    QWidget page;
    page.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&page);
    std::vector<MeetingChapter> chapters;
    // On a strip at most 600 wide for 480 seconds, 200 and 206 lie at most 7.5 apart and share a
    // marker, while the other starts are at least 60 seconds, about 75, apart. The chapter at 0
    // gets no marker.
    for (double start : {0.0, 60.0, 200.0, 206.0, 400.0, 470.0}) {
        MeetingChapter chapter = MeetingChapter::make(start, start + 5, {}, "Topic", std::nullopt, "");
        chapters.push_back(chapter);
    }
    auto* strip = new ChapterTimelineStrip(
        theme(), [](const MeetingChapter&) {}, &page);
    layout->addWidget(strip);
    page.resize(600, 48);
    page.show();
    strip->setChapters(chapters, 480);
    QApplication::processEvents();
    EXPECT_EQ(strip->markerButtons().size(), 4u) << "60, 200 with 206, 400, 470";
    saveArtifact(page, name("strip"));
}

INSTANTIATE_TEST_SUITE_P(Schemes, ChapterPicturesTest, testing::Values(Theme::Scheme::light, Theme::Scheme::dark),
                         [](const testing::TestParamInfo<Theme::Scheme>& info) {
                             return std::string(info.param == Theme::Scheme::light ? "light" : "dark");
                         });

} // namespace
} // namespace mirvak::test
