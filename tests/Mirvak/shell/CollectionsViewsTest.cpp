// The collection views over the real recorder: the collections screen, its
// editor sheet and delete alert, a meeting's Collections menu and the
// membership sheet, rendered offscreen and driven by their controls.
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/catalog/CollectionEditorSheet.h"
#include "Mirvak/catalog/CollectionMembershipView.h"
#include "Mirvak/catalog/CollectionsView.h"
#include "Mirvak/catalog/MeetingCollectionsMenu.h"
#include "Mirvak/ui/SkeletonListRows.h"
#include "Mirvak/shell/MainWindowPresentations.h"
#include "Mirvak/archive/RecorderCollectionsStore.h"
#include "Mirvak/ui/Theme.h"
#include "tests/Mirvak/shell/ShellFixture.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// `serving`: let queued work run first (off for a state that the next
// queued result would end).
void saveArtifact(QWidget& widget, const std::string& name, bool serving = true) {
    // The checks below are fatal only to this helper: when one fails the test is marked as failed,
    // but its body goes on after the call.
    if (serving) {
        QApplication::processEvents();
    }
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
}

// The palette belongs to the whole application and outlasts the widgets of a test, so TearDown
// puts the light one back.
void useScheme(Theme::Scheme scheme) {
    QApplication::setPalette(Theme{Theme::Selection::defaultTheme, scheme, false}.windowPalette());
}

// A catalog service whose collection edits wait, while `hold` is set, until
// the test releases them.
class HeldCatalog : public CatalogService {
public:
    using CatalogService::CatalogService;
    // With `hold` off the edit goes straight to the real service. With it on, the edit is kept and
    // the caller gets a future that stays unready until release(). There is room for one edit: a
    // second one held before the release would replace the first and break its promise.
    std::future<ArchiveCollections> applyCollectionEdit(CollectionChange change) override {
        if (!hold) {
            return CatalogService::applyCollectionEdit(std::move(change));
        }
        held_ = std::move(change);
        // A promise gives out its future only once, so each held edit needs a new one.
        waiting_ = std::promise<ArchiveCollections>();
        return waiting_.get_future();
    }
    // Runs the kept edit through the real service on the calling thread, waits for the outcome and
    // passes it to the future handed out earlier. Expects that an edit is being held.
    void release() {
        hold = false;
        try {
            waiting_.set_value(CatalogService::applyCollectionEdit(held_).get());
        } catch (...) {
            // A refusal by the real service reaches the waiting caller through the future, just as
            // it would without the hold.
            waiting_.set_exception(std::current_exception());
        }
    }
    // release() turns it off again, so a test sets it before each edit it wants held.
    bool hold = false;

private:
    CollectionChange held_;
    std::promise<ArchiveCollections> waiting_;
};

// The archive holds two meetings, but no store is open yet: tests call openStore() themselves,
// because the loading state can only be seen on a store that has not read its collections.
class CollectionsViewsTest : public test::ShellFixture {
protected:
    void SetUp() override {
        useScheme(Theme::Scheme::light);
        // The accents matter to the membership search test, which looks this meeting up with and
        // without them.
        first = addMeeting("Résumé review", 0);
        second = addMeeting("Weekly sync", -3600);
    }
    void TearDown() override { useScheme(Theme::Scheme::light); }

