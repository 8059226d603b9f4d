/*
 * Drives a real transcript passage list offscreen or in a window and checks what it shows, says to
 * assistive technology and sends back through its commands. A fixture wires the list to a scripted
 * player, a find model and a follow model, and records the commands in vectors that the tests
 * read. Most tests first call show(), which hands one document to both the list and the follow
 * model and returns after the index exists. They then act through models, synthetic events or new
 * inputs, let the event loop run, and compare row state, geometry or focus. Some also save
 * pictures as test artifacts for a person to look at.
 */
#include "Mirvak/review/transcript/TranscriptPassageList.h"

#include "Mirvak/catalog/PlaybackRequest.h"
#include "Mirvak/catalog/PlaybackTimeline.h"
#include "Mirvak/review/transcript/TranscriptFindModel.h"
#include "Mirvak/review/transcript/TranscriptFollowModel.h"
#include "Mirvak/review/transcript/TranscriptPassageDelegate.h"
#include "Mirvak/review/transcript/TranscriptPassageListModel.h"
#include "MirvakCore/archive/transcripts/TranscriptFind.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SkeletonTranscript.h"
#include "tests/support/app/ScriptedMediaPlayer.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/FocusedNodes.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QToolTip>
#include <QThread>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::processEventsUntil;
using test::ScriptedMediaPlayer;
using test::testArtifact;

// Runs up to five short passes of the event loop, since handling one event can post another, such
// as a layout that then asks for a repaint. Each pass handles pending events for at most 20 ms and
// returns early when none are left. It therefore does not wait for a result that arrives later;
// tests use processEventsUntil() with a condition for that.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

TranscriptUtterance passage(const std::string& id, double start, double end, const std::string& text,
                            const std::optional<std::string>& speaker) {
    TranscriptUtterance utterance;
    utterance.id = id;
    utterance.start = start;
    utterance.end = end;
    utterance.text = text;
    utterance.speaker = speaker;
    // The speaker's id is derived from the name, so passages with the same name share one id.
    // Without a speaker both fields stay empty, rather than giving a bare "person-".
    utterance.speakerID = speaker ? std::optional<std::string>("person-" + *speaker) : std::nullopt;
    return utterance;
}

// A meeting of two speakers; the budget comes up twice.
TranscriptDocument meeting(std::size_t count = 12) {
    const std::vector<std::string> lines = {
        "Good morning everyone, thanks for joining on short notice.",
        "Let us start with the budget for the third quarter, because it decides what we can ship.",
        "I went through the numbers yesterday and the café project is over by about twelve percent.",
        "That is mostly the new espresso machines.",
        "Can we move part of that cost into next year's budget?",
        "Only if finance agrees; I will ask them this afternoon.",
    };
    std::vector<TranscriptUtterance> utterances;
    double t = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& text = lines[i % lines.size()];
        // Longer text takes longer to say: two seconds plus one for every 18 bytes. The first line
        // has 58 bytes, so p0 runs from 0 to about 5.22, and after the half-second gap below p1
        // starts at about 5.72. size() counts UTF-8 bytes, so the accented letter in the third
        // line counts twice.
        const double length = 2.0 + static_cast<double>(text.size()) / 18.0;
        // Speakers alternate in pairs: p0 and p1 belong to the first, p2 and p3 to the second, p4
        // and p5 to the first again. Both a change of speaker and a run by one speaker thus occur
        // within a few rows.
        const bool ada = (i / 2) % 2 == 0;
        utterances.push_back(passage("p" + std::to_string(i), t, t + length, text,
                                     ada ? std::optional<std::string>("Ada Lovelace")
                                         : std::optional<std::string>("Grace Hopper")));
        t += length + 0.5;
    }
    // The id "rev-1" is the first half of each find selection and row lookup in the tests; the
    // second half is the passage id, such as "p3". The source "app" matches the one the fixture
    // gives to the follow model.
    return TranscriptDocument("rev-1", "meeting-1", "app", "whisper-small", "en", utterances);
}

