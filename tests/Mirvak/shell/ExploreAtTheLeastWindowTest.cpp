// The Explore pages in the main window's content at the least window size,
// 980 × 700, over a real library built by the real Explore service: every
// control the page shows is whole (not squeezed below its own least size)
// and lies inside what its pane shows, nothing cut at the pane's edge.
#include "Mirvak/explore-views/ExploreDetail.h"
#include "Mirvak/explore-views/ExploreView.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/shell/ContentView.h"
#include "Mirvak/shell/MainWindowSlots.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "tests/Mirvak/shell/ShellFixture.h"
#include "tests/support/app/TestArtifacts.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

TranscriptUtterance said(const std::string& id, double start, const std::string& text,
                         std::optional<std::string> speaker = std::nullopt) {
    TranscriptUtterance line;
    line.id = id;
    line.start = start;
    line.end = start + 4;
    line.text = text;
    line.speaker = std::move(speaker);
    return line;
}

class ExploreAtTheLeastWindowTest : public test::ShellFixture {
protected:
    // A recurring call of the user with two colleagues, with questions and
    // their answers, a decision, organisations, places and acronyms.
    void addCall(const std::string& title, double daysAgo, const std::string& suffix) {
        Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}, {"app", "Call", "application"}},
                        "microphone");
        meeting.startedAt = Date{Date::now().secondsSince1970 - daysAgo * 86400};
        meeting.state = SessionState::finalized;
        std::filesystem::create_directories(libraryRoot());
        const std::filesystem::path folder = Archive(libraryRoot()).create(meeting);
        TranscriptArtifacts::save(
            TranscriptDocument("mine" + suffix, meeting.id(), "microphone", "m", "en",
                               {said("m1", 2, "Can we ship the onboarding checklist for Northwind Traders on Friday?"),
                                said("m2", 30, "We decided to move the Lisbon launch to March after the API review."),
                                said("m3", 60, "Who owns the Contoso Pharmaceuticals renewal now that Mia moved?")}),
            folder);
        TranscriptArtifacts::save(
            TranscriptDocument(
                "theirs" + suffix, meeting.id(), "app", "m", "en",
                {said("t1", 8, "Yes, the checklist for Northwind Traders is ready and design signed off yesterday.",
                      "Ana Souza"),
                 said("t2", 36, "Agreed, the Lisbon launch moves to March and the API review happens first.",
                      "Benjamin Carter-Whitfield"),
                 said("t3", 66, "I will take the Contoso Pharmaceuticals renewal and the pricing questions.",
                      "Ana Souza"),
                 said("t4", 90, "The quarterly pricing review for Contoso Pharmaceuticals needs the SLA numbers.",
                      "Benjamin Carter-Whitfield")}),
            folder);
    }
};

// The width below which `widget` no longer shows all of itself: a button
// its text and symbol (and a check box its box; a symbol button its symbol), a widget of a fixed size
// that size, anything else its least size.
int leastWidth(QWidget& widget) {
    if (widget.minimumWidth() > 0 && widget.minimumWidth() == widget.maximumWidth()) {
        return widget.minimumWidth();
    }
    auto* button = qobject_cast<QAbstractButton*>(&widget);
    if (button == nullptr || button->text().isEmpty()) {
        return widget.minimumSizeHint().width();
    }
    if (auto* tool = qobject_cast<QToolButton*>(button);
        tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) {
        return tool->iconSize().width();
    }
    QString text = button->text();
    text.remove('&');
    int least = button->fontMetrics().horizontalAdvance(text);
    if (!button->icon().isNull()) {
        least += button->iconSize().width() + 2;
    }
    if (qobject_cast<QCheckBox*>(button)) {
        least += button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                 button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
    }
    return least;
}