    // A recorder whose catalog service is `HeldCatalog`, with its archive
    // and collections loaded.
    void openStore() {
        RecorderEnvironment env = environment();
        // The test keeps a share of the service the store works with, so that it can set `hold`
        // and call release() while the store is running.
        env.makeCatalogService = [this](const Archive& archive) {
            catalog = std::make_shared<HeldCatalog>(archive);
            return catalog;
        };
        fs::create_directories(libraryRoot());
        store = std::make_unique<RecorderStore>(Archive(libraryRoot()), env);
        collections = std::make_unique<RecorderCollectionsStore>(*store);
        // The collections and the meetings are separate conditions; tests use both right away, so
        // both are awaited.
        ASSERT_TRUE(processEventsUntil([&] { return store->organizationLoaded() && store->entries().size() == 2; }));
    }
    // True only when the store has answered and the answer was success. The optional tells "no
    // answer yet" from "refused", and the && keeps it from being read while empty.
    bool apply(CollectionChange change) {
        std::optional<bool> applied;
        store->updateCollections(std::move(change), [&](bool result) { applied = result; });
        return processEventsUntil([&] { return applied.has_value(); }) && *applied;
    }
    const std::vector<MeetingCollection>& saved() const { return store->organization().collections.collections; }
    // Gives an empty string when the file does not exist, which the held edit test uses to show
    // that nothing has been written.
    std::string savedFile() const {
        std::ifstream file(libraryRoot() / "collections.json");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    const ArchiveEntry& entryOf(const fs::path& folder) const {
        for (const ArchiveEntry& entry : store->entries()) {
            if (entry.directory == folder) {
                return entry;
            }
        }
        throw std::runtime_error("not listed");
    }
    // Sends real key events, so the field reacts as it does to a user. The text is added to what
    // the field holds; tests that replace a name call clear() first.
    static void type(QWidget* field, const QString& text) {
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    fs::path first, second;
    std::shared_ptr<HeldCatalog> catalog;
    std::unique_ptr<RecorderStore> store;
    // Declared after `store`, to which it refers, so it is destroyed before it.
    std::unique_ptr<RecorderCollectionsStore> collections;
};

TEST_F(CollectionsViewsTest, ScreenStatesInLightAndDark) {
    // Loading: the store has not read the collections yet.
    fs::create_directories(libraryRoot());
    {
        // Does not use openStore(), which returns only after the loading state is over.
        RecorderStore fresh(Archive(libraryRoot()), environment());
        RecorderCollectionsStore adapter(fresh);
        CollectionsView loading(adapter);
        loading.resize(760, 520);
        loading.show();
        EXPECT_EQ(loading.body(), CollectionsViewRules::Body::loading);
        auto* skeleton = loading.findChild<SkeletonListRows*>();
        ASSERT_NE(skeleton, nullptr);
        EXPECT_EQ(skeleton->count(), 4);
        EXPECT_EQ(skeleton->accessibleName(), "Loading collections");
        EXPECT_TRUE(loading.findChild<QPushButton*>("headerNewCollection")->isHidden());
        // Serving events here could deliver the collections and end the loading state before the
        // picture is taken.
        saveArtifact(loading, "collections-loading.png", false);
        // Lets the load finish before the block destroys the store.
        ASSERT_TRUE(processEventsUntil([&] { return fresh.organizationLoaded(); }));
    }

    openStore();
    const std::vector<std::pair<Theme::Scheme, std::string>> schemes = {{Theme::Scheme::light, "-light.png"},
                                                                        {Theme::Scheme::dark, "-dark.png"}};
    for (const auto& [scheme, suffix] : schemes) {
        SCOPED_TRACE(suffix);
        // Set before the view is built, so the view starts out with this scheme's palette.
        useScheme(scheme);
        CollectionsView view(*collections);
        view.resize(760, 520);
        view.show();
        EXPECT_EQ(view.body(), CollectionsViewRules::Body::empty);
        // An empty screen offers creation in its placard only; the header's button takes over once
        // there is a list.
        EXPECT_TRUE(view.findChild<QPushButton*>("headerNewCollection")->isHidden());
        EXPECT_FALSE(view.findChild<QPushButton*>("placardNewCollection")->isHidden());
        saveArtifact(view, "collections-empty" + suffix);
    }

    useScheme(Theme::Scheme::light);
    ASSERT_TRUE(apply(CollectionChange::create("Client A")));
    ASSERT_TRUE(apply(CollectionChange::create("Design reviews")));
    // Both meetings go into the first collection and none into the second, which gives the "2
    // meetings" and "0 meetings" expected below.
    ASSERT_TRUE(apply(CollectionChange::membership(entryOf(first).id(), saved()[0].id, true)));
    ASSERT_TRUE(apply(CollectionChange::membership(entryOf(second).id(), saved()[0].id, true)));
    // A meeting no longer in the archive cannot be added.
    EXPECT_FALSE(apply(CollectionChange::membership("GONE-MEETING", saved()[1].id, true)));
    for (const auto& [scheme, suffix] : schemes) {
        SCOPED_TRACE(suffix);
        useScheme(scheme);
        CollectionsView view(*collections);
        view.resize(760, 520);
        view.show();
        QApplication::processEvents();
        EXPECT_EQ(view.body(), CollectionsViewRules::Body::list);
        EXPECT_FALSE(view.findChild<QPushButton*>("headerNewCollection")->isHidden());
        std::vector<QString> counts;
        for (auto* label : view.listWidget()->findChildren<QLabel*>("collectionCount")) {
            counts.push_back(label->text());
        }
        EXPECT_EQ(counts, (std::vector<QString>{"2 meetings", "0 meetings"}));
        saveArtifact(view, "collections-list" + suffix);
        // A change of something the rows do not show keeps them.
        QWidget* rename = view.listWidget()->findChild<QPushButton*>("renameCollection");
        // The suffix serves as a search text that differs in each pass, so the store really
        // changes each time. Finding the same button object afterwards shows that the rows were
        // not rebuilt.
        store->setSearch(suffix);
        QApplication::processEvents();
        EXPECT_EQ(view.listWidget()->findChild<QPushButton*>("renameCollection"), rename);
    }
}

TEST_F(CollectionsViewsTest, EditorAlertMembershipAndMenuPictures) {
    openStore();
    ASSERT_TRUE(apply(CollectionChange::create("Client A")));
    CollectionsView view(*collections);
    view.resize(760, 520);
    view.show();

    view.beginCreating();
    ASSERT_NE(view.editor(), nullptr);
    EXPECT_EQ(view.editor()->findChild<QLabel*>("collectionEditorTitle")->text(), "New collection");
    EXPECT_TRUE(view.editor()->nameField()->text().isEmpty());
    EXPECT_EQ(view.editor()->nameField()->placeholderText(), "Collection name");
    type(view.editor()->nameField(), "Client B");
    saveArtifact(*view.editor(), "collections-editor.png");
    // Dismissing the editor must not save "Client B"; the count of one collection further down
    // confirms it.
    view.editor()->reject();

    view.askToDelete(saved()[0]);
    ASSERT_NE(view.deleteAlert(), nullptr);
    EXPECT_EQ(view.deleteAlert()->text(), "Delete collection?");
    EXPECT_EQ(view.deleteAlert()->informativeText(),
              "Only “Client A” will be removed. All its meetings will stay in the archive.");
    saveArtifact(*view.deleteAlert(), "collections-delete-alert.png");
    view.deleteAlert()->reject();
    QApplication::processEvents();
    EXPECT_EQ(view.deleteAlert(), nullptr) << "closing the alert forgets the collection";
    EXPECT_EQ(saved().size(), 1u);

    // The destructive button removes the collection and closes the alert at
    // once; the list follows when the store has the change.
    view.askToDelete(saved()[0]);
    view.deleteAlert()->findChild<QPushButton*>("confirmDeleteCollection")->click();
    EXPECT_EQ(view.deleteAlert(), nullptr);
    // Waits for the end of the edit as well as for the empty list, so that the next edit does not
    // meet one still pending.
    ASSERT_TRUE(processEventsUntil([&] { return saved().empty() && !store->collectionMutationPending(); }));
    EXPECT_EQ(view.body(), CollectionsViewRules::Body::empty);
    // The membership sheet and the menu below need a collection, and the only one has just been
    // deleted.
    ASSERT_TRUE(apply(CollectionChange::create("Client A")));

    CollectionMembershipView membership(*collections, saved()[0].id);
    membership.show();
    type(membership.searchField(), "sync");
    saveArtifact(membership, "collections-membership-search.png");

    MeetingCollectionsMenu menu(collections.get(), entryOf(second));
    // popup() returns at once, unlike exec(), so the test can go on to read the open menu.
    menu.popup(QPoint(0, 0));
    QApplication::processEvents();
    const QList<QAction*> items = menu.actions();
    // One fixed item, one divider and one item for the single collection: 1 + 1 + 1 = 3.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "New Collection…");
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), "Client A");
    EXPECT_FALSE(items[2]->isChecked());
    saveArtifact(menu, "collections-meeting-menu.png");
    menu.hide();
}

