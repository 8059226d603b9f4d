#pragma once

#include "Mirvak/meeting/ActionItemApply.h"
#include "Mirvak/meeting/ActionItemRowContext.h"
#include "MirvakCore/artifacts/ActionItem.h"
#include "MirvakCore/artifacts/ActionItemsDocument.h"
#include "MirvakCore/platform/Error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {

// An item as the extractor would find it, at `offset` seconds.
inline ActionItem extractedItem(std::string id, std::string text, std::string owner = "You",
                                std::optional<double> offset = 65) {
    ActionItem item;
    item.id = std::move(id);
    item.origin = ActionItem::Origin::extracted;
    item.text = std::move(text);
    item.owner = std::move(owner);
    item.offset = offset;
    item.sourceID = "mic/main";
    item.matchKey = "key-" + item.id;
    item.createdAt = Date{1'700'000'000};
    return item;
}

// The list's side of a row: every change it is handed, answered at once
// by the core on an in-memory document (a refusal answers false and keeps
// the core's message), or held until the test answers it.
class RecordingApply {
public:
    explicit RecordingApply(std::vector<ActionItem> items = {})
        : document("M1", ActionItemsDocument::currentExtractorVersion, Date{1'700'000'000}, {"T1"},
                   std::move(items)) {}

    ActionItemsDocument document;
    std::vector<ActionItemChange> changes;
    std::vector<std::string> refusals;
    bool hold = false;
    std::vector<std::function<void(bool)>> held;

    ActionItemApply function() {
        return [this](const ActionItemChange& change, std::function<void(bool)> done) {
            changes.push_back(change);
            if (hold) {
                held.push_back(std::move(done));
                return;
            }
            done(run(change));
        };
    }
    bool run(const ActionItemChange& change) {
        try {
            document.apply(change, Date{1'700'000'500});
            return true;
        } catch (const Error& error) {
            refusals.push_back(error.description());
            return false;
        }
    }
    // Answers the oldest held change.
    void answer(bool saved) {
        auto done = std::move(held.front());
        held.erase(held.begin());
        done(saved);
    }
};

} // namespace mirvak::test
