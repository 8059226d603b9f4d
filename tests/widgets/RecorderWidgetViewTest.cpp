/*
 * Drives the widget's window through its child widgets, which are found by object name. One
 * parameterized test draws each family in each state, saves the picture and checks that buttons
 * and rows lie inside the window. The other tests send mouse events and watch the linkActivated
 * and intentTriggered signals, move the clock on by hand, or look for the texts of the unavailable
 * state. They all start from contentFor(), so a view has its content set before anything is looked
 * up in it.
 */
#include "widgets/RecorderWidgetView.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using State = WidgetRecorderState;
using Family = RecorderWidgetFamily;

constexpr double now = 1718028300;

std::filesystem::path artifact(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(MIRVAK_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(folder);
    return folder / name;
}

// Eight meetings as the application lists them, one with an identifier no
// link can open and one without a title.
std::vector<WidgetMeeting> eightMeetings() {
    const std::vector<std::string> titles = {
        "Weekly product sync with the design and platform teams", "", "Customer interview: onboarding",
        "1:1 Ana / Luís", "Budget review Q3", "Retro", "Hiring loop debrief", "All hands"};
    std::vector<WidgetMeeting> result;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const std::string id = i == 2 ? "not a valid id" : "meeting-" + std::to_string(i);
        const std::optional<std::string> processing =
            i == 0 ? std::optional<std::string>("Transcribing")
                   : (i == 1 ? std::optional<std::string>("Processing queued") : std::nullopt);
        // Starts lie from 1 to 64 hours before `now`, nine hours apart. Lengths run from 300 to
        // 7139 seconds, that is from 5:00 to 1:58:59, so the rows have to fit both short and long
        // durations.
        result.push_back(WidgetMeeting::make(id, titles[i], Date{now - 3600.0 * static_cast<double>(i * 9 + 1)},
                                             300.0 + 977.0 * static_cast<double>(i), processing));
    }
    return result;
}

RecorderWidgetContent contentFor(State state, Family family) {
    if (state == State::unavailable) {
        return {RecorderWidgetSnapshot::unavailable(), Date{now}, family};
    }
    const double elapsed = state == State::idle ? 0 : 1934.4;
    return {RecorderWidgetSnapshot::make(Date{now - 12}, state, elapsed, "Weekly sync", eightMeetings(), true),
            Date{now}, family};
}

struct RenderCase {
    Family family;
    State state;
};

std::string caseName(const RenderCase& item) {
    return std::string(toString(item.family)) + "-" + std::string(toString(item.state));
}

class RecorderWidgetViewRenderTest : public testing::TestWithParam<RenderCase> {};

// Each family in each state, drawn to a PNG for a person to look at.
TEST_P(RecorderWidgetViewRenderTest, DrawsTheFamilyInTheState) {
    const RenderCase item = GetParam();
    RecorderWidgetView view(item.family);
    const RecorderWidgetContent content = contentFor(item.state, item.family);
    view.setContent(content);
    // The view is not shown here, so its style and size are settled by hand; otherwise the
    // positions read below could come from an unfinished layout.
    view.ensurePolished();
    view.adjustSize();
    const QPixmap picture = view.grab();
    const RecorderWidgetSize size = windowSize(item.family);
    // QPixmap::size() counts device pixels, so this equality holds at a device pixel ratio of 1.
    EXPECT_EQ(picture.size(), QSize(size.width, size.height));
    EXPECT_TRUE(picture.save(QString::fromStdString(artifact("recorder-widget-" + caseName(item) + ".png").string())));

    // Nothing the layout needs is cut off: the body fits the window.
    const auto* body = view.findChild<QWidget*>(QStringLiteral("statusLine"));
    ASSERT_NE(body, nullptr);
    for (const RecorderWidgetControl& control : content.controls()) {
        const auto* button = view.findChild<QPushButton*>(QString::fromStdString(control.objectName));
        ASSERT_NE(button, nullptr) << control.objectName;
        EXPECT_EQ(button->accessibleName().toStdString(), control.accessibilityLabel);
        // A button's own position is relative to its parent, so its corner is mapped to the view's
        // coordinates first. contains() asks for the whole rectangle, not just an overlap.
        const QRect inView(button->mapTo(&view, QPoint(0, 0)), button->size());
        EXPECT_TRUE(view.rect().contains(inView)) << control.objectName << " lies outside the window";
    }
    // How many rows fit in the large family depends on the layout, so there the view's own count
    // is used and the bounds of 1 and 5 below do the checking. Medium has seven linkable meetings
    // to choose from and must fill both of its rows.
    const std::size_t expectedRows = item.family == Family::small       ? 0
                                     : item.state == State::unavailable ? 0
                                     : item.family == Family::medium    ? 2
                                                                        : view.shownRows();
    EXPECT_EQ(view.shownRows(), expectedRows);
    if (item.family == Family::large && item.state != State::unavailable) {
        EXPECT_GE(view.shownRows(), 1u);
        EXPECT_LE(view.shownRows(), 5u);
    }
    for (std::size_t row = 0; row < view.shownRows(); ++row) {
        const auto* widget = view.findChild<QWidget*>(QStringLiteral("meetingRow%1").arg(row));
        ASSERT_NE(widget, nullptr);
        const QRect inView(widget->mapTo(&view, QPoint(0, 0)), widget->size());
        EXPECT_TRUE(view.rect().contains(inView)) << "row " << row << " lies outside the window";
    }
}