TEST_F(CollectionsViewsTest, ABlankNameDisablesSaveAndReturnDoesNothing) {
    openStore();
    CollectionsView view(*collections);
    view.show();
    view.findChild<QPushButton*>("placardNewCollection")->click();
    CollectionEditorSheet* editor = view.editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->focusWidget(), editor->nameField()) << "the name field has the focus";
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // Spaces and a tab are text to the field but still count as a blank name.
    type(editor->nameField(), " \t ");
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // Return is a way to save that does not go through the button, so a disabled button alone
    // would not prove that a blank name is refused.
    QTest::keyClick(editor->nameField(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(store->collectionMutationPending());
    EXPECT_TRUE(saved().empty());
    EXPECT_EQ(view.editor(), editor) << "the sheet stays open";

    // A name with surrounding spaces goes as typed and is stored trimmed.
    editor->nameField()->clear();
    type(editor->nameField(), "  Client A  ");
    ASSERT_TRUE(editor->saveButton()->isEnabled());
    QTest::keyClick(editor->nameField(), Qt::Key_Return);
    // The sheet closes by itself once the store has accepted the name, so its absence marks the
    // end of the save.
    ASSERT_TRUE(processEventsUntil([&] { return view.editor() == nullptr; }));
    ASSERT_EQ(saved().size(), 1u);
    EXPECT_EQ(saved()[0].name, "Client A");
}

TEST_F(CollectionsViewsTest, AHeldEditDisablesTheSheetAndEscape) {
    openStore();
    CollectionsView view(*collections);
    view.show();
    view.beginCreating();
    CollectionEditorSheet* editor = view.editor();
    type(editor->nameField(), "Client A");
    // Has to be set before the click, or the edit would go straight to the real service.
    catalog->hold = true;
    editor->saveButton()->click();
    // No events have been served since the click: the store counts the edit as pending from the
    // moment it is asked.
    ASSERT_TRUE(store->collectionMutationPending());
    QApplication::processEvents();
    EXPECT_FALSE(editor->nameField()->isEnabled());
    EXPECT_FALSE(editor->cancelButton()->isEnabled());
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // Escape and close() are two separate ways out of a sheet, and both have to be refused while
    // the edit is pending.
    QTest::keyClick(editor, Qt::Key_Escape);
    editor->close();
    QApplication::processEvents();
    EXPECT_TRUE(editor->isVisible()) << "the sheet cannot be closed while the change is applied";
    view.save(); // a further save is ignored
    // The edit is still held, so collections.json has not been written at all.
    EXPECT_TRUE(savedFile().empty());

    catalog->release();
    ASSERT_TRUE(processEventsUntil([&] { return view.editor() == nullptr; }));
    ASSERT_EQ(saved().size(), 1u);
    EXPECT_NE(savedFile().find("\"Client A\""), std::string::npos);
}

TEST_F(CollectionsViewsTest, ADuplicateRenameShowsTheProblemAndKeepsTheTypedName) {
    openStore();
    ASSERT_TRUE(apply(CollectionChange::create("Client A")));
    ASSERT_TRUE(apply(CollectionChange::create("Client B")));
    QWidget window;
    // The window owns the view and deletes it, hence the plain new.
    auto* view = new CollectionsView(*collections, &window);
    // The refusal is shown by the window's presentations and not by the sheet, so the test needs
    // them on the same store.
    MainWindowPresentations presentations(*store, &window, {});
    window.resize(760, 520);
    window.show();
    const std::string before = savedFile();

    view->beginRenaming(saved()[1]);
    CollectionEditorSheet* editor = view->editor();
    EXPECT_EQ(editor->findChild<QLabel*>("collectionEditorTitle")->text(), "Rename collection");
    EXPECT_EQ(editor->nameField()->text(), "Client B");
    editor->nameField()->clear();
    // Differs from "Client A" in case and accent and is still refused: names are compared without
    // regard to either, while the membership search does tell accents apart.
    type(editor->nameField(), "CLIENT Á");
    editor->saveButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return presentations.problemAlert() != nullptr; }));
    EXPECT_EQ(presentations.problemAlert()->text(), "Couldn’t Update Collection");
    EXPECT_EQ(presentations.problemAlert()->informativeText(), "A collection with that name already exists");
    EXPECT_EQ(view->editor(), editor) << "the sheet stays open";
    EXPECT_EQ(editor->nameField()->text(), "CLIENT Á");
    // The refused rename has left the file as it was, to the last character.
    EXPECT_EQ(savedFile(), before);
}

