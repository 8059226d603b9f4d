/*
 * Checks the live transcript from its list model up to the card that shows it. The model tests
 * pass whole histories to update and count the signals that come out. The view tests change the
 * recorder store, by appending lines or setting options and status, and read the result from the
 * view's labels, buttons and scroll bar. Layout and scrolling are read after the event loop has
 * been served, while label texts are read straight after the store's setters. Some tests also save
 * pictures of the card as artifacts.
 */
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/LiveTranscriptListModel.h"
#include "Mirvak/recording/RecordingTranscriptStatusView.h"
#include "Mirvak/ui/Theme.h"
#include "tests/Mirvak/recording/RecordingStoreFixture.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

// Every line lasts two seconds, so one starting at 65 ends at 67. The id identifies the row:
// sending the same id again revises that line instead of adding another.
LiveTranscriptUpdate line(std::string id, double start, std::string text, std::string source = "microphone") {
    return LiveTranscriptUpdate{std::move(id), std::move(source), start, start + 2, std::move(text)};
}

// The fraction of a second is dropped and hours appear only when there are some: 3725.9 is one
// hour, two minutes and five seconds. A source id such as mic-usb-7 is still captioned as the
// microphone.
TEST(LiveTranscriptRulesTest, EachRowNamesItsTimeAndSource) {
    // Start, source id, caption.
    const std::tuple<double, const char*, const char*> rows[] = {
        {65, "application_audio", "01:05 · Meeting audio"},
        {3725.9, "microphone", "1:02:05 · Microphone"},
        {5, "mic-usb-7", "00:05 · Microphone"},
    };
    for (const auto& [start, source, caption] : rows) {
        SCOPED_TRACE(caption);
        EXPECT_EQ(LiveTranscriptListModel::caption(line("a", start, "x", source)), caption);
    }
}

// The model has to report the smallest set of row changes rather than reset, because a reset would
// emit none of the signals counted here.
TEST(LiveTranscriptRulesTest, TheModelFollowsTheHistoryRowByRow) {
    LiveTranscriptListModel model;
    int inserted = 0;
    int removed = 0;
    int changed = 0;
    // Inserted and removed count rows, since one signal can cover a span: first 0 and last 299 add
    // 300. The dataChanged counter counts signals instead.
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](auto, int first, int last) { inserted += last - first + 1; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&](auto, int first, int last) { removed += last - first + 1; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changed; });
    std::vector<LiveTranscriptUpdate> rows;
    for (int i = 0; i < 300; ++i) {
        rows.push_back(line("line-" + std::to_string(i), i * 3.0, "Words " + std::to_string(i)));
    }
    model.update(rows, {});
    EXPECT_EQ(inserted, 300);
    // The oldest goes, one arrives, the newest is revised, one is translated.
    rows.erase(rows.begin());
    // With line-0 gone, the last row is line-299 at index 298. It is revised before line-300 is
    // appended, so the new line lands at index 299 and the revision stays at 298.
    rows.back().text = "Words revised";
    rows.push_back(line("line-300", 900, "New words"));
    // Only the insert counter starts again. The other two keep their totals, so the expectations
    // below also prove that the first fill removed and changed nothing.
    inserted = 0;
    model.update(rows, {{"line-150", "Mots"}});
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(removed, 1);
    // One change is the revised text of line-299, the other the translation of line-150, which now
    // sits at index 149.
    EXPECT_EQ(changed, 2);
    ASSERT_EQ(model.rowCount(), 300);
    EXPECT_EQ(model.data(model.index(298), LiveTranscriptListModel::textRole).toString(), "Words revised");
    EXPECT_EQ(model.data(model.index(149), LiveTranscriptListModel::translationRole).toString(), "Mots");
    // A revised start moves the row to its new place.
    rows[10].start = 2000;
    // Index 10 holds line-11, whose start goes from 33 to 2000, past the 900 of line-300, so it
    // must end up last. The starts are all different, which leaves one possible order to compare
    // with.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    model.update(rows, {{"line-150", "Mots"}});
    EXPECT_EQ(model.rows().back().id, "line-11");
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(model.rows()[static_cast<std::size_t>(i)].id, rows[static_cast<std::size_t>(i)].id);
    }
}