class TranscriptPassageListTest : public testing::Test {
protected:
    TranscriptPassageListTest() {
        player.replaceCurrentItem(std::make_shared<PlaybackTimeline>());
        follow.setActive(true);
        follow.setPlayer(&player);
        follow.setSources({{"app", "Meeting audio", "audio"}});
        follow.setPlaybackAvailable(true);
        list.resize(420, 640);
        // The list's clock reads the same player that the follow model watches, so playTo() moves
        // the time for both.
        list.setPlaybackClock([this] { return player.currentTime(); });
        TranscriptPassageList::Commands commands;
        commands.seek = [this](const PlaybackRequest& request) { seeks.push_back(request); };
        commands.correct = [this](const TranscriptCorrectionDraft& draft) { corrections.push_back(draft); };
        // The text is recorded whether or not the copy is to succeed, so a refused attempt also
        // adds an entry to copies. The returned flag is what tells the list how the copy went.
        commands.copyPassage = [this](const std::string& text) {
            copies.push_back(text);
            return copySucceeds;
        };
        commands.addNote = [](const TranscriptUtterance&) {};
        list.setCommands(commands);
    }

    // Brings the list and the follow model to the same document, then waits until the list is
    // ready to be measured. It returns void because ASSERT_TRUE needs that. Tests that want other
    // inputs call it first, take a copy of list.inputs(), change that and set it again, which
    // keeps the rest of the setup.
    void show(const TranscriptDocument& document) {
        TranscriptPassageListInputs inputs;
        inputs.transcripts = {document};
        inputs.displayedDocument = document;
        inputs.selectedTranscriptID = document.id;
        inputs.playbackAvailable = true;
        inputs.reading = TranscriptReadingLayout(document, TranscriptReadingLayout::defaultTimestampInterval);
        list.setInputs(std::move(inputs));
        follow.load(&document);
        // The index is not there as soon as load() returns, so the event loop has to run until it
        // is. refresh() comes after the wait so that it has an index to work with.
        ASSERT_TRUE(processEventsUntil([&] { return follow.hasIndex(); }));
        follow.refresh();
        list.show();
        settle();
    }

    // Plays up to `seconds`, paused there.
    void playTo(double seconds) {
        player.play(seconds);
        settle();
    }

    // Pending layout and paint work runs before the grab, so the picture shows the state that the
    // last change led to.
    QImage picture() {
        settle();
        return list.grab().toImage();
    }

    // Declaration order matters here: list is given pointers to find and follow, and follow a
    // pointer to player. Members are destroyed in reverse order, so each of these users goes
    // before the object it points to.
    ScriptedMediaPlayer player;
    // The search runs to its end inside the call and the future comes back already fulfilled, so
    // no worker thread is involved and the stop token has nothing to stop. Tests still wait for
    // selection() through the event loop before they read it.
    TranscriptFindModel find{[](auto passages, std::string query, std::string locale, std::stop_token) {
                                 std::promise<TranscriptFindResults> promise;
                                 promise.set_value(TranscriptFind::search(*passages, query, locale, [] {}));
                                 return promise.get_future();
                             },
                             ""};
    TranscriptFollowModel follow{TranscriptFollowModel::defaultIndexBuilder()};
    TranscriptPassageList list{&find, &follow};
    std::vector<PlaybackRequest> seeks;
    std::vector<TranscriptCorrectionDraft> corrections;
    std::vector<std::string> copies;
    bool copySucceeds = true;
};