TEST_F(CollectionsViewsTest, MembershipSearchKeepsAccentsAndBoxesFollowTheStore) {
    openStore();
    ASSERT_TRUE(apply(CollectionChange::create("Client A")));
    const std::string collectionID = saved()[0].id;
    CollectionMembershipView membership(*collections, collectionID);
    membership.show();
    const std::string resume = entryOf(first).id();

    // search | meetings listed
    const std::vector<std::pair<QString, std::vector<std::string>>> searches = {
        {"resume", {}},
        {"RÉSUMÉ", {resume}},
        {"", {resume, entryOf(second).id()}},
    };
    for (const auto& [search, shown] : searches) {
        SCOPED_TRACE(search.toStdString());
        // Accents count and case does not: "resume" misses "Résumé review", "RÉSUMÉ" finds it, and
        // an empty search lists both meetings.
        membership.searchField()->setText(search);
        EXPECT_EQ(membership.shownMeetings(), shown);
    }

    // Each box is named "member:" followed by the meeting's id, which lets the test find one row
    // among several.
    auto* box = membership.findChild<QCheckBox*>(QString::fromStdString("member:" + resume));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    catalog->hold = true;
    box->click();
    // A checkbox normally flips on a click. Here it shows what the store holds, so a refused edit
    // would leave no false tick.
    EXPECT_FALSE(box->isChecked()) << "the box waits for the store";
    QApplication::processEvents();
    // The edit concerns one meeting, but the boxes of the others are disabled too while it is
    // pending.
    for (auto* each : membership.findChildren<QCheckBox*>()) {
        EXPECT_FALSE(each->isEnabled());
    }
    catalog->release();
    ASSERT_TRUE(processEventsUntil([&] { return !store->collectionMutationPending(); }));
    // Gives the view a chance to take up the finished edit before its boxes are read.
    QApplication::processEvents();
    EXPECT_EQ(membership.findChild<QCheckBox*>(QString::fromStdString("member:" + resume)), box)
        << "the same rows keep their boxes (and the focus)";
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(box->isEnabled());
    EXPECT_NE(savedFile().find(resume), std::string::npos);
}