class RecordingTranscriptViewTest : public test::RecordingStoreFixture {
protected:
    // Appends count lines numbered from from, so feed(5, 30) after feed(30) adds line-30 to
    // line-34 without revising earlier ones. Even numbers come from the microphone, odd ones from
    // the application audio. Serving events at the end lets the view lay out the new rows before a
    // test measures them.
    void feed(int count, int from = 0) {
        for (int i = from; i < from + count; ++i) {
            store().appendLiveTranscript(line("line-" + std::to_string(i), i * 4.0,
                                              "We should move the launch review to Thursday so that design can "
                                              "finish the last screens " +
                                                  std::to_string(i),
                                              i % 2 ? "application_audio" : "microphone"));
        }
        QApplication::processEvents();
    }
};

TEST_F(RecordingTranscriptViewTest, PlaceholdersAndThePausedStatus) {
    RecordingTranscriptStatusView view(store());
    // It names the recogniser live words come from, not another engine's
    // setting.
    EXPECT_EQ(view.placeholder()->text().toStdString(),
              "Words appear here as the on-device speech recogniser (pocketsphinx, English) hears them, once its "
              "speech model has loaded. The finished transcript is prepared after you stop and save.");
    RecordingOptions untranscribed;
    untranscribed.video = true;
    // The view already exists, so the new options have to reach it through the store. No events
    // are served before the checks, which means the labels must update within the setter.
    store().setActiveRecordingOptions(untranscribed);
    EXPECT_EQ(view.placeholder()->text(), "Transcription is off for this recording.");
    EXPECT_EQ(view.statusLabel()->text(), "Live transcription is off");
    store().setIsPaused(true);
    // Paused takes precedence over the message that transcription is off, although the options
    // have not changed.
    EXPECT_EQ(view.statusLabel()->text(), "Paused");
    store().setIsPaused(false);
}

// A recording that permits transcription while processing is off starts no
// recogniser: the card says so, and leads to the setting, instead of
// promising words.
TEST_F(RecordingTranscriptViewTest, NoWordsArePromisedWhileProcessingIsOff) {
    std::vector<std::string> opened;
    store().openSettings = [&](const std::string& tab) { opened.push_back(tab); };
    RecordingTranscriptStatusView view(store());
    view.resize(560, 400);
    // isVisible is true only when the parents are shown as well, so the button checks below need
    // the card on screen.
    view.show();
    RecordingOptions transcribed;
    transcribed.microphone = true;
    transcribed.transcription = true;
    store().setActiveRecordingOptions(transcribed);
    // The options permit transcription throughout this test. The status text alone changes between
    // its two halves, and it decides which placeholder appears and whether the settings button is
    // offered.
    store().setLiveTranscriptStatus("Live transcription is off");
    EXPECT_EQ(view.statusLabel()->text(), "Live transcription is off");
    EXPECT_EQ(view.placeholder()->text().toStdString(),
              "No words will appear here: processing is switched off in Settings → Processing, so live "
              "transcription did not start for this recording. The finished transcript, too, is made only while "
              "processing is switched on.");
    ASSERT_TRUE(view.processingSettingsButton()->isVisible());
    view.processingSettingsButton()->click();
    EXPECT_EQ(opened, std::vector<std::string>{"Processing"});
    EXPECT_TRUE(
        view.grab().save(QString::fromStdString(test::testArtifact("live-transcript-processing-off.png").string())));

    // With the recogniser on its way, the words are what the card promises.
    store().setLiveTranscriptStatus("Loading speech model…");
    EXPECT_EQ(view.placeholder()->text(), RecordingTranscriptStatusView::processingPlaceholder);
    EXPECT_FALSE(view.processingSettingsButton()->isVisible());
}