// Whether `widget` shows in full: not narrower than it can be, and inside
// the visible part of every scroll area around it across (they scroll the
// other way, so a control may lie below what one shows).
void expectWhole(QWidget& window, QWidget& widget, const std::string& page) {
    const std::string what = page + ": " + widget.metaObject()->className() + " \"" +
                             widget.objectName().toStdString() + "\" " +
                             widget.property("text").toString().toStdString();
    EXPECT_GE(widget.width(), leastWidth(widget)) << what << " is squeezed";
    const QRect shown(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    EXPECT_LE(shown.right(), window.width() - 1) << what << " leaves the window";
    for (QWidget* above = widget.parentWidget(); above != nullptr && above != &window;
         above = above->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(above);
        if (area == nullptr || area->viewport()->isAncestorOf(&widget) == false) {
            continue;
        }
        const QRect view(area->viewport()->mapTo(&window, QPoint(0, 0)), area->viewport()->size());
        EXPECT_GE(shown.left(), view.left()) << what << " is cut on the left";
        EXPECT_LE(shown.right(), view.right()) << what << " is cut on the right";
    }
}

TEST_F(ExploreAtTheLeastWindowTest, EveryControlOfEveryPageIsWhole) {
    addCall("Roadmap sync", 1, "a");
    addCall("Roadmap sync", 8, "b");
    addCall("Roadmap sync", 15, "c");
    auto store = makeStore();
    ContentView view(*store, MainWindowSlots{}.completed());
    view.resize(980, 700);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    store->showArchive();
    const ExploreFeature pages[] = {ExploreFeature::people, ExploreFeature::topics, ExploreFeature::series,
                                    ExploreFeature::rediscover, ExploreFeature::questions, ExploreFeature::decisions,
                                    ExploreFeature::trackers, ExploreFeature::glossary, ExploreFeature::quotes,
                                    ExploreFeature::rhythm};
    int controls = 0;
    for (const ExploreFeature feature : pages) {
        const std::string page(exploreFeatureTitle(feature));
        SCOPED_TRACE(page);
        store->setArchiveSection(ArchiveSection::explore(feature));
        ExploreView* screen = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            screen = view.findChild<ExploreView*>();
            return screen && screen->isVisible() && screen->page() && screen->feature() == feature &&
                   !store->explore().isLoading();
        }));
        // Every question, not only the open ones: the first is then
        // selected and its detail shown.
        if (feature == ExploreFeature::questions) {
            for (QToolButton* segment : screen->page()->findChildren<QToolButton*>()) {
                if (segment->text() == "All") {
                    segment->click();
                }
            }
            auto* list = screen->page()->findChild<QListView*>("exploreQuestionsList");
            ASSERT_NE(list, nullptr);
            ASSERT_GT(list->model()->rowCount(), 0);
            list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
        }
        // The page selects its first row once shown; its detail follows.
        for (int turn = 0; turn < 5; ++turn) {
            QApplication::processEvents();
        }
        ASSERT_EQ(view.width(), 980);
        int checked = 0;
        for (QWidget* widget : screen->page()->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                                 qobject_cast<QComboBox*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
                                 widget->objectName() == "exploreStatTile";
            if (!control || !widget->isVisibleTo(&view) || widget->width() <= 0) {
                continue;
            }
            expectWhole(view, *widget, page);
            ++checked;
        }
        controls += checked;
        // Nothing of a detail needs to scroll sideways.
        for (ExploreDetail* detail : screen->page()->findChildren<ExploreDetail*>()) {
            if (detail->isVisibleTo(&view) && detail->scroll()) {
                EXPECT_LE(detail->column()->minimumSizeHint().width(), detail->scroll()->viewport()->width())
                    << page << ": the detail's content is wider than its pane";
            }
        }
        const QPixmap picture = view.grab();
        ASSERT_TRUE(picture.save(
            QString::fromStdString(test::testArtifact("explore-980-" + page + ".png").string()), "PNG"));
    }
    EXPECT_GT(controls, 50);
}

} // namespace
} // namespace mirvak
