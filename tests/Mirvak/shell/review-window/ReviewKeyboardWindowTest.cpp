// The review of a transcribed meeting in the real main window on the test
// X server, driven from the keyboard alone: Tab, pressed again and again
// from the focused control, reaches every control of the window's toolbar
// as well as the review's own, stops only where a screen reader has a name
// to announce, and comes back to where it started. In the review's column
// it goes down as the column shows its controls: the chapter, the action
// items (each done box naming its item) and their bar, the speakers, each
// below the one before.
#include "Mirvak/insights/SpeakerReviewSection.h"
#include "Mirvak/meeting/ActionItemRow.h"
#include "Mirvak/meeting/MeetingChaptersView.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/review/ReviewToolbarActions.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/review/transcript/TranscriptPanel.h"
#include "Mirvak/review/transcript/TranscriptPassageList.h"
#include "Mirvak/shell/MainToolbar.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/Mirvak/shell/review-window/RecordedMeetingWindow.h"
#include "tests/support/app/ApplicationOnScreen.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

class ReviewKeyboardWindowTest : public RecordedMeetingWindow {
protected:
    void SetUp() override {
        recordWithVoice(20);
        ASSERT_FALSE(HasFatalFailure());
        const Meeting recorded = Archive::read(folder);
        TranscriptDocument transcript(Uuid::random().text(), recorded.id(), audio, "pocketsphinx", "en",
                                      {said("p1", 1, 3, "Good morning, let us look at the budget.", "Ana"),
                                       said("p2", 4, 6, "The design is almost done.", "Bo"),
                                       said("p3", 7, 9, "Thank you.", "Ana")});
        TranscriptArtifacts::save(transcript, folder);
        // Two items of the user's own, stored for this transcript.
        std::vector<ActionItem> items;
        for (const char* text : {"Send the budget to Ana", "Book the design review"}) {
            ActionItem item;
            item.id = Uuid::random().text();
            item.text = text;
            item.owner = "You";
            item.createdAt = recorded.startedAt;
            items.push_back(item);
        }
        items.back().isDone = true;
        ActionItemArtifacts::save(ActionItemsDocument(recorded.id(), ActionItemsDocument::currentExtractorVersion,
                                                      recorded.startedAt, {transcript.id}, items),
                                  folder);
        launch();
    }

    // What a label of `widget` says in a failure message.
    static std::string described(const QWidget* widget) {
        if (!widget) {
            return "(none)";
        }
        QString name = widget->accessibleName();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && name.isEmpty()) {
            name = button->text();
        }
        return std::string(widget->metaObject()->className()) + " " + widget->objectName().toStdString() + " \"" +
               name.toStdString() + "\"";
    }

    // What a screen reader announces for `widget` as it takes the focus.
    static std::string announced(QWidget* widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->text(QAccessible::Name).trimmed().toStdString() : std::string();
    }

    // The review's column as it stands once every section has arrived:
    // the transcript read, the chapters found (a background job of their
    // own, after the review's loads), the two action items and the
    // speakers' chips shown. A section arriving later would move the
    // controls below it after Tab brought one into view.
    struct Column {
        QWidget* content = nullptr;
        std::vector<ActionItemRow*> rows;
    };
    std::optional<Column> arrivedColumn() {
        ReviewView* shown = review();
        if (!shown || !shown->isVisible() || !shown->transcriptPanel() ||
            !shown->transcriptPanel()->reading().has_value() || shown->loadsRunning()) {
            return std::nullopt;
        }
        Column column;
        column.content = shown->findChild<QWidget*>("reviewColumnContent");
        const QList<ActionItemRow*> found = shown->findChildren<ActionItemRow*>();
        column.rows.assign(found.begin(), found.end());
        const auto* speakers = shown->findChild<SpeakerReviewSection*>();
        const auto* chapters = shown->findChild<MeetingChaptersView*>();
        const bool arrived = column.content && column.rows.size() == 2 && column.rows.front()->isVisible() &&
                             speakers && speakers->isVisible() &&
                             !speakers->findChildren<QAbstractButton*>().isEmpty() && chapters &&
                             chapters->isVisible() && !chapters->isLoading() && !chapters->snapshot().chapters.empty();
        return arrived ? std::optional<Column>(column) : std::nullopt;
    }

    struct Stop {
        std::string described;
        std::string announced;
    };
    static Stop stopAt(QWidget* widget) { return {described(widget), announced(widget)}; }

    // One press of Tab on the focused control, as the keyboard gives it; the
    // control that has the focus afterwards.
    static QWidget* pressTab(QWidget* focused) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focused, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focused, &up);
        QApplication::processEvents();
        return QApplication::focusWidget();
    }
    // Presses Tab on the focused control, as the keyboard does, until the
    // focus comes back to where it started (or `bound` presses); the
    // controls the focus visited, in order, as they were then (a new record
    // of the review rebuilds the toolbar's meeting controls, and the focus
    // goes on from their counterparts).
    static std::vector<Stop> tabRound(int bound = 400) {
        std::vector<Stop> visited;
        QWidget* start = QApplication::focusWidget();
        if (!start) {
            return visited;
        }
        visited.push_back(stopAt(start));
        for (int press = 0; press < bound; ++press) {
            QWidget* focused = QApplication::focusWidget();
            if (!focused) {
                break;
            }
            QWidget* next = pressTab(focused);
            if (next == start || next == focused) {
                break;
            }
            visited.push_back(stopAt(next));
        }
        return visited;
    }

    // The controls Tab stops on from the focused one round to it again.
    static std::vector<QPointer<QWidget>> tabStops(int bound = 400) {
        std::vector<QPointer<QWidget>> visited;
        QWidget* start = QApplication::focusWidget();
        if (!start) {
            return visited;
        }
        visited.emplace_back(start);
        for (int press = 0; press < bound; ++press) {
            QWidget* focused = QApplication::focusWidget();
            if (!focused) {
                break;
            }
            QWidget* next = pressTab(focused);
            if (next == start || next == focused) {
                break;
            }
            visited.emplace_back(next);
        }
        return visited;
    }
};

