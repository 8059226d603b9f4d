// The organisation items of a meeting's menu and the badges beside its
// title, on a real archive root that another process may rewrite.
#include "Mirvak/archive/ArchiveWorkspaceActions.h"
#include "Mirvak/archive/ArchiveWorkspaceBadges.h"
#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/archive/ArchiveWorkspaceRegistry.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace mirvak {
namespace {

// The model's answers reach these tests while Qt events are processed, so waiting means running
// the event loop. Callers assert the result, which turns an answer that has not come within 20
// seconds into a failure.
bool serve(const std::function<bool()>& done) { return test::processEventsUntil(done, std::chrono::seconds(20)); }

// The path lies outside the fixture's temporary root and nothing is created there. Marks are kept
// in one file under the root, keyed by meeting id, so these tests need no meeting folder.
ArchiveEntry meeting(const std::string& title) {
    return ArchiveEntry("/library/m", Meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone"));
}

std::vector<QString> labels(const QMenu& menu) {
    std::vector<QString> result;
    for (QAction* action : menu.actions()) {
        result.push_back(action->text());
    }
    return result;
}

// Declaration order matters here: the model is built from the registry and the root's path, and on
// destruction it goes before either of them.
class ArchiveWorkspaceActionsTest : public testing::Test {
protected:
    // The callback also runs for a load that failed, so `isLoaded()` is checked separately. A
    // failed assertion here returns from this helper but does not by itself end the calling test.
    void load() {
        bool loaded = false;
        model.load([&] { loaded = true; });
        ASSERT_TRUE(serve([&] { return loaded; }));
        ASSERT_TRUE(model.isLoaded());
    }
    // Triggers the menu item `name` of a menu made now, and waits for the
    // save it starts.
    void choose(const ArchiveEntry& entry, const char* name) {
        // The item works from the marks as they stand when the menu is made. The same name
        // therefore turns a flag on in one call and off in a later one.
        QMenu menu;
        ArchiveWorkspaceActions::addTo(menu, entry, &model);
        QAction* action = menu.findChild<QAction*>(name);
        ASSERT_NE(action, nullptr);
        // Checked before the trigger, so that a disabled item is reported here rather than as a
        // missing change further on.
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        // `isSaving()` is already true when a started save returns control, so this wait cannot
        // end before the save began. An item that starts no save passes it at once. A failed save
        // ends it too, so callers check the outcome themselves.
        ASSERT_TRUE(serve([&] { return !model.isSaving(); }));
    }
    // Reads the file afresh on each call, so expectations see what was written and not what the
    // model remembers. A missing file gives empty text, on which the parse throws. Indexing the
    // result with `[]` adds a null for an absent key, which is why absence is tested with
    // `contains`.
    nlohmann::json file() const {
        std::ifstream in(root.path() / "archive-workspace.json");
        std::stringstream text;
        text << in.rdbuf();
        return json::parse(text.str());
    }

    test::TemporaryFolder root;
    ArchiveWorkspaceRegistry registry;
    ArchiveWorkspaceModel model{registry.repository(root.path())};
    const ArchiveEntry entry = meeting("Budget review");
    // Taken from the entry, so that changes applied directly to the model and changes made through
    // the menu land on the same record. It must stay below `entry`, which it reads.
    const std::string M1 = entry.id();
};

TEST(ArchiveWorkspaceActionsItems, LabelsSayWhatTheChoiceWillDo) {
    using Labels = std::array<std::string, 3>;
    struct Case {
        MeetingWorkspaceMetadata marks;
        Labels labels;
    };
    // The marks are favourite, review later and tags, in that order. In the third row `{false,
    // true, {"a"}}` flips just the second label: a set flag offers its removal, while having a tag
    // leaves "Edit Tags…" as it is.
    const Case cases[] = {
        {{}, {"Add to Favorites", "Review Later", "Edit Tags…"}},
        {{true, false, {}}, {"Remove from Favorites", "Review Later", "Edit Tags…"}},
        {{false, true, {"a"}}, {"Add to Favorites", "Remove from Review Later", "Edit Tags…"}},
        {{true, true, {}}, {"Remove from Favorites", "Remove from Review Later", "Edit Tags…"}},
    };
    for (const Case& c : cases) {
        const auto items = ArchiveWorkspaceActions::items(c.marks);
        EXPECT_EQ((Labels{items[0].label, items[1].label, items[2].label}), c.labels);
    }
}

TEST_F(ArchiveWorkspaceActionsTest, ItemsWaitForALoadedIdleModel) {
    QMenu before;
    ArchiveWorkspaceActions::addTo(before, entry, &model);
    // An unloaded model still gets its three items, merely disabled. That differs from a null
    // model, for which the menu stays empty.
    ASSERT_EQ(before.actions().size(), 3);
    for (QAction* action : before.actions()) {
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
    load();
    // The change concerns another meeting, yet it disables this entry's items as well, because
    // saving is a state of the whole model. No events are processed before the second menu is
    // built, so the save is still pending then.
    model.apply(ArchiveWorkspaceChange::favorite("M2", true));
    ASSERT_TRUE(model.isSaving());
    QMenu during;
    ArchiveWorkspaceActions::addTo(during, entry, &model);
    for (QAction* action : during.actions()) {
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
    ASSERT_TRUE(serve([&] { return !model.isSaving(); }));
    QMenu after;
    ArchiveWorkspaceActions::addTo(after, entry, &model);
    for (QAction* action : after.actions()) {
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
}

TEST_F(ArchiveWorkspaceActionsTest, MarksAreWrittenShownEverywhereAndTheEmptyRecordRemoved) {
    load();
    ArchiveWorkspaceBadges full(&model, M1, false);
    ArchiveWorkspaceBadges compact(&model, M1, true);
    EXPECT_TRUE(full.isHidden());
    EXPECT_TRUE(compact.isHidden());

    choose(entry, "favoriteToggle");
    EXPECT_EQ(file()["meetings"][M1]["isFavorite"], true);
    // Both badges were made before the mark existed and are not rebuilt, so this shows that they
    // follow the model.
    for (ArchiveWorkspaceBadges* badges : {&full, &compact}) {
        EXPECT_FALSE(badges->isHidden());
        EXPECT_TRUE(badges->shown().favorite);
        EXPECT_EQ(badges->accessibleName(), "Favorite");
    }
    QMenu menu;
    ArchiveWorkspaceActions::addTo(menu, entry, &model);
    EXPECT_EQ(labels(menu), (std::vector<QString>{"Remove from Favorites", "Review Later", "Edit Tags…"}));

    choose(entry, "reviewLaterToggle");
    // The model refuses a change while it is not loaded, so the tags must wait for that.
    ASSERT_TRUE(serve([&] { return model.isLoaded(); }));
    model.apply(ArchiveWorkspaceChange::tags(M1, {"b", "a"}));
    ASSERT_TRUE(serve([&] { return !model.isSaving(); }));
    // The tags went in as b, a and come out sorted. The label joins them with a dot and the
    // tooltip with a comma, while the compact badges leave them out even of the accessible name.
    EXPECT_EQ(full.shown().tags, "a · b");
    EXPECT_EQ(full.toolTip(), "a, b");
    EXPECT_EQ(full.accessibleName(), "Favorite, Review later, a · b");
    EXPECT_EQ(compact.shown().tags, "");
    EXPECT_EQ(compact.accessibleName(), "Favorite, Review later");

    // Every mark off: the badges go and so does the meeting's record.
    choose(entry, "favoriteToggle");
    choose(entry, "reviewLaterToggle");
    model.apply(ArchiveWorkspaceChange::tags(M1, {}));
    ASSERT_TRUE(serve([&] { return !model.isSaving(); }));
    EXPECT_TRUE(full.isHidden());
    EXPECT_TRUE(compact.isHidden());
    EXPECT_FALSE(file()["meetings"].contains(M1)) << file().dump();
}

TEST_F(ArchiveWorkspaceActionsTest, EditTagsAsksForTheEditorOfThatMeeting) {
    load();
    choose(entry, "editTags");
    // Asserted first because the next line dereferences it.
    ASSERT_TRUE(model.tagEntry());
    EXPECT_EQ(model.tagEntry()->id(), M1);
}

// Marks are last-writer-wins in the file, so a record rewritten elsewhere
// does not refuse them; a file removed since it was read does. The flag
// stays as it was and the model says why.
TEST_F(ArchiveWorkspaceActionsTest, AFailedSaveLeavesTheFlagAndShowsTheProblem) {
    load();
    ArchiveWorkspaceBadges badges(&model, M1, false);
    ChildProcess::Options client;
    client.executable = std::filesystem::path(MIRVAK_BINARY_DIR) / "tests/workspace-client";
    // The nested braces build an object: `{"tags": {"meetingID": M1, "tags": ["budget"]}}`. A list
    // made up of pairs that start with a string becomes an object, and the lone `{"budget"}`
    // becomes an array.
    client.arguments = {root.path().string(),
                        nlohmann::json{{"tags", {{"meetingID", M1}, {"tags", {"budget"}}}}}.dump()};
    client.standardInput = ChildProcess::Stream::null;
    const auto written = ChildProcess::run(client);
    ASSERT_TRUE(written.status.succeeded()) << written.standardOutput << written.standardError;
    load(); // the model now holds the tagged record
    // Removed after the second load, so the model's copy matches the last file content and the
    // absence of the file is what refuses the save.
    std::filesystem::remove(root.path() / "archive-workspace.json");

    choose(entry, "favoriteToggle");
    EXPECT_FALSE(model.document().metadata(M1).isFavorite);
    EXPECT_FALSE(badges.shown().favorite);
    EXPECT_EQ(model.problem(), "Archive organization could not be saved: Archive organization changed or was removed "
                               "since it was loaded. Reload it before saving.");
    // A refused save must not bring the file back with the model's old content.
    EXPECT_FALSE(std::filesystem::exists(root.path() / "archive-workspace.json"));
}

TEST(ArchiveWorkspaceActionsWithoutModel, OfferNothingAndTakeNoSpace) {
    QMenu menu;
    ArchiveWorkspaceActions::addTo(menu, meeting("Budget review"), nullptr);
    EXPECT_TRUE(menu.actions().isEmpty());
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    // Without margins and spacing the row's width hint comes from its children alone, so it can be
    // compared with that of a single label.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* badges = new ArchiveWorkspaceBadges(nullptr, "M1", false, &row);
    layout->addWidget(new QLabel("Title", &row));
    layout->addWidget(badges);
    // The row has to be shown first: a child of an unshown window is never visible, and the next
    // check would then prove nothing.
    row.show();
    EXPECT_FALSE(badges->isVisible());
    EXPECT_EQ(row.sizeHint().width(), QLabel("Title").sizeHint().width());
}

TEST_F(ArchiveWorkspaceActionsTest, PicturesOfTheBadges) {
    load();
    model.apply(ArchiveWorkspaceChange::favorite(M1, true));
    // Each change waits for the one before it, since a change made during a save is refused.
    ASSERT_TRUE(serve([&] { return !model.isSaving(); }));
    model.apply(ArchiveWorkspaceChange::reviewLater(M1, true));
    ASSERT_TRUE(serve([&] { return !model.isSaving(); }));
    model.apply(ArchiveWorkspaceChange::tags(M1, {"budget", "q3", "finance"}));
    ASSERT_TRUE(serve([&] { return !model.isSaving(); }));
    for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        const Theme theme{Theme::Selection::defaultTheme, scheme, false};
        QApplication::setPalette(theme.windowPalette());
        QWidget card;
        card.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&card);
        for (bool compact : {false, true}) {
            auto* row = new QHBoxLayout();
            row->addWidget(new QLabel(compact ? "Budget review (compact)" : "Budget review (full)", &card));
            row->addWidget(new ArchiveWorkspaceBadges(&model, M1, compact, &card));
            row->addStretch(1);
            column->addLayout(row);
        }
        card.resize(420, 80);
        card.show();
        // Lets the pending show and layout events run before the card is grabbed. The pictures are
        // not compared with anything; the test fails only if one cannot be saved.
        QApplication::processEvents();
        const std::string file =
            std::string("archive-workspace-badges") + (scheme == Theme::Scheme::dark ? "-dark.png" : "-light.png");
        ASSERT_TRUE(card.grab().save(QString::fromStdString(test::testArtifact(file).string()), "PNG"));
    }
}

} // namespace
} // namespace mirvak
