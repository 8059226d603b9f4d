// The archive workspace at its largest: 10,000 meeting records with up to
// 20 tags each and 100 saved searches, just under 4 MiB. Measures a load
// and an apply of each kind of edit (favourite toggle, tag edit, saved
// search), every apply including the cross-process lock, the fresh read,
// validation and the synchronised atomic write. The goal is under 100 ms
// per apply, so that an edit in the archive browser feels immediate.
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/search/ArchiveWorkspaceRepository.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mirvak;

struct Library {
    fs::path root;
    ArchiveWorkspace document;

    Library() {
        char pattern[] = "/tmp/mirvak-workspace-bench-XXXXXX";
        // The library is a subfolder of the temporary folder, so the destructor can remove root's
        // parent and with it all that was made.
        root = fs::path(::mkdtemp(pattern)) / "Library";
        fs::create_directories(root);
        // A fixed seed gives every run the same tags and so the same document size.
        std::mt19937 random(7);
        std::vector<std::string> pool;
        for (int i = 0; i < 400; ++i) {
            pool.push_back("topic " + std::to_string(i));
        }
        for (int i = 0; i < 10000; ++i) {
            char id[40];
            // Eight hex digits in front, twelve decimal ones at the end: record 1 is
            // 00000001-0000-4000-8000-000000000001, which BM_ApplyFavorite edits, and record 10 is
            // 0000000A-0000-4000-8000-000000000010. The 36 characters and the terminator fit into
            // 40.
            std::snprintf(id, sizeof id, "%08X-0000-4000-8000-%012d", i, i);
            std::vector<std::string> tags;
            const int count = static_cast<int>(random() % 21);
            for (int t = 0; t < count; ++t) {
                tags.push_back(pool[random() % pool.size()]);
            }
            MeetingWorkspaceMetadata& record = document.meetings[id];
            record.isFavorite = i % 3 == 0;
            record.reviewLater = i % 7 == 0;
            record.tags = ArchiveWorkspace::normalizedTags(tags);
        }
        for (int i = 0; i < 100; ++i) {
            ArchiveSavedSearch search;
            search.id = "search-" + std::to_string(i);
            search.name = "Saved search " + std::to_string(i);
            search.query = "budget review " + std::to_string(i);
            document.savedSearches.push_back(search);
        }
        const std::string bytes = json::compact(document.toJSON());
        // Stops the run if the fixture has outgrown the repository's limit, so that no timing is
        // taken on a document beyond it.
        if (static_cast<std::int64_t>(bytes.size()) > ArchiveWorkspaceRepository::maximumBytes) {
            std::abort();
        }
        writeFileAtomically(ArchiveWorkspaceRepository::storageURL(root), bytes);
    }

    ~Library() {
        std::error_code ignored;
        fs::remove_all(root.parent_path(), ignored);
    }
};

// Made on the first call, ahead of the timed loop, and shared by all four benchmarks, so edits
// stored by one are there for the next.
Library& library() {
    static Library shared;
    return shared;
}

void BM_Load(benchmark::State& state) {
    ArchiveWorkspaceRepository repository(library().root);
    for (auto _ : state) {
        benchmark::DoNotOptimize(repository.load().get());
    }
}
// The CPU time of the whole process is taken, since work behind the future may run on another
// thread.
BENCHMARK(BM_Load)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_ApplyFavorite(benchmark::State& state) {
    ArchiveWorkspaceRepository repository(library().root);
    ArchiveWorkspace seen = repository.load().get();
    // Each apply reverses the one before it, so from the second round on the edit always asks for
    // a different value.
    bool flag = true;
    for (auto _ : state) {
        // The returned workspace becomes the seen one of the next apply, so each edit starts from
        // the latest state.
        seen = repository.apply(ArchiveWorkspaceChange::favorite("00000001-0000-4000-8000-000000000001", flag), seen)
                   .get();
        flag = !flag;
    }
}
BENCHMARK(BM_ApplyFavorite)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_ApplyTags(benchmark::State& state) {
    ArchiveWorkspaceRepository repository(library().root);
    ArchiveWorkspace seen = repository.load().get();
    int round = 0;
    for (auto _ : state) {
        // The second tag switches between topic 2 and topic 3 (round 0 gives 0 % 2 + 2 = 2), so
        // two rounds in a row never ask for the same tags.
        const std::vector<std::string> tags = {"topic 1", "topic " + std::to_string(round++ % 2 + 2)};
        seen = repository.apply(ArchiveWorkspaceChange::tags("00000002-0000-4000-8000-000000000002", tags), seen)
                   .get();
    }
}
BENCHMARK(BM_ApplyTags)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_ApplySaveSearch(benchmark::State& state) {
    ArchiveWorkspaceRepository repository(library().root);
    ArchiveWorkspace seen = repository.load().get();
    int round = 0;
    for (auto _ : state) {
        // A copy that keeps its id and name and changes only the query, with a number that grows
        // each round.
        ArchiveSavedSearch search = seen.savedSearches.front();
        search.query = "edited " + std::to_string(round++);
        seen = repository.apply(ArchiveWorkspaceChange::saveSearch(search), seen).get();
    }
}
BENCHMARK(BM_ApplySaveSearch)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace
