#pragma once

// A fresh home with a library of finished, transcribed meetings and the
// application started on the test display as a returning user meets it
// (setup finished, the main window in the screen's corner), for the tests
// that walk the library's screens: the meetings are written first, the
// application launched on them, and the sidebar's rows clicked as a user
// does.
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/settings/LoginItemController.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/explore/ExploreUserState.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
struct ArchiveSection;
}

namespace mirvak::test {

class LibraryWindowFixture : public testing::Test {
protected:
    // One utterance of a transcript. Without a start, lines are said 30 s
    // apart from 30 s on; each lasts 4 s.
    struct Said {
        std::string text;
        std::optional<std::string> speaker = std::nullopt;
        std::optional<double> start = std::nullopt;
    };

    // A meeting in the library as written.
    struct Written {
        std::filesystem::path folder;
        std::string id;
    };

    // A start the tests' fixed dates count from (a Tuesday in March 2024).
    static constexpr double fixedStart = 1'709'633'707;

    LibraryWindowFixture();

    // A finished one-track meeting started at `startedAt` (whole seconds)
    // with one transcript of `said`; `adjust` fills in what else the
    // manifest holds (a calendar event) before the meeting is created.
    Written addTranscribedMeeting(const std::string& title, Date startedAt, const std::vector<Said>& said,
                                  const std::function<void(Meeting&)>& adjust = {});
    Written addTranscribedMeeting(const std::string& title, Date startedAt, const std::vector<std::string>& said);

    // Starts the application on the library and serves its event loop
    // until the window is on screen and lists `meetings` meetings; fails
    // the test otherwise (call inside ASSERT_NO_FATAL_FAILURE). `adjust`
    // changes the options first (the desktop's bus, say).
    void launch(std::size_t meetings, const std::function<void(MirvakApp::Options&)>& adjust = {});

    // Clicks the sidebar's row of `section` where the X server shows it.
    bool clickSidebar(const ArchiveSection& section);

    // The settings file as it is on disk, and its Explore state read back
    // by a reader of its own.
    std::string settingsText() const;
    ExploreUserState storedExploreState() const;

    // What another program reads from the clipboard as `target` (xclip's
    // default when empty), asked again until `ready` accepts it. The
    // clipboard is this process's, so the event loop runs beside xclip.
    static QByteArray readClipboard(const std::function<bool(const QByteArray&)>& ready,
                                    const QString& target = QString());

    TemporaryFolder folder;
    std::filesystem::path library = folder.path() / "Library";
    std::filesystem::path defaultsFile = folder.path() / "defaults.json";
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<LoginItemController> loginItem;
    std::unique_ptr<MirvakApp> app;
    RecorderStore* store = nullptr;
    MainWindow* window = nullptr;
};

} // namespace mirvak::test
