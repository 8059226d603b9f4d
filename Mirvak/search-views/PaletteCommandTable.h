#pragma once

#include "Mirvak/search-views/PaletteCommand.h"
#include "Mirvak/search-views/PaletteReviewContext.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

class RecorderStore;

// Which commands the palette offers, in which order, for one state of the
// recorder and the review screen where it was opened. The rules read a
// plain snapshot of the recorder (`State`), so they are decided without a
// running recorder.
struct PaletteCommandTable {
    // What the table and its refresh signature read of the recorder.
    struct State {
        bool isRecording = false;
        bool isPaused = false;
        bool hasProcess = false;
        std::string phase;
        bool isQuitting = false;
        bool canMarkMoment = false;
        bool windowChosen = false;
        std::optional<std::string> selection;
        bool selectionListed = false; // the selection names a listed meeting
        bool archivePresented = true;
        // The review sequence's neighbours of the selection, when they are
        // other meetings: their display titles.
        std::optional<std::string> nextTitle;
        std::optional<std::string> previousTitle;
        std::string archiveSectionTitle;
        struct Collection {
            std::string id;
            std::string name;
            bool operator==(const Collection&) const = default;
        };
        std::vector<Collection> collections;
        bool canCheckForUpdates = false;
        std::string momentShortcut; // its key text
        std::int64_t organizationRevision = 0;
        std::string reviewSequenceID; // empty without a sequence

        static State of(const RecorderStore& store);
        bool operator==(const State&) const = default;
    };

    // The commands in table order.
    static std::vector<PaletteCommand> build(const State& state, const PaletteReviewContext& review);
    // The eleven texts the table depends on; the palette refreshes its
    // commands whenever they change.
    static std::vector<std::string> signature(const State& state);
};

} // namespace mirvak
