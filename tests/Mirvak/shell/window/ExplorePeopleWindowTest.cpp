// The People page in the real window: four meetings whose calendar events
// invite "Ana Souza" (all four) and "Bruno" (one), and in which Bruno is
// heard saying "Bruno will send it"; two of them were organised by "Marta
// Lima", who invites herself to one of them (by her address alone) and not
// to the other. The sidebar's Explore → People row is clicked, "bru" typed
// into the search, Bruno hidden from his row's menu and brought back with
// Ctrl+Z, and a meeting link of the detail opens that meeting's review;
// Marta is listed once, in both of her meetings. A screenshot of each
// state is kept.
#include "Mirvak/explore-views/ExploreListColumn.h"
#include "Mirvak/explore-views/ExploreMeetingLink.h"
#include "Mirvak/explore-views/ExplorePeopleView.h"
#include "Mirvak/explore-views/ExploreSearchField.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "tests/Mirvak/shell/window/LibraryWindowFixture.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/TestArtifacts.h"

#include <QListView>
#include <QMenu>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

class ExplorePeopleWindowTest : public LibraryWindowFixture {
protected:
    void SetUp() override {
        for (int index = 0; index < 4; ++index) {
            addMeeting("Roadmap " + std::to_string(index), Date{fixedStart - 86400.0 * 7 * index}, index == 0);
        }
        ASSERT_NO_FATAL_FAILURE(launch(4));
    }

    // A finished meeting with a calendar event inviting Ana (and Bruno when
    // `withBruno`), and a transcript in which Bruno speaks.
    void addMeeting(const std::string& title, Date startedAt, bool withBruno) {
        std::vector<Said> said{{"We went through the roadmap for the quarter."}};
        if (withBruno) {
            said.push_back({"Bruno will send it.", std::nullopt, 60});
        }
        addTranscribedMeeting(title, startedAt, said, [&](Meeting& meeting) {
            std::vector<CalendarAttendee> attendees{{"Ana Souza", "ana@example.com", false}};
            if (withBruno) {
                attendees.push_back({"Bruno", std::nullopt, false});
            }
            std::optional<CalendarAttendee> organizer;
            if (title == "Roadmap 1" || title == "Roadmap 2") {
                organizer = CalendarAttendee{"Marta Lima", "marta@example.com", false};
            }
            if (title == "Roadmap 2") {
                // Her calendar lists her among the invited too.
                attendees.push_back({std::nullopt, "Marta@Example.com", false});
            }
            meeting.calendarEvent = CalendarEvent::make(
                "event-" + title, CalendarProvider::google, "primary", title, meeting.startedAt,
                Date{meeting.startedAt.secondsSince1970 + 1800}, attendees, organizer, std::nullopt, std::nullopt,
                true, false, false);
        });
    }
};

TEST_F(ExplorePeopleWindowTest, SearchHideUndoAndOpenAMeeting) {
    window->resize(1400, 900);
    store->showArchive();
    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(ExploreFeature::people)));
    ExplorePeopleView* page = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        page = window->findChild<ExplorePeopleView*>();
        return page && page->isVisible() && page->split() && page->rowCount() >= 2;
    })) << "the people of the four meetings";
    EXPECT_NE(window->windowTitle().toStdString().find("People"), std::string::npos)
        << window->windowTitle().toStdString();
    EXPECT_EQ(page->rowData(0, Qt::DisplayRole).toString().toStdString(), "Ana Souza") << "most meetings first";
    screenshot("real-explore-people-list.png");

    // Type "bru": Bruno's row only.
    ASSERT_TRUE(clickOn(page->listColumn()->searchField()));
    ASSERT_TRUE(runXdotool({"type", "--delay", "20", "bru"}));
    ASSERT_TRUE(serveUntil([&] { return page->search() == "bru"; }));
    ASSERT_EQ(page->rowCount(), 1);
    EXPECT_EQ(page->rowData(0, Qt::DisplayRole).toString().toStdString(), "Bruno");
    const std::string bruno = page->rowData(0, ExplorePeopleView::keyRole).toString().toStdString();
    screenshot("real-explore-people-bru.png");

    // Right-click → "Hide Person": the key is stored under hiddenPeople;
    // Ctrl+Z takes it out again.
    QListView* list = page->list();
    ASSERT_TRUE(clickAt(list->viewport(), list->visualRect(list->model()->index(0, 0)).center(), 3));
    QMenu* menu = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    }));
    QAction* hide = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == "Hide Person") {
            hide = action;
        }
    }
    ASSERT_NE(hide, nullptr);
    ASSERT_TRUE(clickOnAction(menu, hide));
    const ExploreUserStore& user = store->explore().user();
    ASSERT_TRUE(serveUntil([&] { return user.state().hiddenPeople.contains(bruno); }));
    EXPECT_NE(settingsText().find("hiddenPeople"), std::string::npos);
    EXPECT_NE(settingsText().find(bruno), std::string::npos);
    list->setFocus();
    ASSERT_TRUE(pressKeys("ctrl+z"));
    ASSERT_TRUE(serveUntil([&] { return !user.state().hiddenPeople.contains(bruno); }));
    EXPECT_EQ(settingsText().find(bruno), std::string::npos);

    // A meeting link of Bruno's detail opens that meeting's review.
    page->setSelection(bruno);
    ASSERT_TRUE(serveUntil([&] { return !page->meetingLinks().empty() && page->meetingLinks().front()->isVisible(); }));
    screenshot("real-explore-people-detail.png");
    ASSERT_TRUE(clickOn(page->meetingLinks().front()));
    ASSERT_TRUE(serveUntil([&] {
        return window->windowTitle().toStdString().find("Roadmap 0") != std::string::npos;
    })) << window->windowTitle().toStdString();
    screenshot("real-explore-people-opened.png");
}

// The organiser the brief and the review name is a person of People too:
// once, by her name, with both meetings she organised, whether her
// calendar invites her or not.
TEST_F(ExplorePeopleWindowTest, TheOrganiserIsListedOnceWithHerMeetings) {
    window->resize(1400, 900);
    store->showArchive();
    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(ExploreFeature::people)));
    ExplorePeopleView* page = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        page = window->findChild<ExplorePeopleView*>();
        return page && page->isVisible() && page->split() && page->rowCount() >= 3;
    })) << "Ana, Bruno and Marta";
    std::vector<std::string> names;
    std::string martaCaption;
    for (int row = 0; row < page->rowCount(); ++row) {
        names.push_back(page->rowData(row, Qt::DisplayRole).toString().toStdString());
        if (names.back() == "Marta Lima") {
            martaCaption = page->rowData(row, ExplorePeopleView::captionRole).toString().toStdString();
        }
    }
    EXPECT_EQ(std::count(names.begin(), names.end(), "Marta Lima"), 1) << testing::PrintToString(names);
    for (const std::string& name : names) {
        EXPECT_EQ(name.find("arta@"), std::string::npos) << "her address as a person of its own: " << name;
        EXPECT_NE(name, "Marta") << "her address's name as a person of its own";
    }
    EXPECT_EQ(martaCaption.rfind("2 meetings", 0), 0u) << martaCaption;
    screenshot("real-explore-people-organiser.png");
}

} // namespace
} // namespace mirvak::test