std::vector<RenderCase> renderCases() {
    std::vector<RenderCase> cases;
    for (Family family : {Family::small, Family::medium, Family::large}) {
        for (State state : {State::idle, State::recording, State::paused, State::unavailable}) {
            cases.push_back({family, state});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(FamiliesAndStates, RecorderWidgetViewRenderTest, testing::ValuesIn(renderCases()),
                         [](const testing::TestParamInfo<RenderCase>& info) {
                             std::string name = caseName(info.param);
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so the hyphen has to go. caseName() puts one in for each case, so
                             // find() has a position to return.
                             name[name.find('-')] = '_';
                             return name;
                         });

TEST(RecorderWidgetViewTest, ClicksOpenLinksAndRunIntents) {
    RecorderWidgetView view(Family::large);
    view.setContent(contentFor(State::recording, Family::large));
    QSignalSpy links(&view, &RecorderWidgetView::linkActivated);
    QSignalSpy intents(&view, &RecorderWidgetView::intentTriggered);

    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("pauseButton")), Qt::LeftButton);
    // The pause click reports an intent but leaves the content as it is, so the stop button is
    // still there to be clicked.
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("stopButton")), Qt::LeftButton);
    ASSERT_EQ(intents.count(), 2);
    EXPECT_EQ(intents.at(0).at(0).value<RecorderWidgetIntent>(), RecorderWidgetIntent::pauseRecording);
    EXPECT_EQ(intents.at(1).at(0).value<RecorderWidgetIntent>(), RecorderWidgetIntent::stopRecording);

    // The third row is the meeting after the one without a valid link.
    QTest::mouseClick(view.findChild<QWidget*>(QStringLiteral("meetingRow2")), Qt::LeftButton);
    QTest::mouseClick(view.findChild<QToolButton*>(QStringLiteral("openAppLink")), Qt::LeftButton);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(view.width() / 2, view.height() - 4));
    ASSERT_EQ(links.count(), 3);
    EXPECT_EQ(links.at(0).at(0).toString().toStdString(), "mirvak://meeting/meeting-3");
    EXPECT_EQ(links.at(1).at(0).toString().toStdString(), "mirvak://browse");
    EXPECT_EQ(links.at(2).at(0).toString().toStdString(), "mirvak://browse") << "a click on the background";
}

TEST(RecorderWidgetViewTest, DraggingTheBackgroundOpensNothing) {
    RecorderWidgetView view(Family::small);
    view.setContent(contentFor(State::idle, Family::small));
    QSignalSpy links(&view, &RecorderWidgetView::linkActivated);
    const QPointF start(view.width() / 2.0, view.height() - 4.0);
    const QPointF end = start + QPointF(40, 0);
    // mouseClick() presses and releases at one point, so a drag needs its events built by hand. A
    // move changes no button but lists the left one as held; the release names the left one and
    // lists none as held.
    QMouseEvent press(QEvent::MouseButtonPress, start, view.mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, end, view.mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, end, view.mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent() delivers at once and does not take ownership, so the events can live on the
    // stack, and a link would already be counted in the check below.
    QApplication::sendEvent(&view, &press);
    QApplication::sendEvent(&view, &move);
    QApplication::sendEvent(&view, &release);
    EXPECT_EQ(links.count(), 0);
}

TEST(RecorderWidgetViewTest, TheClockRunsBetweenEntries) {
    RecorderWidgetView view(Family::medium);
    view.setContent(contentFor(State::recording, Family::medium));
    const auto* timer = view.findChild<QLabel*>(QStringLiteral("recordingTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->text().toStdString(), "32:26");
    // The time is passed in, so a minute goes by without waiting. The label is the one found
    // earlier, so its text has to change in place.
    view.updateClock(Date{now + 60});
    EXPECT_EQ(timer->text().toStdString(), "33:26");
}

TEST(RecorderWidgetViewTest, TheUnavailableMediumWidgetHasOneOpenLink) {
    RecorderWidgetView view(Family::medium);
    view.setContent(contentFor(State::unavailable, Family::medium));
    // This is showsOpenAppLink() carried through to the window: the app link is not just hidden
    // but absent from the children, and the link from controls() is the one left.
    EXPECT_EQ(view.findChild<QToolButton*>(QStringLiteral("openAppLink")), nullptr);
    EXPECT_NE(view.findChild<QPushButton*>(QStringLiteral("openMirvakLink")), nullptr);
    bool saysNoMeetings = false;
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        saysNoMeetings = saysNoMeetings || label->text() == QStringLiteral("No recent meetings");
    }
    EXPECT_TRUE(saysNoMeetings);
}

} // namespace
} // namespace mirvak
