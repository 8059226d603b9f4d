// The inline text editor: what a save sends and leaves behind for each
// draft, the states in which begin, cancel and save are refused, and what
// a later cancel restores.
#include "Mirvak/meeting/ActionItemTextEditorModel.h"
#include "tests/Mirvak/meeting/ActionItemFixture.h"

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

constexpr const char* refused = "Changes could not be saved. Your draft has been kept; try again.";

struct SaveCase {
    const char* name;
    std::string draft;
    bool applyAnswers;    // what the list answers when a change is sent
    bool sends;           // a change reached the list
    std::string sentText; // its text
    bool result;          // what `save` reported
    bool stillEditing;
    std::optional<std::string> problem;
    std::string textAfter; // the field's text afterwards
    std::string savedTextAfter;
};

// Columns: name, draft, list's answer, sends, sent text, result, still
// editing, problem, field text after, saved text after. The item's text is
// "Send the report".
const SaveCase saveCases[] = {
    {"BlankDraft", " \n\t \n", true, false, "", false, true, "Enter the action item text.", " \n\t \n",
     "Send the report"},
    {"UnchangedWithSpaces", "  Send the report \n", true, false, "", true, false, std::nullopt,
     "  Send the report \n", "Send the report"},
    {"ChangedAccepted", "  Send the final report ", true, true, "Send the final report", true, false, std::nullopt,
     "Send the final report", "Send the final report"},
    {"ChangedRefused", "  Send the final report ", false, true, "Send the final report", false, true, refused,
     "  Send the final report ", "Send the report"},
};

class SaveTest : public testing::TestWithParam<SaveCase> {};

TEST_P(SaveTest, SendsAndLeaves) {
    const SaveCase& row = GetParam();
    RecordingApply list;
    list.hold = true;
    ActionItemTextEditorModel editor;
    editor.begin(extractedItem("A", "Send the report"));
    editor.setText(row.draft);
    std::optional<bool> result;
    editor.save(list.function(), [&](bool accepted) { result = accepted; });
    if (row.sends) {
        ASSERT_EQ(list.held.size(), 1u);
        EXPECT_TRUE(editor.isSaving());
        list.answer(row.applyAnswers);
        ASSERT_EQ(list.changes.size(), 1u);
        EXPECT_EQ(list.changes[0], ActionItemChange::editText("A", row.sentText));
    } else {
        EXPECT_TRUE(list.changes.empty());
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, row.result);
    EXPECT_EQ(editor.isEditing(), row.stillEditing);
    EXPECT_FALSE(editor.isSaving());
    EXPECT_EQ(editor.problem(), row.problem);
    EXPECT_EQ(editor.text(), row.textAfter);
    EXPECT_EQ(editor.savedText(), row.savedTextAfter);
}

INSTANTIATE_TEST_SUITE_P(Drafts, SaveTest, testing::ValuesIn(saveCases),
                         [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST(ActionItemTextEditorModelTest, RefusesOverlappingCalls) {
    RecordingApply list;
    list.hold = true;
    ActionItemTextEditorModel editor;

    // Save while idle reports false and sends nothing.
    std::optional<bool> idle;
    editor.save(list.function(), [&](bool accepted) { idle = accepted; });
    EXPECT_EQ(idle, false);

    editor.begin(extractedItem("A", "First"));
    editor.setText("Draft");
    // Beginning another item while editing keeps the current draft.
    editor.begin(extractedItem("B", "Second"));
    EXPECT_EQ(editor.itemID(), "A");
    EXPECT_EQ(editor.text(), "Draft");

    editor.save(list.function());
    ASSERT_TRUE(editor.isSaving());
    // Cancel and a second save are refused while the first save runs.
    editor.cancel();
    std::optional<bool> second;
    editor.save(list.function(), [&](bool accepted) { second = accepted; });
    EXPECT_EQ(second, false);
    EXPECT_TRUE(editor.isEditing());
    EXPECT_EQ(editor.text(), "Draft");
    EXPECT_EQ(list.held.size(), 1u);
    list.answer(true);
    EXPECT_FALSE(editor.isEditing());
}

TEST(ActionItemTextEditorModelTest, CancelAfterSaveRestoresTheTrimmedText) {
    RecordingApply list({extractedItem("A", "Old")});
    ActionItemTextEditorModel editor;
    editor.begin(extractedItem("A", "Old"));
    editor.setText("  New text  ");
    editor.save(list.function());
    ASSERT_FALSE(editor.isEditing());

    // The row shows the stored item again only once the list hands it over;
    // a cancel meanwhile goes back to what this editor saved.
    editor.setText("Something else");
    editor.cancel();
    EXPECT_EQ(editor.text(), "New text");
    EXPECT_EQ(editor.problem(), std::nullopt);
}

TEST(ActionItemTextEditorModelTest, NotifiesOnlyOnChange) {
    ActionItemTextEditorModel editor;
    int notices = 0;
    QObject::connect(&editor, &ActionItemTextEditorModel::changed, [&] { ++notices; });
    editor.cancel(); // nothing to change
    EXPECT_EQ(notices, 0);
    editor.begin(extractedItem("A", "Text"));
    const int afterBegin = notices;
    EXPECT_GT(afterBegin, 0);
    editor.setText("Text");
    EXPECT_EQ(notices, afterBegin);
}

} // namespace
} // namespace mirvak::test