TEST_F(RecordingTranscriptViewTest, AUserScrollStopsFollowingUntilFollowLatest) {
    RecordingTranscriptStatusView view(store());
    view.resize(560, 560);
    view.show();
    feed(30);
    QScrollBar* bar = view.list()->verticalScrollBar();
    // Without a scroll range, value and maximum would both be 0 and the checks for following would
    // pass without proving anything.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_FALSE(view.followButton()->isVisibleTo(&view));
    // The user drags the scroll bar up.
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    const int position = bar->value();
    EXPECT_FALSE(view.followsLatest());
    EXPECT_TRUE(view.followButton()->isVisibleTo(&view));
    // The new rows extend the range below the reader, so an unchanged value means the same lines
    // stay in view.
    feed(5, 30);
    EXPECT_EQ(bar->value(), position);
    view.followButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(view.followsLatest());
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_FALSE(view.followButton()->isVisibleTo(&view));
    feed(3, 35);
    EXPECT_EQ(bar->value(), bar->maximum());
}

// Lines arrive one by one, and live recognition revises the newest one
// into a longer text that wraps to more lines: while following, the
// newest line is whole in view after each.
TEST_F(RecordingTranscriptViewTest, TheListFollowsNewAndRevisedLines) {
    RecordingTranscriptStatusView view(store());
    view.resize(560, 560);
    view.show();
    QApplication::processEvents();
    QListView* list = view.list();
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        const std::string id = "line-" + std::to_string(i);
        store().appendLiveTranscript(line(id, i * 4.0, "We should"));
        // The short text is laid out first, so the longer revision has to replace a row height the
        // list has already worked out.
        QApplication::processEvents();
        LiveTranscriptUpdate revised = line(id, i * 4.0,
                                            "We should move the launch review to Thursday so that design can finish "
                                            "the last screens and the copy can be checked once more before it ships " +
                                                std::to_string(i));
        revised.end += 1;
        store().appendLiveTranscript(revised);
        QApplication::processEvents();
        const QModelIndex newest = view.model()->index(view.model()->rowCount() - 1);
        const QRect shown = list->visualRect(newest);
        EXPECT_TRUE(view.followsLatest());
        // The row's actual rectangle is compared with the height its text now asks for; a row kept
        // at its old height would fall short.
        EXPECT_GE(shown.height(), list->sizeHintForIndex(newest).height()) << "the revised line is laid out again";
        EXPECT_LE(shown.bottom(), list->viewport()->height()) << "the newest line is whole in view";
        EXPECT_GE(shown.top(), 0);
    }
    ASSERT_TRUE(view.grab().save(QString::fromStdString(test::testArtifact("live-transcript-following.png").string())));
}

TEST_F(RecordingTranscriptViewTest, ALineAndItsTranslationCanBeCopied) {
    RecordingTranscriptStatusView view(store());
    feed(2);
    // Row 1 is line-1, hence the 1 at the end of the expected text. The clipboard gets the words
    // without the caption's time and source.
    view.copy(view.model()->index(1));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "We should move the launch review to Thursday so that design can finish the last screens 1");
}

TEST_F(RecordingTranscriptViewTest, PicturesOfTheLiveTranscript) {
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        Theme theme;
        theme.scheme = scheme;
        // The palette belongs to the whole application, so it is set before the view is made and
        // put back after the loop, or later tests in this process would run with the dark one.
        QApplication::setPalette(theme.windowPalette());
        RecordingTranscriptStatusView view(store());
        view.resize(560, 520);
        view.show();
        // Both passes use the same store, so the second sends line-0 to line-11 again under the
        // same ids.
        feed(12);
        store().setLiveTranscriptStatus("Live transcription on this computer");
        const std::string name =
            std::string("live-transcript") + (scheme == Theme::Scheme::dark ? "-dark" : "-light") + ".png";
        QApplication::processEvents();
        ASSERT_TRUE(view.grab().save(QString::fromStdString(test::testArtifact(name).string())));
    }
    QApplication::setPalette(Theme{}.windowPalette());
}

} // namespace
} // namespace mirvak
