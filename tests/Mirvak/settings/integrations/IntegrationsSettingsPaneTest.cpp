// The Integrations pane over a real library folder and its settings file:
// loading, toggles, the file after each edit, saves held or failed by a
// scripted writer, a newer version's file, the client rows' Copy buttons
// with the clipboard, and pictures with and without collections.
#include "Mirvak/settings/IntegrationsSettingsModel.h"
#include "Mirvak/settings/IntegrationsSettingsView.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/surfaces/MCPSettings.h"
#include "tests/support/FakeServer.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace mirvak {
namespace {

class IntegrationsSettingsPaneTest : public ::testing::Test {
protected:
    void SetUp() override { QApplication::setPalette(Theme{}.windowPalette()); }

    std::unique_ptr<IntegrationsSettingsView> makeView(IntegrationsSettingsModel::Writer write = {}) {
        auto* model = new IntegrationsSettingsModel({root, applicationFolder, std::move(write)});
        model->setCollections(collections);
        auto view = std::make_unique<IntegrationsSettingsView>(model);
        view->resize(720, 780);
        return view;
    }
    // Shows the view and waits for the file to be read.
    static void showLoaded(IntegrationsSettingsView& view) {
        view.show();
        ASSERT_TRUE(test::processEventsUntil([&] { return view.model().loaded(); }));
    }
    // Serves queued results until `done`.
    static bool until(const std::function<bool()>& done) { return test::processEventsUntil(done); }

    std::filesystem::path file() const { return MCPSettings::fileURL(root); }
    nlohmann::json stored() const { return nlohmann::json::parse(test::readFile(file())); }
    void writeStored(const std::string& text) const {
        std::filesystem::create_directories(file().parent_path());
        test::writeFile(file(), text);
    }
    // Waits until the file says `enabled` and its exclusions are `excluded`.
    bool storedBecomes(bool enabled, const std::vector<std::string>& excluded) const {
        return until([&] {
            const std::string text = test::readFile(file());
            if (text.empty()) {
                return false;
            }
            const nlohmann::json json = nlohmann::json::parse(text);
            return json["enabled"] == enabled && json["excludedCollectionIDs"] == excluded;
        });
    }

