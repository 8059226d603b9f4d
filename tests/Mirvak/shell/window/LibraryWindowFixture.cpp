/*
 * Builds a throwaway home on disk, then runs the real application over it. The constructor
 * prepares the library folder and the login item, the addTranscribedMeeting overloads write
 * meetings straight into the archive, and launch starts the application and fills in app, window
 * and store. Meetings therefore go in before launch, which waits for their exact number, and
 * clickSidebar works only after it. The readers at the end look at results from outside the
 * running application: the settings file on disk and the clipboard through xclip.
 */
#include "tests/Mirvak/shell/window/LibraryWindowFixture.h"

#include "Mirvak/recorder/ArchiveSection.h"
#include "Mirvak/archive/ArchiveSidebarView.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "tests/support/CompletedSetup.h"
#include "tests/support/FileContents.h"
#include "tests/support/app/ApplicationOnScreen.h"

#include <QApplication>
#include <QListView>
#include <QProcess>

#include <cmath>
#include <fstream>

namespace mirvak::test {

namespace fs = std::filesystem;

LibraryWindowFixture::LibraryWindowFixture() {
    fs::create_directories(library);
    // Login at startup points at a stand-in executable inside the home, so
    // that the user's own autostart folder is never touched.
    const fs::path executable = folder.path() / "bin" / "Mirvak";
    // An ofstream creates the file but not its parent folder, so bin has to exist first.
    fs::create_directories(executable.parent_path());
    std::ofstream(executable) << "#!/bin/sh\n";
    fs::permissions(executable, fs::perms::owner_all);
    loginItem = std::make_shared<LoginItemController>(
        LoginItemController::Options{folder.path() / "config" / "autostart", executable});
}

LibraryWindowFixture::Written LibraryWindowFixture::addTranscribedMeeting(const std::string& title, Date startedAt,
                                                                          const std::vector<Said>& said,
                                                                          const std::function<void(Meeting&)>& adjust) {
    Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
    // Fractions of a second are dropped, so 1000.7 becomes 1000.
    meeting.startedAt = Date{std::floor(startedAt.secondsSince1970)};
    meeting.state = SessionState::finalized;
    // Runs after the defaults above are set, so it can override the start and the state too.
    if (adjust) {
        adjust(meeting);
    }
    const fs::path created = Archive(library).create(meeting);
    // The id is taken from the manifest read back from disk, and the transcript below is tied to
    // that id.
    const Meeting saved = Archive::read(created);
    std::vector<TranscriptUtterance> utterances;
    for (std::size_t i = 0; i < said.size(); ++i) {
        // The index counts every line, including those with a start of their own: with a first
        // line at 5 s, a second line without a start still falls at 60 s, not 35 s.
        const double start = said[i].start.value_or(30.0 * double(i + 1));
        utterances.push_back(
            {"u" + std::to_string(i), start, start + 4, said[i].text, said[i].speaker, std::nullopt});
    }
    TranscriptDocument document("T-" + saved.id(), saved.id(), "microphone", "whisper-small", "en", utterances);
    document.createdAt = Date{std::floor(document.createdAt.secondsSince1970)};
    TranscriptArtifacts::save(document, created);
    return {created, saved.id()};
}

LibraryWindowFixture::Written LibraryWindowFixture::addTranscribedMeeting(const std::string& title, Date startedAt,
                                                                          const std::vector<std::string>& said) {
    std::vector<Said> lines;
    for (const std::string& text : said) {
        lines.push_back({text});
    }
    return addTranscribedMeeting(title, startedAt, lines);
}

void LibraryWindowFixture::launch(std::size_t meetings, const std::function<void(MirvakApp::Options&)>& adjust) {
    // Setup is marked finished in the file before the application starts on it; otherwise launch
    // would not meet the returning user's main window.
    seedCompletedSetup(defaultsFile);
    defaults = std::make_shared<UserDefaults>(defaultsFile);
    MirvakApp::Options options = libraryApplicationOptions(folder, library, defaults, loginItem);
    if (adjust) {
        adjust(options);
    }
    app = std::make_unique<MirvakApp>(std::move(options));
    window = launchOnScreen(*app);
    ASSERT_TRUE(window);
    store = app->startup().store();
    // The count must match exactly: a surplus meeting fails the wait just as a missing one does.
    ASSERT_TRUE(serveUntil([&] { return store->entries().size() == meetings; }))
        << store->entries().size() << " meetings listed";
}

bool LibraryWindowFixture::clickSidebar(const ArchiveSection& section) {
    auto* sidebar = window ? window->findChild<ArchiveSidebarView*>() : nullptr;
    if (!sidebar) {
        return false;
    }
    const int row = sidebar->rowOf(section);
    QListView* list = sidebar->list();
    const QModelIndex index = list->model()->index(row, 0);
    // A row outside the visible part has no usable rectangle, so it is scrolled in and pending
    // events are handled before visualRect is asked. That rectangle is in viewport coordinates,
    // hence the click on the viewport.
    list->scrollTo(index);
    QApplication::processEvents();
    return clickAt(list->viewport(), list->visualRect(index).center());
}

std::string LibraryWindowFixture::settingsText() const { return readFile(defaultsFile); }

ExploreUserState LibraryWindowFixture::storedExploreState() const {
    const UserDefaults reread(defaultsFile);
    const auto data = reread.data(ExploreUserStore::defaultsKey);
    // A key not stored yet gives a default state, while malformed JSON throws.
    return data ? ExploreUserState::fromJSON(nlohmann::json::parse(*data)) : ExploreUserState{};
}

// Each round starts a new xclip and overwrites the last output. If the wait runs out, the last
// output is returned even though ready refused it, so callers still check the content.
QByteArray LibraryWindowFixture::readClipboard(const std::function<bool(const QByteArray&)>& ready,
                                               const QString& target) {
    QByteArray read;
    serveUntil([&] {
        QProcess xclip;
        QStringList arguments{"-o", "-selection", "clipboard"};
        if (!target.isEmpty()) {
            arguments << "-t" << target;
        }
        xclip.start("xclip", arguments);
        // Waiting in 10 ms slices lets the event loop answer xclip's request in between; one long
        // blocking wait would leave both sides waiting for each other. The state is tested first
        // because waitForFinished returns false for a process that has already ended.
        if (!serveUntil([&] { return xclip.state() == QProcess::NotRunning || xclip.waitForFinished(10); })) {
            return false;
        }
        read = xclip.readAllStandardOutput();
        return xclip.exitCode() == 0 && ready(read);
    });
    return read;
}

} // namespace mirvak::test
