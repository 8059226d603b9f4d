#pragma once

#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/LibraryFolders.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mirvak::test {

// The catalog service of a real library that counts how often the trash
// and the collections were loaded.
class CountingCatalog : public CatalogService {
public:
    using CatalogService::CatalogService;
    std::future<ArchiveOrganizationSnapshot> loadTrashAndCollections() override {
        ++organizationLoads;
        return CatalogService::loadTrashAndCollections();
    }
    std::atomic<int> organizationLoads = 0;
};

// The kernel's folders, except that listing the library's root waits while
// the gate is closed, and is counted: a slow disk held at will.
class GatedFolders : public LibraryFolders {
public:
    explicit GatedFolders(std::filesystem::path root) : root_(std::move(root)) {}
    int list(int folder, const std::filesystem::path& location, std::vector<std::string>& names) const override;
    void close();
    void open();
    // Listings of the root begun so far.
    int rootListings() const { return rootListings_; }

private:
    std::filesystem::path root_;
    mutable std::mutex mutex_;
    mutable std::condition_variable opened_;
    bool closed_ = false;
    mutable std::atomic<int> rootListings_ = 0;
};

// A library in a temporary folder, a settings file, and a recorder over
// them whose probes answer "no access" without asking the desktop.
class ArchiveFixture : public testing::Test {
protected:
    ArchiveFixture();
    ~ArchiveFixture() override;

    std::filesystem::path libraryRoot() const { return folder.path() / "Library"; }
    // A finished meeting, `startOffset` seconds after a fixed start.
    std::filesystem::path addMeeting(const std::string& title, double startOffset = 0,
                                     const std::function<void(Meeting&)>& edit = {});
    // Writes the library's collections file: one collection per entry
    // (id, name, member meeting ids).
    void writeCollections(const std::vector<MeetingCollection>& collections);
    RecorderEnvironment environment();
    // A store over the library once its first listing has landed.
    std::unique_ptr<RecorderStore> makeStore(std::shared_ptr<const LibraryFolders> folders = {});

public:
    static bool processEventsUntil(const std::function<bool()>& done);

protected:
    TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<CountingCatalog> catalog;
    bool waitForListing = true;
};

} // namespace mirvak::test
