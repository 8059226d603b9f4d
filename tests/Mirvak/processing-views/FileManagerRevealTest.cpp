// The default reveal of found log files against a fake file manager on a
// private bus; once its `Sync` has answered, the reveal has seen the file
// manager's reply to every call before.
#include "Mirvak/processing-views/FileManagerReveal.h"
#include "tests/support/app/FakeFileManager.h"
#include "tests/support/qt/PrivateBus.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::PrivateBus;
using test::processEventsUntil;
using testing::ElementsAre;
using testing::IsEmpty;

class FileManagerRevealTest : public testing::Test {
public:
    void serve(bool refuses = false) {
        fileManager = std::make_unique<test::FakeFileManager>(bus, refuses);
        ASSERT_TRUE(fileManager->registered());
    }
    FileManagerReveal reveal() {
        return FileManagerReveal(application, [this](const fs::path& folder) { opened.push_back(folder); });
    }
    // Returns once the file manager has answered every call the
    // application's connection sent before.
    void sync() {
        QDBusMessage call = QDBusMessage::createMethodCall(FileManagerReveal::service, FileManagerReveal::objectPath,
                                                           FileManagerReveal::service, "Sync");
        QDBusPendingCallWatcher watcher(application.asyncCall(call));
        bool answered = false;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&] { answered = true; });
        ASSERT_TRUE(processEventsUntil([&] { return answered; }));
        ASSERT_FALSE(watcher.isError()) << watcher.error().message().toStdString();
    }

    PrivateBus bus;
    QDBusConnection application = bus.connect("application");
    std::unique_ptr<test::FakeFileManager> fileManager;
    std::vector<fs::path> opened;
};

TEST_F(FileManagerRevealTest, HandsTheFileManagerExactlyTheGivenFilesInTheirOrder) {
    serve();
    // Not sorted, in two folders, with characters a URI must encode.
    const std::vector<fs::path> files{"/library/Weekly sync/processing/worker-logs/b-2.log",
                                      "/library/Weekly sync/processing/worker-logs/a-1.log",
                                      "/library/Café #3/processing/worker-logs/c-3.log"};
    reveal()(files);
    ASSERT_TRUE(processEventsUntil([&] { return !fileManager->calls().empty(); }));
    sync();

    const auto calls = fileManager->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_THAT(calls[0].uris, ElementsAre("file:///library/Weekly%20sync/processing/worker-logs/b-2.log",
                                           "file:///library/Weekly%20sync/processing/worker-logs/a-1.log",
                                           "file:///library/Caf%C3%A9%20%233/processing/worker-logs/c-3.log"));
    EXPECT_EQ(calls[0].startupID, "");
    EXPECT_THAT(opened, IsEmpty());
}

TEST_F(FileManagerRevealTest, WithoutAnAnsweringFileManagerTheFirstFilesFolderIsOpened) {
    struct Case {
        const char* name;
        std::function<void(FileManagerRevealTest&)> setUp;
        bool connected;
    };
    const std::vector<Case> cases{
        {"no file manager on the bus", [](FileManagerRevealTest&) {}, true},
        {"the file manager refuses", [](FileManagerRevealTest& test) { test.serve(true); }, true},
        {"no session bus", [](FileManagerRevealTest&) {}, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        opened.clear();
        row.setUp(*this);
        const std::vector<fs::path> files{"/library/Weekly sync/logs/b.log", "/elsewhere/a.log"};
        FileManagerReveal reveal(row.connected ? application : QDBusConnection(QString()),
                                 [this](const fs::path& folder) { opened.push_back(folder); });
        reveal(files);
        ASSERT_TRUE(processEventsUntil([&] { return !opened.empty(); }));
        EXPECT_THAT(opened, ElementsAre(fs::path("/library/Weekly sync/logs")));
    }
}

TEST_F(FileManagerRevealTest, AFolderIsShownItselfOrOpenedWhenNoFileManagerAnswers) {
    serve();
    reveal().showFolder("/home/ann/Videos/Mirvak Library");
    sync();
    const auto calls = fileManager->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "ShowFolders");
    EXPECT_THAT(calls[0].uris, ElementsAre("file:///home/ann/Videos/Mirvak%20Library"));
    EXPECT_THAT(opened, IsEmpty());

    fileManager.reset();
    serve(true);
    reveal().showFolder("/home/ann/Videos/Mirvak Library");
    ASSERT_TRUE(processEventsUntil([&] { return !opened.empty(); }));
    EXPECT_THAT(opened, ElementsAre(fs::path("/home/ann/Videos/Mirvak Library"))) << "the folder itself opens";
}

TEST_F(FileManagerRevealTest, NoFilesRevealNothing) {
    serve();
    reveal()({});
    sync();
    EXPECT_THAT(fileManager->calls(), IsEmpty());
    EXPECT_THAT(opened, IsEmpty());
}

} // namespace
} // namespace mirvak
