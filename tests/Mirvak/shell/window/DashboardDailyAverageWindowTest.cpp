// The dashboard in the real window over a library of one meeting of the
// last 28 days: its activity card's header reads "Daily Average" over a
// figure above none, not "0 recordings". A screenshot is kept.
#include "Mirvak/recorder/ArchiveSection.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "tests/Mirvak/shell/window/LibraryWindowFixture.h"
#include "tests/support/app/ApplicationOnScreen.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

class DashboardDailyAverageWindowTest : public LibraryWindowFixture {
protected:
    void SetUp() override {
        addTranscribedMeeting("Budget review", Date{Date::now().secondsSince1970 - 3 * 86400.0},
                              std::vector<std::string>{"We went through the budget."});
        ASSERT_NO_FATAL_FAILURE(launch(1));
    }
};

TEST_F(DashboardDailyAverageWindowTest, OneRecordingInFourWeeksIsAnAverageAboveNone) {
    window->resize(1300, 900);
    ASSERT_TRUE(clickSidebar(ArchiveSection::of(ArchiveSection::Kind::dashboard)));
    QLabel* header = nullptr;
    QWidget* value = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        header = shownWidget<QLabel>("dashboardActivityHeader");
        value = header ? header->parentWidget()->findChild<QWidget*>("dashboardValue") : nullptr;
        return value && value->isVisible() && !value->accessibleName().isEmpty();
    })) << "the activity card";
    EXPECT_EQ(header->text().toStdString(), "Daily Average");
    EXPECT_EQ(value->accessibleName().toStdString(), "<0.1 recordings");
    screenshot("real-dashboard-one-recording.png");
}

} // namespace
} // namespace mirvak::test