// The revision's note above the passages kept reading as focused after the
// focus had left the list: two focused nodes at once.
TEST_F(TranscriptPassageListTest, OneNodeReadsAsFocusedWhereverTheFocusIs) {
    // The list and a field in one window, as the transcript pane has them.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* elsewhere = new QLineEdit(&window);
    elsewhere->setAccessibleName("Find in transcript");
    layout->addWidget(elsewhere);
    layout->addWidget(&list);
    // Adding the list to the layout makes it a child of window, and a QWidget deletes its
    // children. The list is a fixture member and must not be deleted that way. The guard is
    // declared after window, so it runs before window is destroyed, also when an ASSERT leaves the
    // test early.
    const auto giveBack = qScopeGuard([&] { list.setParent(nullptr); });
    window.resize(420, 640);
    window.show();
    QApplication::setActiveWindow(&window);
    show(meeting());
    // Builds the expected node from the model: the accessible text if there is one, else the
    // display text. It needs the rows in place, so the cases below are built only after show().
    const auto rowNode = [this](int row) {
        const QModelIndex index = list.model()->index(row, 0);
        const QString accessible = index.data(Qt::AccessibleTextRole).toString();
        return test::focusedNode(accessible.isEmpty() ? index.data(Qt::DisplayRole).toString() : accessible,
                                 QAccessible::ListItem);
    };
    ASSERT_GT(list.model()->rowCount(), 2);
    ASSERT_EQ(list.listModel()->index(0, 0).data(TranscriptPassageListModel::KindRole).toInt(),
              static_cast<int>(TranscriptPassageListRules::Item::Kind::caption))
        << "the first row is the revision's note";
    // Columns: case, what is done, the nodes then focused in the list and
    // in the field beside it.
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> inList;
        std::vector<std::string> inField;
    };
    const Case cases[] = {
        {"the note",
         [&] {
             list.setFocus();
             list.setCurrentIndex(list.model()->index(0, 0));
         },
         {rowNode(0)},
         {}},
        {"the field beside the list",
         [&] {
             elsewhere->setFocus();
         },
         {},
         {test::focusedNode("Find in transcript", QAccessible::EditableText)}},
        {"a passage",
         [&] {
             list.setFocus();
             list.setCurrentIndex(list.model()->index(2, 0));
         },
         {rowNode(2)},
         {}},
    };
    // The cases depend on their order. The first leaves row 0 current, the second moves the focus
    // away while that row is still current, and the list must then report no focused node. The
    // third returns to the list at another row, where row 0 must not be reported as well.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        row.act();
        settle();
        EXPECT_EQ(test::focusedNodes(QAccessible::queryAccessibleInterface(&list)), row.inList);
        EXPECT_EQ(test::focusedNodes(QAccessible::queryAccessibleInterface(elsewhere)), row.inField);
    }
}

TEST_F(TranscriptPassageListTest, PicturesInEachThemeAndScheme) {
    TranscriptDocument document = meeting();
    UtteranceSentiment concern;
    concern.utteranceID = "p2";
    concern.flagged = true;
    concern.scores.concern = 0.9;
    show(document);
    TranscriptPassageListInputs inputs = list.inputs();
    inputs.sentimentSignals["p3"] = concern;
    UtteranceSentiment frustration;
    frustration.utteranceID = "p5";
    frustration.flagged = true;
    frustration.scores.frustration = 0.8;
    inputs.sentimentSignals["p5"] = frustration;
    list.setInputs(inputs);

    find.setQuery("budget");
    find.search(&document);
    // Following is switched on only after the search has made its selection, because a find
    // selection ends following, as FindMatchesAreCentredAtOnce checks.
    ASSERT_TRUE(processEventsUntil([&] { return find.selection().has_value(); }));
    // The playhead half-way through passage 2, following.
    const TranscriptUtterance& p2 = document.utterances[2];
    // p2 runs from about 13.11 to 20.17, so its middle is near 16.64, well away from either
    // neighbour.
    playTo((p2.start + p2.end) / 2);
    follow.setFollowing(true);
    settle();
    ASSERT_EQ(follow.currentSelection(), (TranscriptFindSelection{"rev-1", "p2"}));
    ASSERT_TRUE(follow.isFollowing());
    // The follow scroll has to finish before the bar is set to 0 below; a scroll still running
    // could move the list away from the top again. The pictures then all start from the same
    // position.
    ASSERT_TRUE(processEventsUntil([&] { return !list.isScrollAnimating(); }));
    QThread::msleep(500); // the emphasis settles
    list.verticalScrollBar()->setValue(0);

    for (const Theme::Selection selection : Theme::selections) {
        for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
            for (const bool reduceMotion : {false, true}) {
                // Reduced motion is pictured for the default theme only. That theme gives four
                // pictures, light and dark with and without motion, and each other theme gives
                // two.
                if (reduceMotion && selection != Theme::Selection::defaultTheme) {
                    continue;
                }
                Theme theme;
                theme.selection = selection;
                theme.scheme = scheme;
                list.setTheme(theme);
                // Theme and palette are set together, so that parts drawn from the widget palette
                // match those drawn from the theme.
                list.setPalette(theme.windowPalette());
                list.setReduceMotion(reduceMotion);
                const QImage image = picture();
                const std::string name = "transcript-passages-" + std::string(Theme::rawValue(selection)) +
                                         (scheme == Theme::Scheme::dark ? "-dark" : "-light") +
                                         (reduceMotion ? "-reduce-motion" : "") + ".png";
                ASSERT_TRUE(image.save(QString::fromStdString(testArtifact(name).string())));
            }
        }
    }
}

