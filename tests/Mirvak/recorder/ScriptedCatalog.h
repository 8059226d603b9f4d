#pragma once

#include "Mirvak/catalog/service/CatalogService.h"

#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirvak::test {

// The real catalog service, with a record of its searches and, per kind of
// request, the choice to hold the answer until the test gives it (a held
// request never reaches the real service) or to fail it. The recorder
// calls these on the GUI thread, where the tests read them.
class ScriptedCatalog : public CatalogService {
public:
    using CatalogService::CatalogService;

    template <class T>
    struct Held {
        bool holding = false;
        std::vector<std::promise<T>> waiting;
        std::future<T> hold() {
            waiting.emplace_back();
            return waiting.back().get_future();
        }
    };

    std::future<std::vector<TranscriptSearchHit>> search(std::string query, ArchiveFilter filter) override;
    std::future<ArchiveOrganizationSnapshot> loadTrashAndCollections() override;
    std::future<ArchiveCollections> applyCollectionEdit(CollectionChange change) override;
    std::future<std::filesystem::path> moveToTrash(ArchiveEntry entry) override;
    std::future<std::optional<std::string>> restoreFromTrash(ArchiveEntry entry) override;
    std::future<void> saveNote(MomentMarker draft, ArchiveEntry entry, bool appendingIfMissing) override;

    std::vector<std::string> queries;
    Held<std::vector<TranscriptSearchHit>> searches;
    Held<ArchiveOrganizationSnapshot> loads;
    Held<ArchiveCollections> edits;
    Held<std::optional<std::string>> restores;
    int restoreCalls = 0;
    // Every note save as it was asked for (the draft and its isNew flag).
    std::vector<std::pair<MomentMarker, bool>> noteSaves;
    Held<void> notes;
    // The description of the error a move to the Trash fails with.
    std::optional<std::string> trashFailure;
};

} // namespace mirvak::test