TEST_F(ReviewKeyboardWindowTest, TabReachesEveryControlOfTheToolbar) {
    const ArchiveEntry entry = store->entries().front();
    store->openReview(entry);
    ASSERT_TRUE(serveUntil([&] {
        ReviewView* shown = review();
        return shown && shown->isVisible() && shown->transcriptPanel() &&
               shown->transcriptPanel()->reading().has_value();
    }));
    auto* toolbar = window->findChild<MainToolbar*>();
    ASSERT_NE(toolbar, nullptr);
    ASSERT_TRUE(serveUntil([&] { return toolbar->reviewActions() != nullptr; }));
    ReviewToolbarActions* actions = toolbar->reviewActions();
    // Export Clip is enabled once a clip can be cut from the playing item.
    ASSERT_TRUE(serveUntil([&] { return actions->exportClipButton()->isEnabled(); }));
    screenshot("review-keyboard-review.png");

    // The controls a user must be able to reach from the keyboard.
    const std::vector<std::pair<std::string, QWidget*>> wanted = {
        {"Back to Meetings", static_cast<QWidget*>(toolbar->widgetForAction(toolbar->backAction()))},
        {"Rename Meeting", static_cast<QWidget*>(actions->renameButton())},
        {"Show in File Manager", static_cast<QWidget*>(actions->showInFileManagerButton())},
        {"Export Meeting…", static_cast<QWidget*>(actions->exportMeetingButton())},
        {"Export Clip…", static_cast<QWidget*>(actions->exportClipButton())},
        {"Collections", static_cast<QWidget*>(toolbar->widgetForAction(toolbar->collectionsAction()))},
        {"Move to Trash", static_cast<QWidget*>(toolbar->widgetForAction(toolbar->trashAction()))},
        {"Hide Transcript", static_cast<QWidget*>(toolbar->widgetForAction(toolbar->transcriptAction()))},
        {"New Recording", static_cast<QWidget*>(toolbar->widgetForAction(toolbar->newRecordingAction()))},
        {"Find in transcript", static_cast<QWidget*>(review()->transcriptPanel()->findField())},
        {"Transcript passages", static_cast<QWidget*>(review()->transcriptPanel()->passageList())},
    };
    for (const auto& [name, widget] : wanted) {
        ASSERT_NE(widget, nullptr) << name;
        ASSERT_TRUE(widget->isVisible()) << name;
    }

    // Known by what they show: a new record may rebuild the meeting's own
    // controls before or during the round.
    std::vector<std::pair<std::string, std::string>> wantedAs;
    for (const auto& [name, widget] : wanted) {
        wantedAs.emplace_back(name, described(widget));
    }

    // Start in the transcript's find field, as a user who clicked it would.
    QWidget* find = review()->transcriptPanel()->findField();
    find->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(serveUntil([&] { return QApplication::focusWidget() == find; }));
    const std::vector<Stop> round = tabRound();
    std::string order;
    std::set<std::string> reached;
    for (const Stop& stop : round) {
        order += "\n  " + stop.described + " announced as \"" + stop.announced + "\"";
        reached.insert(stop.described);
    }
    for (const auto& [name, widget] : wantedAs) {
        EXPECT_TRUE(reached.contains(widget)) << name << " is never reached by Tab; the round:" << order;
    }
    // A stop a screen reader cannot name is a control nobody can tell
    // apart, or a container that should not take the focus at all.
    for (std::size_t at = 0; at < round.size(); ++at) {
        EXPECT_FALSE(round[at].announced.empty())
            << round[at].described << " takes the focus without a name, after "
            << (at == 0 ? std::string("(start)") : round[at - 1].described) << "; the round:" << order;
    }
}

