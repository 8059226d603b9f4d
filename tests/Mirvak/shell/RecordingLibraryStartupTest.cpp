/*
 * Drives the start-up object that runs a preparation in the background and then builds the store
 * from the root it returns. The first tests use a gated preparation, which counts its runs and
 * ends only when told to, to show that repeated calls share one run and that a failure waits for
 * the user. The later ones put the real preparation on a fixture library and follow a refusal and
 * a retry through problem() and store(). Results arrive through the Qt event loop, so each test
 * processes events until the outcome is there.
 */
#include "Mirvak/shell/RecordingLibraryError.h"
#include "Mirvak/shell/RecordingLibraryStartup.h"
#include "Mirvak/shell/RecordingLibraryStartupView.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "tests/Mirvak/shell/ShellFixture.h"
#include "tests/support/FileContents.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class RecordingLibraryStartupTest : public test::ShellFixture {
protected:
    // The factory captures the fixture and notes the root it was given, so a test can check that
    // the store was built from the preparation's result.
    RecordingLibraryStartup::StoreFactory factory() {
        return [this](const fs::path& root) {
            builtRoot = root;
            return makeStore(root);
        };
    }
    // Stays empty until a store has been built.
    fs::path builtRoot;
};

TEST_F(RecordingLibraryStartupTest, ThreeCallsAtOnceRunOnePreparation) {
    auto preparation = std::make_shared<test::GatedPreparation>(libraryRoot());
    RecordingLibraryStartup startup(preparation, factory());
    int finished = 0;
    QObject::connect(&startup, &RecordingLibraryStartup::finished, [&] { ++finished; });

    startup.prepare(); // the start-up screen
    startup.prepare(); // its button
    startup.prepare(); // the launch task
    EXPECT_EQ(preparation->runs, 1);
    EXPECT_TRUE(startup.isPreparing());
    // Nothing is published while the gate is closed: the store appears only after the preparation
    // has succeeded.
    EXPECT_EQ(startup.store(), nullptr);

    preparation->release();
    // Waits for exactly one signal, though prepare() was called three times.
    ASSERT_TRUE(processEventsUntil([&] { return finished == 1; }));
    // An ASSERT, since the store is dereferenced below.
    ASSERT_NE(startup.store(), nullptr);
    EXPECT_EQ(builtRoot, libraryRoot());
    EXPECT_FALSE(startup.isPreparing());
    EXPECT_EQ(startup.problem(), std::nullopt);
    // Held back until the first window is presented.
    EXPECT_FALSE(startup.store()->allowsSetupPresentation());

    startup.prepare(); // after success: nothing
    EXPECT_EQ(preparation->runs, 1);
}

// A window opened after the start-up failed shows the problem and waits
// for Try Again; it does not run the preparation (and log its refusal) once
// more by itself.
TEST_F(RecordingLibraryStartupTest, AWindowShownAfterAFailureDoesNotPrepareAgain) {
    auto preparation = std::make_shared<test::GatedPreparation>(libraryRoot());
    RecordingLibraryStartup startup(preparation, factory());
    startup.prepare();
    preparation->fail(std::make_exception_ptr(RecordingLibraryError(RecordingLibraryError::Kind::otherRecorderRunning)));
    // The failure has to have arrived before the view is created; otherwise the view would meet a
    // preparation still running, which is a different case.
    ASSERT_TRUE(processEventsUntil([&] { return startup.problem().has_value(); }));

    RecordingLibraryStartupView view(startup, Theme{});
    view.show();
    // Two passes, so that work posted while handling the first also gets its turn. A preparation
    // started by the view would then show in the count of runs.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(preparation->runs, 1);
    EXPECT_TRUE(startup.problem().has_value());
}

// The real preparation on a fixture: an older library under the support
// folder and a process list the test controls.
class StartupMigrationTest : public RecordingLibraryStartupTest {
protected:
    StartupMigrationTest() {
        std::filesystem::create_directories(legacy());
        legacyFolder = Archive(legacy()).create(Meeting("Weekly sync", 0, {}));
        RecordingLibraryPreparation::Options options;
        options.legacyRoot = legacy();
        options.destinationRoot = destination();
        // Reads the string at each call instead of copying it now, so a test can change who is
        // running between two attempts of the same preparation.
        options.listProcesses = [this] { return *processes; };
        options.ownProcessID = 100;
        preparation = std::make_shared<RecordingLibraryPreparation>(options);
    }
    fs::path legacy() const { return folder.path() / "support/Mirvak/Archive"; }
    fs::path destination() const { return folder.path() / "Videos/Mirvak"; }

    // Starts one attempt and returns when it has finished, whether it succeeded or was refused;
    // the caller looks at problem() and store() to tell which.
    void prepareAndWait(RecordingLibraryStartup& startup) {
        bool done = false;
        auto connection = QObject::connect(&startup, &RecordingLibraryStartup::finished, [&] { done = true; });
        startup.prepare();
        ASSERT_TRUE(processEventsUntil([&] { return done; }));
        // The handler refers to the local variable done, so it must not stay connected to a
        // startup that outlives this call and may finish again.
        QObject::disconnect(connection);
    }

    fs::path legacyFolder;
    // Empty at first, which means no other process is listed.
    std::shared_ptr<std::string> processes = std::make_shared<std::string>();
    std::shared_ptr<RecordingLibraryPreparation> preparation;
};

TEST_F(StartupMigrationTest, AnotherCopyShowsItsTextAndTryAgainMigratesOnceItHasQuit) {
    RecordingLibraryStartup startup(preparation, factory());
    *processes = "  100 /usr/bin/Mirvak\n  200 /usr/bin/Mirvak\n";
    prepareAndWait(startup);
    EXPECT_EQ(startup.store(), nullptr);
    EXPECT_EQ(startup.problem(), "Another copy of Mirvak is running. Finish any recording and quit that copy, then "
                                 "try again. Your recordings have not been moved.");
    EXPECT_FALSE(fs::exists(destination()));

    *processes = "  100 /usr/bin/Mirvak\n  300 /usr/bin/Mirvak --native-host chrome chrome-extension://x/\n";
    // The same startup object tries again. Pid 300 is a native host, which does not count as a
    // recorder, so the old problem is cleared and the store is built.
    prepareAndWait(startup);
    EXPECT_EQ(startup.problem(), std::nullopt);
    ASSERT_NE(startup.store(), nullptr);
    EXPECT_EQ(builtRoot, destination());
    // The ids are read from both places after the move, so this also shows that the old library is
    // still readable where it was.
    EXPECT_EQ(Archive::read(destination() / fs::relative(legacyFolder, legacy())).id(),
              Archive::read(legacyFolder).id());
}

TEST_F(StartupMigrationTest, AMigrationRefusalShowsTheMigrationsOwnText) {
    test::writeFile(destination() / "notes.txt", "mine");
    RecordingLibraryStartup startup(preparation, factory());
    prepareAndWait(startup);
    EXPECT_EQ(startup.store(), nullptr);
    EXPECT_EQ(startup.problem(), "The folder at " + destination().string() +
                                     " already exists and is not the prepared Mirvak library. No recordings were "
                                     "moved or overwritten.");
    // The refusal has to leave what it found in the folder as it was, not only report it.
    EXPECT_EQ(test::readFile(destination() / "notes.txt"), "mine");
}

} // namespace
} // namespace mirvak