// While the revisions load and none is known yet: the problem, then four
// utterance-shaped placeholders, each row as tall as what it shows.
TEST_F(TranscriptPassageListTest, WhileLoadingItShowsFourPlaceholderUtterances) {
    // There is no document yet, so show() does not fit here and the inputs go to the list
    // directly.
    TranscriptPassageListInputs inputs;
    inputs.isLoading = true;
    inputs.artifactError = "The speaker names could not be read.";
    list.setInputs(std::move(inputs));
    list.show();
    settle();
    SkeletonTranscript* placeholder = nullptr;
    ProblemLabel* problem = nullptr;
    for (int row = 0; row < list.model()->rowCount(); ++row) {
        // indexWidget() is null for a row without a widget of its own, and qobject_cast passes
        // null through. Such rows are skipped, and a pointer that is still null after the loop
        // means that no row had that kind of widget.
        QWidget* shown = list.indexWidget(list.model()->index(row, 0));
        if (auto* skeleton = qobject_cast<SkeletonTranscript*>(shown)) {
            placeholder = skeleton;
            EXPECT_GE(list.visualRect(list.model()->index(row, 0)).height(), skeleton->sizeHint().height())
                << "the placeholder is not cut";
        }
        if (auto* label = qobject_cast<ProblemLabel*>(shown)) {
            problem = label;
            EXPECT_EQ(row, 0);
        }
    }
    ASSERT_NE(problem, nullptr);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->count(), 4);
    EXPECT_EQ(placeholder->accessibleName(), "Loading transcript");
    // Index widgets are children of the viewport, so both tops are measured from the same origin
    // and can be compared.
    EXPECT_GT(placeholder->geometry().top(), problem->geometry().top());
    ASSERT_TRUE(picture().save(QString::fromStdString(testArtifact("transcript-passages-loading.png").string())));
}

// A flagged passage carries its signal's symbol in the header: over it the
// tooltip names the signal and its evidence, elsewhere the row's own; the
// badge's label is read with the row.
TEST_F(TranscriptPassageListTest, AFlaggedPassageCarriesItsSignalBadge) {
    TranscriptDocument document = meeting();
    show(document);
    TranscriptPassageListInputs inputs = list.inputs();
    UtteranceSentiment concern;
    concern.utteranceID = "p3";
    concern.flagged = true;
    concern.scores.concern = 0.9;
    concern.evidence = {"worried"};
    inputs.sentimentSignals["p3"] = concern;
    // Scores but not flagged; flagged without a score: no badge either way.
    UtteranceSentiment unflagged = concern;
    unflagged.utteranceID = "p1";
    unflagged.flagged = false;
    inputs.sentimentSignals["p1"] = unflagged;
    UtteranceSentiment scoreless;
    scoreless.utteranceID = "p2";
    scoreless.flagged = true;
    inputs.sentimentSignals["p2"] = scoreless;
    list.setInputs(inputs);
    settle();

    const auto rowOf = [&](const std::string& id) { return list.listModel()->rowOf({"rev-1", id}); };
    auto* delegate = qobject_cast<TranscriptPassageDelegate*>(list.itemDelegate());
    ASSERT_TRUE(delegate);
    // Asks the delegate for the rectangle it gives the badge, from the row's current inputs and
    // its visible rectangle. A null rectangle means that the row has no badge.
    const auto badgeAt = [&](const std::string& id) {
        const int row = rowOf(id);
        return delegate->badgeRect(*list.rowInputs(row), list.visualRect(list.listModel()->index(row)), row);
    };
    // p1 lacks the flag, p2 lacks a score and p4 has no signal at all. None may have a badge or an
    // accessible description, so a screen reader hears no signal that isn't drawn.
    for (const char* plain : {"p1", "p2", "p4"}) {
        SCOPED_TRACE(plain);
        EXPECT_TRUE(badgeAt(plain).isNull());
        EXPECT_FALSE(list.listModel()->index(rowOf(plain)).data(Qt::AccessibleDescriptionRole).isValid());
    }
    EXPECT_TRUE(list.rowInputs(rowOf("p1"))->showsHeader()) << "the reading still keeps the row's header";

    const int row = rowOf("p3");
    EXPECT_EQ(list.listModel()->index(row).data(Qt::AccessibleDescriptionRole).toString(), "Possible concern signal");
    const QRectF badge = badgeAt("p3");
    ASSERT_FALSE(badge.isNull());
    EXPECT_TRUE(list.visualRect(list.listModel()->index(row)).contains(badge.toRect()));
    // Sends the help event straight to the viewport, so the answer comes at once without the usual
    // hover delay. QToolTip::text() then gives the tip now showing.
    const auto tooltipAt = [&](QPoint point) {
        QHelpEvent help(QEvent::ToolTip, point, list.viewport()->mapToGlobal(point));
        QApplication::sendEvent(list.viewport(), &help);
        return QToolTip::text();
    };
    EXPECT_EQ(tooltipAt(badge.center().toPoint()), QString::fromUtf8("Possible concern \u00B7 \u201Cworried\u201D"));
    const QRect passage = list.visualRect(list.listModel()->index(row));
    // This point is near the bottom of the row, away from the badge in the header, so the row's
    // own tip must replace the badge's.
    EXPECT_EQ(tooltipAt(QPoint(passage.center().x(), passage.bottom() - 8)),
              QString::fromStdString("Go to " + list.rowInputs(row)->passageTime() + " in the recording"));

    // Drawn in concern's colour.
    const QImage image = picture().copy(badge.toAlignedRect());
    const QColor concernColour = Theme::toQColor(Theme{}.color(0x794100, 0xFFD080));
    int inColour = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only pixels of exactly this colour count. Smoothed edges blend with the background,
            // so the test asks for more than five matches instead of a share of the badge's area.
            inColour += image.pixelColor(x, y).rgb() == concernColour.rgb() ? 1 : 0;
        }
    }
    EXPECT_GT(inColour, 5);
}

