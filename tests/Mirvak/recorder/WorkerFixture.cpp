#include "tests/Mirvak/recorder/WorkerFixture.h"

#include "MirvakCore/platform/Json.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <fstream>

namespace mirvak::test {

namespace fs = std::filesystem;

WorkerFixture::WorkerFixture() { behave(""); }

fs::path WorkerFixture::fakeWorker() { return fs::path(MIRVAK_BINARY_DIR) / "tests" / "fake-capture-worker"; }

std::unique_ptr<RecorderStore> WorkerFixture::makeWorkerStore(const fs::path& executable) {
    RecorderEnvironment settings = environment();
    settings.workerExecutable = executable;
    auto store = std::make_unique<RecorderStore>(Archive(libraryRoot()), settings);
    // An expectation, not an assertion: on a timeout the test is marked failed but the caller
    // still gets a store.
    EXPECT_TRUE(processEventsUntil([&] { return store->archiveLoaded(); }));
    return store;
}

std::unique_ptr<RecorderStore> WorkerFixture::makeWorkerStoreReadThrough(std::shared_ptr<const LibraryFolders> folders) {
    RecorderEnvironment settings = environment();
    settings.workerExecutable = fakeWorker();
    return std::make_unique<RecorderStore>(Archive(libraryRoot(), std::move(folders)), settings);
}

fs::path WorkerFixture::addRecordingMeeting() {
    Meeting meeting("Weekly sync", uptime, {{"microphone", "Microphone", "microphone"}}, "microphone");
    RecordingOptions options;
    options.microphone = true;
    meeting.recordingOptions = options;
    fs::create_directories(libraryRoot());
    return Archive(libraryRoot()).create(meeting);
}

void WorkerFixture::launch(RecorderStore& store, const fs::path& folder) {
    // The launch is given the same folder that was just made active, so the store and the worker
    // agree on the meeting.
    store.setActiveDirectory(folder);
    store.launchWorker(folder, std::nullopt, RecordingQuality());
}

bool WorkerFixture::serveUntil(const std::function<bool()>& done, std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The condition is tested before the deadline, so one that becomes true during the last pass
    // still counts as success.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

bool WorkerFixture::waitForExit(RecorderStore& store, std::chrono::seconds bound) {
    return serveUntil([&] { return store.process() == nullptr; }, bound);
}

std::vector<nlohmann::json> WorkerFixture::journal(const fs::path& folder) {
    std::vector<nlohmann::json> lines;
    std::ifstream input(folder / "recorder-events.jsonl");
    std::string line;
    // A journal that does not exist gives an empty list, the same as one without lines.
    while (std::getline(input, line)) {
        lines.push_back(json::parse(line));
    }
    return lines;
}

std::vector<nlohmann::json> WorkerFixture::entries(const fs::path& folder, const std::string& kind) {
    std::vector<nlohmann::json> result;
    for (auto& entry : journal(folder)) {
        if (entry.at("kind") == kind) {
            result.push_back(entry);
        }
    }
    return result;
}

std::vector<std::string> WorkerFixture::eventKinds(const fs::path& folder) {
    std::vector<std::string> kinds;
    std::ifstream input(folder / "events.jsonl");
    std::string line;
    while (std::getline(input, line)) {
        kinds.push_back(json::parse(line).at("kind").get<std::string>());
    }
    return kinds;
}

} // namespace mirvak::test