// In a window too short for the whole column, scrolled to its end: Tab
// from the transcript's controls (outside the column) into it, and on
// down through it, brings each control into sight as it takes the focus.
// A control out of view would take the focus where nobody sees it.
TEST_F(ReviewKeyboardWindowTest, EveryControlTabFocusesInTheColumnShows) {
    window->resize(900, 640);
    const ArchiveEntry entry = store->entries().front();
    store->openReview(entry);
    ASSERT_TRUE(serveUntil([&] { return arrivedColumn().has_value(); }))
        << "the column with its chapter, action items and speakers";
    QScrollArea* column = review()->column();
    QScrollBar* bar = column->verticalScrollBar();
    ASSERT_TRUE(serveUntil([&] { return bar->maximum() > 0; })) << "the column scrolls in this window";
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    QWidget* find = review()->transcriptPanel()->findField();
    find->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(serveUntil([&] { return QApplication::focusWidget() == find; }));

    int inColumn = 0;
    for (int press = 0; press < 400; ++press) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QWidget* next = pressTab(focused);
        if (!next || next == find || next == focused) {
            break;
        }
        if (!column->widget()->isAncestorOf(next)) {
            continue;
        }
        ++inColumn;
        const QRect place(next->mapTo(column->viewport(), QPoint(0, 0)), next->size());
        EXPECT_TRUE(column->viewport()->rect().intersects(place))
            << described(next) << " takes the focus at " << place.y() << " in a view " << column->viewport()->height()
            << " high, scrolled to " << bar->value();
    }
    EXPECT_GE(inColumn, 3);
    screenshot("review-keyboard-short-window.png");
}

// Tab goes down the review's column as it shows: a stop that stands
// wholly above the one before it, or left of it in the same row, is out of
// order. The action items' done boxes name the items they mark.
TEST_F(ReviewKeyboardWindowTest, TabGoesDownTheColumnAsItShows) {
    const ArchiveEntry entry = store->entries().front();
    store->openReview(entry);
    std::optional<Column> arrived;
    ASSERT_TRUE(serveUntil([&] { return (arrived = arrivedColumn()).has_value(); }))
        << "the column with its chapter, action items and speakers";
    QWidget* column = arrived->content;
    const std::vector<ActionItemRow*> rows = arrived->rows;
    // The rows and chips made as their data came go through the same Tab
    // order as the rest.
    QApplication::processEvents();

    std::map<std::string, std::string> boxes;
    for (ActionItemRow* row : rows) {
        boxes[row->inputs().item.text] = row->doneBox()->accessibleName().toStdString();
    }
    EXPECT_EQ(boxes["Send the budget to Ana"], "Mark \u201CSend the budget to Ana\u201D as done");
    EXPECT_EQ(boxes["Book the design review"], "Mark \u201CBook the design review\u201D as not done");

    // The group's header, the Tab stop; its arrow beside it carries the
    // same name and takes no focus.
    auto* listening = window->findChild<QWidget*>("listeningToolsHeader");
    ASSERT_NE(listening, nullptr);
    listening->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(serveUntil([&] { return QApplication::focusWidget() == listening; }));
    screenshot("review-keyboard-column.png");

    // The stops inside the column, where they stand in it.
    struct Placed {
        std::string described;
        QRect rect;
    };
    std::vector<Placed> placed;
    for (const QPointer<QWidget>& stop : tabStops()) {
        if (stop && column->isAncestorOf(stop)) {
            placed.push_back({described(stop), QRect(stop->mapTo(column, QPoint(0, 0)), stop->size())});
        }
    }
    // The round is a ring: read it from the column's top, where Tab comes
    // back to it from the controls beside the column.
    const auto top = std::min_element(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return std::pair(a.rect.y(), a.rect.x()) < std::pair(b.rect.y(), b.rect.x());
    });
    std::rotate(placed.begin(), top, placed.end());
    std::string order;
    for (const Placed& stop : placed) {
        order += "\n  " + stop.described + " at " + std::to_string(stop.rect.x()) + "," + std::to_string(stop.rect.y());
    }
    ASSERT_GE(placed.size(), 6u) << order;
    for (std::size_t at = 1; at < placed.size(); ++at) {
        const QRect& before = placed[at - 1].rect;
        const QRect& after = placed[at].rect;
        const bool above = after.bottom() < before.top();
        const bool sameRowLeft = !above && after.top() <= before.bottom() && after.bottom() >= before.top() &&
                                 after.right() < before.left();
        EXPECT_FALSE(above || sameRowLeft) << placed[at].described << " comes after " << placed[at - 1].described
                                           << " though it stands " << (above ? "above" : "left of") << " it; the round:"
                                           << order;
    }
    // Among them the controls the column shows, each once.
    for (const std::string& wanted : {std::string("\"Add Item\""), std::string("\"All Speakers\""),
                                      std::string("\"Mark \u201CSend the budget to Ana\u201D as done\"")}) {
        EXPECT_EQ(std::count_if(placed.begin(), placed.end(),
                                [&](const Placed& stop) { return stop.described.find(wanted) != std::string::npos; }),
                  1)
            << wanted << "; the round:" << order;
    }
}

} // namespace
} // namespace mirvak::test
