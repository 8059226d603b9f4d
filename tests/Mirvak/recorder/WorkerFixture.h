#pragma once

#include "MirvakCore/archive/library/store/LibraryFolders.h"
#include "tests/Mirvak/recorder/RecorderFixture.h"
#include "tests/support/ScopedEnvironment.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace mirvak::test {

// A recorder whose capture worker is tests/helpers/fake-capture-worker,
// told what to do through MIRVAK_FAKE_WORKER (see that program), and a
// meeting folder in the library ready for a launch.
class WorkerFixture : public RecorderFixture {
protected:
    WorkerFixture();

    static std::filesystem::path fakeWorker();
    // The fake's behaviour for every worker started from now on.
    void behave(const std::string& words) { variables.set("MIRVAK_FAKE_WORKER", words); }
    // A store over the library with `executable` as its worker.
    std::unique_ptr<RecorderStore> makeWorkerStore(const std::filesystem::path& executable = fakeWorker());
    // The same over a library read through `folders`, without waiting for
    // the first listing.
    std::unique_ptr<RecorderStore> makeWorkerStoreReadThrough(std::shared_ptr<const LibraryFolders> folders);
    // A meeting being recorded, as a start leaves it before the launch.
    std::filesystem::path addRecordingMeeting();
    // Makes `folder` the active one and launches a worker for it.
    void launch(RecorderStore& store, const std::filesystem::path& folder);
    // Serves queued calls until `done` holds or `bound` has passed.
    static bool serveUntil(const std::function<bool()>& done,
                           std::chrono::seconds bound = std::chrono::seconds(30));
    // Until the worker's exit has been reconciled.
    static bool waitForExit(RecorderStore& store, std::chrono::seconds bound = std::chrono::seconds(30));

    // The recorder's lifecycle journal of `folder`, and its entries of one
    // kind.
    static std::vector<nlohmann::json> journal(const std::filesystem::path& folder);
    static std::vector<nlohmann::json> entries(const std::filesystem::path& folder, const std::string& kind);
    // The kinds of the meeting's own event journal.
    static std::vector<std::string> eventKinds(const std::filesystem::path& folder);

    ScopedEnvironment variables;
};

} // namespace mirvak::test
