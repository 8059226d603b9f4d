/*
 * Provides a temporary library with a recorder over it, and a folder lister whose listing of the
 * library root can be held back. Meetings are written under the library root first; makeStore then
 * opens a recorder on that root with fixed environment answers and, if asked, handles events until
 * the archive has loaded.
 */
#include "tests/Mirvak/archive/ArchiveFixture.h"

#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/search/ArchiveCollections.h"
#include "tests/support/app/ScriptedSetupPermissions.h"
#include "tests/support/qt/ProcessEvents.h"

#include <chrono>

namespace mirvak::test {

int GatedFolders::list(int folder, const std::filesystem::path& location, std::vector<std::string>& names) const {
    if (location == root_) {
        // Counted before the wait, so a test can see that a listing has begun while the gate still
        // holds it.
        ++rootListings_;
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return !closed_; });
    }
    return LibraryFolders::list(folder, location, names);
}

void GatedFolders::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

void GatedFolders::open() {
    {
        // The flag changes under the mutex, so a listing cannot miss the wake-up between checking
        // the flag and going to sleep.
        std::lock_guard lock(mutex_);
        closed_ = false;
    }
    opened_.notify_all();
}

ArchiveFixture::ArchiveFixture() : defaults(std::make_shared<UserDefaults>(folder.path() / "defaults.json")) {
    std::filesystem::create_directories(libraryRoot());
}

ArchiveFixture::~ArchiveFixture() = default;

std::filesystem::path ArchiveFixture::addMeeting(const std::string& title, double startOffset,
                                                 const std::function<void(Meeting&)>& edit) {
    Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
    meeting.startedAt = Date{1709633707 + startOffset};
    meeting.state = SessionState::finalized;
    // The edit runs last and can override any value set above, such as the state or the start
    // time.
    if (edit) {
        edit(meeting);
    }
    return Archive(libraryRoot()).create(meeting);
}

void ArchiveFixture::writeCollections(const std::vector<MeetingCollection>& collections) {
    ArchiveCollections file;
    file.collections = collections;
    file.save(libraryRoot());
}

RecorderEnvironment ArchiveFixture::environment() {
    RecorderEnvironment environment;
    environment.defaults = defaults;
    environment.uptime = [] { return 1234.5; };
    environment.applicationSupportRoot = folder.path() / "support";
    environment.captureAccessCheck = [] { return false; };
    environment.microphoneAuthorized = [] { return false; };
    environment.makePermissions = [] { return std::make_shared<test::ScriptedSetupPermissions>(); };
    // Captures the fixture, which must outlive any use of this function. The catalog member keeps
    // the latest service made.
    environment.makeCatalogService = [this](const Archive& archive) {
        catalog = std::make_shared<CountingCatalog>(archive);
        return catalog;
    };
    return environment;
}

std::unique_ptr<RecorderStore> ArchiveFixture::makeStore(std::shared_ptr<const LibraryFolders> folders) {
    auto store = std::make_unique<RecorderStore>(Archive(libraryRoot(), std::move(folders)), environment());
    if (waitForListing) {
        // A timeout is recorded as a failure, but the store is still returned.
        EXPECT_TRUE(processEventsUntil([&] { return store->archiveLoaded(); }));
    }
    return store;
}

bool ArchiveFixture::processEventsUntil(const std::function<bool()>& done) {
    return test::processEventsUntil(done, std::chrono::seconds(20));
}

} // namespace mirvak::test
