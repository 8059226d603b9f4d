// The review's Action items section over the real catalog service and a
// real meeting whose transcript says "I will send the budget report
// tomorrow": find, add, edit then scan again, and a new revision key.
#include "Mirvak/meeting/ActionItemRow.h"
#include "Mirvak/meeting/ActionItemTextEditorModel.h"
#include "Mirvak/meeting/ActionItemsReviewView.h"
#include "tests/Mirvak/meeting/MeetingFixture.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace mirvak::test {
namespace {

class ActionItemsReviewEndToEndTest : public MeetingFixture {
protected:
    std::string savedFile() const {
        std::ifstream file(folder / "action-items.json");
        return std::string((std::istreambuf_iterator<char>(file)), {});
    }
};

TEST_F(ActionItemsReviewEndToEndTest, FindAddEditScanAgainAndReload) {
    transcribe({{10, "I will send the budget report tomorrow."}});
    ActionItemsReviewModel::Service service = ActionItemsReviewModel::Service::of(this->service);
    int loads = 0;
    const auto read = service.actionItems;
    service.actionItems = [&loads, read](ArchiveEntry entry, std::stop_token stop) {
        ++loads;
        return read(std::move(entry), std::move(stop));
    };
    ActionItemsReviewView view(entry(), service, "1:T1", [](const ActionItem&) {},
                               std::make_shared<ActionItemRowContext>());
    view.resize(620, 400);
    view.show();
    ASSERT_TRUE(processEventsUntil([&] { return view.model().state().has_value() && !view.model().isLoading(); }));
    ASSERT_TRUE(view.findButton()->isVisible());

    // 1. One item, owned by the user.
    view.findButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return view.model().hasExtraction() && !view.model().isWorking(); }));
    const auto found = view.model().state()->document->visibleItems();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].owner, "You");

    // 2. One of the user's own.
    view.addButton()->click();
    QTest::keyClicks(view.composerField(), "Book the room");
    QTest::keyClick(view.composerField(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return !view.draft() && !view.model().isWorking(); }));
    EXPECT_NE(savedFile().find("\"origin\" : \"manual\""), std::string::npos) << savedFile();

    // 3. An edit survives a new scan.
    ActionItemRow* row = view.row(found[0].id);
    ASSERT_NE(row, nullptr);
    row->beginTextEditing();
    row->textField()->setPlainText("Send the final budget report");
    row->saveText();
    ASSERT_TRUE(processEventsUntil([&] { return !row->textEditor().isEditing() && !view.model().isWorking(); }));
    view.scanAgainButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isWorking(); }));
    const auto after = view.model().state()->document->visibleItems();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_TRUE(std::any_of(after.begin(), after.end(),
                            [](const ActionItem& item) { return item.text == "Send the final budget report"; }));

    // 4. A new revision key reloads exactly once; the same key does not.
    const int before = loads;
    view.setInputs(entry(), "2:T1");
    view.setInputs(entry(), "2:T1");
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoading(); }));
    EXPECT_EQ(loads, before + 1);
}

} // namespace
} // namespace mirvak::test
