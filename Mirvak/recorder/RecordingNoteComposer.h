#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace mirvak {

class CatalogService;

// The timestamped notes of one meeting as the recording screen and the
// review's notes panel edit them. The recorder keeps one per meeting for
// its whole life and asks it whether a draft is unsaved or being saved;
// the editor itself belongs to the recording views, which extend this
// base (which holds no draft and saves nothing).
class RecordingNoteComposer {
public:
    // What ties the composer to the recorder. Each holds the recorder
    // weakly and answers false (or does nothing) once it is gone.
    struct Callbacks {
        std::function<bool()> canBegin;      // may a new timed note start now
        std::function<bool()> canEdit;       // may a note be edited and saved
        std::function<double()> clock;       // host uptime seconds
        std::function<void(std::int64_t delta)> pendingChanged; // saves in flight
        std::function<void()> changed;       // a save attempt ended
    };

    RecordingNoteComposer(ArchiveEntry entry, std::shared_ptr<CatalogService> catalog, Callbacks callbacks)
        : entry_(std::move(entry)), catalog_(std::move(catalog)), callbacks_(std::move(callbacks)) {}
    virtual ~RecordingNoteComposer() = default;
    RecordingNoteComposer(const RecordingNoteComposer&) = delete;
    RecordingNoteComposer& operator=(const RecordingNoteComposer&) = delete;

    virtual bool hasUnsavedChanges() const { return false; }
    virtual bool isSaving() const { return false; }

    const ArchiveEntry& entry() const { return entry_; }
    const std::shared_ptr<CatalogService>& catalog() const { return catalog_; }
    const Callbacks& callbacks() const { return callbacks_; }

private:
    ArchiveEntry entry_;
    std::shared_ptr<CatalogService> catalog_;
    Callbacks callbacks_;
};

} // namespace mirvak