    test::TemporaryFolder folder;
    std::filesystem::path root = folder.path() / "library";
    std::filesystem::path applicationFolder = folder.path() / "bin";
    std::vector<MeetingCollection> collections;
};

TEST_F(IntegrationsSettingsPaneTest, TogglesWaitForTheFileThenWriteEachEdit) {
    collections = {{"B", "Board", {}}, {"A", "all hands", {}}};
    writeStored(nlohmann::json{{"schemaVersion", 1},
                               {"enabled", false},
                               {"excludedCollectionIDs", {"gone"}},
                               {"libraryRoot", root.string()}}
                    .dump());
    auto view = makeView();
    // Before the file has been read: off, and nothing can be changed.
    EXPECT_FALSE(view->accessToggle()->isChecked());
    EXPECT_FALSE(view->accessToggle()->isEnabled());
    EXPECT_FALSE(view->collectionToggle("A")->isEnabled());
    showLoaded(*view);
    EXPECT_TRUE(view->accessToggle()->isEnabled());
    EXPECT_TRUE(view->collectionToggle("A")->isEnabled());
    EXPECT_FALSE(view->noCollectionsLabel()->isVisible());
    // Sorted by name, case-insensitively.
    ASSERT_EQ(view->collectionToggles().size(), 2u);
    EXPECT_EQ(view->collectionToggles()[0]->text(), "all hands");

    view->accessToggle()->click();
    ASSERT_TRUE(storedBecomes(true, {"gone"}));
    // A deleted collection's id stays when another is hidden.
    view->collectionToggle("B")->click();
    ASSERT_TRUE(storedBecomes(true, {"B", "gone"}));
    EXPECT_EQ(stored()["schemaVersion"], 1);
    EXPECT_FALSE(view->problemLabel()->isVisible());
}

TEST_F(IntegrationsSettingsPaneTest, EmptyCollectionsShowTheHint) {
    auto view = makeView();
    showLoaded(*view);
    EXPECT_TRUE(view->noCollectionsLabel()->isVisible());
    EXPECT_EQ(view->noCollectionsLabel()->text(),
              "No collections yet. Meetings in a collection you exclude here are invisible to AI tools.");
    EXPECT_TRUE(view->collectionToggles().empty());
}

TEST_F(IntegrationsSettingsPaneTest, DuplicateNamesAreBothListedAndADoubledIDGoesWithOneToggle) {
    collections = {{"X", "Team", {}}, {"Y", "Team", {}}};
    // A file edited by hand, with an id twice.
    writeStored(nlohmann::json{{"schemaVersion", 1},
                               {"enabled", true},
                               {"excludedCollectionIDs", {"X", "X"}},
                               {"libraryRoot", root.string()}}
                    .dump());
    auto view = makeView();
    showLoaded(*view);
    ASSERT_EQ(view->collectionToggles().size(), 2u);
    EXPECT_EQ(view->collectionToggles()[0]->objectName(), "hide X");
    EXPECT_EQ(view->collectionToggles()[1]->objectName(), "hide Y");
    EXPECT_TRUE(view->collectionToggle("X")->isChecked());
    EXPECT_FALSE(view->collectionToggle("Y")->isChecked());

    view->collectionToggle("X")->click();
    ASSERT_TRUE(storedBecomes(true, {}));
    EXPECT_TRUE(view->model().settings().excludedCollectionIDs.empty());
    view->collectionToggle("Y")->click();
    ASSERT_TRUE(storedBecomes(true, {"Y"}));
    EXPECT_FALSE(view->collectionToggle("X")->isChecked());
}

TEST_F(IntegrationsSettingsPaneTest, CopyPutsTheSnippetOnTheClipboardAndCopiedMoves) {
    auto view = makeView();
    showLoaded(*view);
    const std::string helper = (applicationFolder / "mirvak-mcp").string();
    view->copyButton("Claude Desktop")->click();
    EXPECT_EQ(view->copyButton("Claude Desktop")->text(), "Copied");
    const QString desktop = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(desktop.contains(QString::fromStdString("\"" + helper + "\"")));
    view->copyButton("Cursor")->click();
    EXPECT_EQ(view->copyButton("Cursor")->text(), "Copied");
    EXPECT_EQ(view->copyButton("Claude Desktop")->text(), "Copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), desktop);
    view->copyButton("Claude Code")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "claude mcp add --scope user mirvak -- " + helper);
    EXPECT_EQ(view->copyButton("Claude Code")->accessibleName(), "Copy Claude Code configuration");
    // Copying needs neither access nor the file.
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(IntegrationsSettingsPaneTest, TheHelperWarningFollowsTheFileBeside) {
    auto view = makeView();
    showLoaded(*view);
    EXPECT_TRUE(view->helperMissingLabel()->isVisible());
    EXPECT_EQ(view->helperLabel()->toolTip().toStdString(), (applicationFolder / "mirvak-mcp").string());
    std::filesystem::create_directories(applicationFolder);
    test::writeFile(applicationFolder / "mirvak-mcp", "#!/bin/sh\n");
    ::chmod((applicationFolder / "mirvak-mcp").c_str(), 0755);
    // Showing again reads the file again: the test ends once that reading
    // has been taken in, rather than with it still under way.
    int readings = 0;
    QObject::connect(&view->model(), &IntegrationsSettingsModel::changed, [&] { ++readings; });
    view->hide();
    view->show();
    EXPECT_FALSE(view->helperMissingLabel()->isVisible());
    ASSERT_TRUE(until([&] { return readings > 0; }));
    EXPECT_FALSE(view->helperMissingLabel()->isVisible());
}

TEST_F(IntegrationsSettingsPaneTest, AFailedSaveShowsUntilAGoodOne) {
    std::atomic<int> writes = 0;
    auto view = makeView([&](const MCPSettings& settings, const std::filesystem::path& archiveRoot) {
        if (++writes == 1) {
            throw std::runtime_error("The disk is full.");
        }
        settings.save(archiveRoot);
    });
    showLoaded(*view);
    view->accessToggle()->click();
    ASSERT_TRUE(until([&] { return view->model().problem().has_value(); }));
    EXPECT_EQ(view->problemLabel()->text(), "Couldn’t save MCP settings: The disk is full.");
    EXPECT_TRUE(view->problemLabel()->isVisible());
    // The edit stays on screen.
    EXPECT_TRUE(view->accessToggle()->isChecked());
    view->accessToggle()->click();
    ASSERT_TRUE(storedBecomes(false, {}));
    ASSERT_TRUE(until([&] { return !view->model().problem().has_value(); }));
    EXPECT_FALSE(view->problemLabel()->isVisible());
}

TEST_F(IntegrationsSettingsPaneTest, QuickEditsLeaveTheFileWithTheLastOne) {
    // The first write is held until every later edit has been made; a write
    // finishing late must never turn access back on.
    test::Gate firstHeld;
    test::Gate release;
    std::atomic<int> writes = 0;
    auto view = makeView([&](const MCPSettings& settings, const std::filesystem::path& archiveRoot) {
        if (++writes == 1) {
            firstHeld.open();
            release.wait();
        }
        settings.save(archiveRoot);
    });
    showLoaded(*view);
    for (int edit = 0; edit < 4; ++edit) {
        view->accessToggle()->click();
    }
    EXPECT_FALSE(view->accessToggle()->isChecked());
    ASSERT_TRUE(firstHeld.wait());
    release.open();
    ASSERT_TRUE(until([&] { return writes == 4; }));
    ASSERT_TRUE(storedBecomes(false, {}));
    QApplication::processEvents();
    EXPECT_FALSE(view->model().problem().has_value());
}

TEST_F(IntegrationsSettingsPaneTest, ANewerVersionsFileIsNeverOverwritten) {
    collections = {{"A", "All hands", {}}};
    const std::string newer = R"({"schemaVersion":2,"enabled":true,"access":{"hidden":["A"]}})";
    writeStored(newer);
    auto view = makeView();
    showLoaded(*view);
    EXPECT_EQ(view->problemLabel()->text(), "The MCP settings were saved by a newer version of Mirvak.");
    EXPECT_TRUE(view->problemLabel()->isVisible());
    EXPECT_FALSE(view->accessToggle()->isChecked());
    EXPECT_FALSE(view->accessToggle()->isEnabled());
    EXPECT_FALSE(view->collectionToggle("A")->isEnabled());
    // Even an edit that reaches the model writes nothing.
    view->model().setEnabled(true);
    view->model().setHidden("A", false);
    view.reset();
    // The model's queue has drained once a read queued behind it returns.
    auto later = makeView();
    showLoaded(*later);
    EXPECT_EQ(test::readFile(file()), newer);

    // Once the newer file is gone, the next showing takes edits again.
    std::filesystem::remove(file());
    later->hide();
    later->show();
    ASSERT_TRUE(until([&] { return later->accessToggle()->isEnabled(); }));
    EXPECT_FALSE(later->problemLabel()->isVisible());
}

TEST_F(IntegrationsSettingsPaneTest, AnEditJustBeforeClosingIsStillWritten) {
    test::Gate release;
    auto view = makeView([&](const MCPSettings& settings, const std::filesystem::path& archiveRoot) {
        release.wait();
        settings.save(archiveRoot);
    });
    showLoaded(*view);
    view->accessToggle()->click();
    view.reset();
    release.open();
    ASSERT_TRUE(storedBecomes(true, {}));
}

TEST_F(IntegrationsSettingsPaneTest, PicturesWithAndWithoutCollections) {
    for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        QApplication::setPalette(Theme{Theme::Selection::defaultTheme, scheme, false}.windowPalette());
        for (bool withCollections : {false, true}) {
            std::filesystem::remove(file());
            collections.clear();
            if (withCollections) {
                collections = {{"1", "Customer calls", {}}, {"2", "Board meetings", {}}, {"3", "1:1s", {}}};
            }
            auto view = makeView();
            // Tall enough for every section.
            view->resize(720, 1250);
            showLoaded(*view);
            if (withCollections) {
                view->collectionToggle("2")->click();
                view->copyButton("Cursor")->click();
            }
            const std::string name = std::string("integrations-settings-") +
                                     (withCollections ? "collections" : "empty") + "-" +
                                     (scheme == Theme::Scheme::dark ? "dark" : "light") + ".png";
            ASSERT_TRUE(view->grab().save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
        }
    }
}

} // namespace
} // namespace mirvak