TEST_F(TranscriptPassageListTest, ClickPlaysFromBeforeThePassage) {
    show(meeting());
    // A row number is not a passage number, as the list can have other rows such as the revision's
    // note, so the tests look rows up by id.
    const int row = list.listModel()->rowOf({"rev-1", "p3"});
    const QRect rect = list.visualRect(list.listModel()->index(row));
    QMouseEvent press(QEvent::MouseButtonPress, rect.center(), list.viewport()->mapToGlobal(rect.center()),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, rect.center(), list.viewport()->mapToGlobal(rect.center()),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &press);
    QApplication::sendEvent(list.viewport(), &release);
    ASSERT_EQ(seeks.size(), 1u);
    // Playback starts three seconds early: p3 begins at about 20.67, so the request starts at
    // about 17.67. For a passage in the first three seconds, such as p0, the start is held at 0.
    EXPECT_DOUBLE_EQ(seeks[0].start, std::max(0.0, list.inputs().displayedDocument->utterances[3].start - 3));
    EXPECT_EQ(seeks[0].sourceID, "app");
}

TEST_F(TranscriptPassageListTest, HoverToolsAndMenuOfARow) {
    show(meeting());
    const int row = list.listModel()->rowOf({"rev-1", "p4"});
    list.hoverRow(row);
    ASSERT_TRUE(list.hoverTools()->isVisible());
    // The button's object name ends in the passage id, so finding it also shows that the tools
    // belong to p4 and not to a row hovered before.
    auto* copy = list.hoverTools()->findChild<QToolButton*>("copy-transcript-passage-p4");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->accessibleName(), "Copy passage");

    // A failed copy shows its notice until a copy succeeds.
    copySucceeds = false;
    copy->click();
    EXPECT_TRUE(list.rowInputs(row)->copyFailed);
    const QImage failed = picture();
    ASSERT_TRUE(failed.save(QString::fromStdString(testArtifact("transcript-passage-copy-failed.png").string())));
    copySucceeds = true;
    copy->click();
    EXPECT_FALSE(list.rowInputs(row)->copyFailed);
    // Both clicks were recorded, the refused one too, so back() is the text of the copy that
    // succeeded.
    EXPECT_EQ(copies.back(), list.inputs().displayedDocument->utterances[4].text);

    QMenu* menu = list.makeContextMenu(row);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> titles;
    for (QAction* action : menu->actions()) {
        titles.push_back(action->text().toStdString());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Copy Passage", "Correct Passage…", "Add Note Here…"}));
    // trigger() runs the action without opening the menu. Index 1 is the correction, as the titles
    // just compared show.
    menu->actions()[1]->trigger();
    ASSERT_EQ(corrections.size(), 1u);
    EXPECT_EQ(corrections[0].utterance.id, "p4");
    delete menu;
}