TEST_F(CollectionsViewsTest, MeetingMenuTogglesMembershipAndHidesWithoutAStore) {
    openStore();
    // Without a collections store there is nothing to offer, so the entry that would open this
    // menu is hidden.
    MeetingCollectionsMenu lonely(nullptr, entryOf(first));
    EXPECT_FALSE(lonely.menuAction()->isVisible());

    MeetingCollectionsMenu menu(collections.get(), entryOf(first));
    // Fills the menu without opening it. The test calls it again after a change, before it reads
    // the items.
    menu.rebuild();
    ASSERT_EQ(menu.actions().size(), 1) << "no divider without collections";
    EXPECT_TRUE(menu.actions()[0]->isEnabled());

    ASSERT_TRUE(apply(CollectionChange::create("Client A")));
    menu.rebuild();
    ASSERT_EQ(menu.actions().size(), 3);
    // Index 2 is the first collection, after "New Collection…" and the divider.
    menu.actions()[2]->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return !store->collectionMutationPending(); }));
    ASSERT_EQ(saved().size(), 1u);
    EXPECT_TRUE(saved()[0].meetingIDs.contains(entryOf(first).id()));
    menu.rebuild();
    EXPECT_TRUE(menu.actions()[2]->isChecked());

    catalog->hold = true;
    // The meeting is already in the collection, so the same item now takes it out; the empty set
    // at the end confirms this.
    menu.actions()[2]->trigger();
    EXPECT_FALSE(menu.isEnabled()) << "the whole menu waits while a change is applied";
    catalog->release();
    ASSERT_TRUE(processEventsUntil([&] { return !store->collectionMutationPending(); }));
    EXPECT_TRUE(menu.isEnabled());
    EXPECT_TRUE(saved()[0].meetingIDs.empty());
}

} // namespace
} // namespace mirvak
