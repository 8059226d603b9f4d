#pragma once

#include "Mirvak/cloud/CloudFolderBookmark.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/cloud/CloudUploadQueue.h"
#include "Mirvak/cloud/SyncedFolderUploader.h"
#include "tests/Mirvak/cloud/GoogleDriveAccountFixture.h"
#include "tests/support/FileContents.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mirvak::test {

// A browser for the sign-in: it records every address it is asked to open
// and, when `redirects` is set, comes back to the loopback redirect with
// the state it was given and `code`, from a thread of its own (the
// receiver answers on the GUI thread).
class FakeBrowser {
public:
    ~FakeBrowser() { visits_.clear(); }

    bool open(const QUrl& url) {
        opened.push_back(url);
        if (!redirects) {
            return true;
        }
        const QUrlQuery query(url);
        const QUrl redirect(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
        const std::string target = redirect.path().toStdString() +
                                   "?state=" + query.queryItemValue("state", QUrl::FullyEncoded).toStdString() +
                                   "&code=" + code;
        const int port = redirect.port();
        visits_.emplace_back([port, target] {
            const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                const std::string head = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
                (void)::send(socket, head.data(), head.size(), MSG_NOSIGNAL);
                char buffer[512];
                while (::recv(socket, buffer, sizeof buffer, 0) > 0) {
                }
            }
            ::close(socket);
        });
        return true;
    }

    bool redirects = true;
    std::string code = "4/code";
    std::vector<QUrl> opened;

private:
    std::vector<std::jthread> visits_;
};

// A coordinator over the real queue, synced-folder uploader and package
// builder of a temporary library (the queue file where the application
// keeps it for such a library), the real Google account against the fake
// token endpoint, a scripted Drive uploader, the fake browser and file
// pickers that answer what the test set.
class CoordinatorFixture : public ::testing::Test, protected GoogleAccountFixture {
protected:
    CoordinatorFixture() { std::filesystem::create_directories(syncedFolder()); }
    ~CoordinatorFixture() override {
        if (coordinator && coordinator->phase() != CloudUploadCoordinator::Phase::stopped) {
            coordinator->shutdown().wait();
        }
        coordinator.reset();
    }

    std::filesystem::path syncedFolder() const { return library.folder.path() / "Synced"; }
    std::filesystem::path stateFile() const {
        return CloudUploadCoordinator::cloudFolder(library.root()) / "queue.json";
    }
    CloudUploadState onDisk() const { return CloudUploadState::decode(readFile(stateFile())); }
    // A queue file as an earlier run left it.
    void writeState(const CloudUploadState& state) const { writeFile(stateFile(), state.encode()); }
    // A state whose synced folder is chosen, approved or not.
    CloudUploadState withFolder(bool consent) const {
        CloudUploadState state;
        state.folderBookmark = CloudFolderBookmark::make(syncedFolder());
        state.folderName = "Synced";
        state.folderConsent = consent;
        return state;
    }

    ArchiveEntry addEntry(SessionState state = SessionState::finalized, const std::string& title = "Planning") {
        auto [folder, meeting] = library.addMeeting(state);
        return ArchiveEntry(folder, meeting.withTitle(title));
    }

    CloudUploadCoordinator& make() {
        auto queue = std::make_shared<CloudUploadQueue>(
            stateFile(), builder,
            CloudUploadQueue::Providers{{CloudStorageDestination::iCloudDrive, folderUploader},
                                        {CloudStorageDestination::googleDrive, driveUploader}});
        CloudUploadCoordinator::Parts parts;
        parts.queue = std::move(queue);
        parts.account = account;
        parts.folderUploader = folderUploader;
        parts.receiver.opener = [this](const QUrl& url) { return browser.open(url); };
        parts.pickers.chooseFolder = [this](CloudFilePickers::Chosen chosen) { chosen(pickedFolder); };
        parts.pickers.chooseClientFile = [this](CloudFilePickers::Chosen chosen) { chosen(pickedFile); };
        coordinator = std::make_unique<CloudUploadCoordinator>(std::move(parts));
        QObject::connect(coordinator.get(), &CloudUploadCoordinator::changed, [this] { ++changes; });
        return *coordinator;
    }
    // Made and started, with its first snapshot mirrored.
    CloudUploadCoordinator& started() {
        CloudUploadCoordinator& made = make();
        const CloudUploadCoordinator::Task task = made.start();
        EXPECT_TRUE(task);
        EXPECT_TRUE(settled(task));
        EXPECT_EQ(made.phase(), CloudUploadCoordinator::Phase::running);
        return made;
    }
    // Serves the event loop until `task` (if any) has finished.
    static bool settled(const CloudUploadCoordinator::Task& task) {
        return !task || processEventsUntil([&] { return task->isFinished(); });
    }
    // Serves the event loop until the mirrored state satisfies `holds`.
    bool mirrored(const std::function<bool(const CloudUploadState&)>& holds) {
        return processEventsUntil([&] { return holds(coordinator->state()); });
    }
    bool hasJobs(std::size_t count) {
        return mirrored([count](const CloudUploadState& state) { return state.jobs.size() == count; });
    }

    CloudLibrary library;
    std::shared_ptr<SyncedFolderUploader> folderUploader = std::make_shared<SyncedFolderUploader>(library.root());
    std::shared_ptr<ScriptedUploader> driveUploader = std::make_shared<ScriptedUploader>();
    std::shared_ptr<CloudPackageBuilder> builder = std::make_shared<CloudPackageBuilder>(library.root(), library.cache());
    FakeBrowser browser;
    std::optional<std::filesystem::path> pickedFolder;
    std::optional<std::filesystem::path> pickedFile;
    std::unique_ptr<CloudUploadCoordinator> coordinator;
    int changes = 0;
};

} // namespace mirvak::test