TEST_F(TranscriptPassageListTest, NewTextUnderTheSameIdClearsACopyFailure) {
    TranscriptDocument document = meeting();
    show(document);
    const int row = list.listModel()->rowOf({"rev-1", "p1"});
    list.hoverRow(row);
    copySucceeds = false;
    list.hoverTools()->findChild<QToolButton*>("copy-transcript-passage-p1")->click();
    ASSERT_TRUE(list.rowInputs(row)->copyFailed);
    // The id and the times stay the same and only the text changes, so the row is still found
    // under the same key. The old failure concerned text that is no longer there and must not stay
    // on the row.
    document.utterances[1].text = "A corrected text.";
    TranscriptPassageListInputs inputs = list.inputs();
    inputs.transcripts = {document};
    inputs.displayedDocument = document;
    list.setInputs(inputs);
    EXPECT_FALSE(list.rowInputs(row)->copyFailed);
}

TEST_F(TranscriptPassageListTest, ManualScrollingEndsFollowingButFollowScrollsDoNot) {
    show(meeting(60));
    // With reduced motion the test can check the position right after playTo(), without waiting
    // for isScrollAnimating() to end.
    list.setReduceMotion(true);
    playTo(2);
    follow.setFollowing(true);
    ASSERT_TRUE(follow.isFollowing());
    // The playhead moves far down: the list follows on its own.
    const TranscriptUtterance& late = list.inputs().displayedDocument->utterances[40];
    playTo(late.start + 0.5);
    EXPECT_TRUE(follow.isFollowing());
    const QRect rect = list.visualRect(list.listModel()->index(list.listModel()->rowOf({"rev-1", "p40"})));
    EXPECT_TRUE(list.viewport()->rect().intersects(rect));
    // The point 30% down the row must lie 30% down the viewport, within two pixels. In a viewport
    // 640 high, a row 100 high would have its top at 162, since 162 + 30 = 192 = 0.3 × 640.
    EXPECT_NEAR(rect.top() + 0.3 * rect.height(), 0.3 * list.viewport()->height(), 2.0);

    // The wheel is the user's.
    QWheelEvent wheel(QPointF(100, 100), list.viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &wheel);
    EXPECT_FALSE(follow.isFollowing());
    EXPECT_FALSE(follow.scrollRequest().has_value());
}

TEST_F(TranscriptPassageListTest, FindMatchesAreCentredAtOnce) {
    show(meeting(60));
    playTo(2);
    follow.setFollowing(true);
    // The word occurs in the sixth line only, so with 60 passages the matches are p5, p11 and so
    // on to p59. They lie far enough apart that moving between them has to scroll the list.
    find.setQuery("finance");
    find.search(list.inputs().displayedDocument ? &*list.inputs().displayedDocument : nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return find.selection().has_value(); }));
    EXPECT_FALSE(follow.isFollowing());
    find.move(false);
    settle();
    const QRect rect = list.visualRect(list.listModel()->index(list.listModel()->rowOf(*find.selection())));
    // The row's centre may be off the viewport's centre by at most one row height.
    EXPECT_NEAR(rect.center().y(), list.viewport()->height() / 2, rect.height());
}

// A long revision is virtualised: no widget per row, and the whole list
// is laid out in batches.
TEST_F(TranscriptPassageListTest, TwentyThousandPassagesMakeNoWidgetPerRow) {
    show(meeting(20'000));
    // The maximum grows as batches are laid out, so the test waits for it. Above 100,000 it cannot
    // be a count of rows, of which there are about 20,000; it means an average of more than five
    // units of height for each.
    ASSERT_TRUE(processEventsUntil([&] { return list.verticalScrollBar()->maximum() > 100'000; }));
    // findChildren() also counts nested widgets, so the limit covers the hover tools and their
    // buttons as well as any row widgets.
    EXPECT_LT(list.viewport()->findChildren<QWidget*>().size(), 10);
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum() / 2);
    const QImage middle = picture();
    ASSERT_TRUE(middle.save(QString::fromStdString(testArtifact("transcript-passages-20000-middle.png").string())));
    list.resize(300, 640); // relayout at another width
    settle();
    ASSERT_TRUE(processEventsUntil([&] { return list.verticalScrollBar()->maximum() > 100'000; }));
}

} // namespace
} // namespace mirvak
