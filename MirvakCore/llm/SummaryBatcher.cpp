#include "MirvakCore/llm/SummaryBatcher.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/llm/SummaryPrompt.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace mirvak {

namespace {

// A unit of packing with the bytes its JSON adds to a prompt. Sizes are
// those of the real rendering of each item, so adding them up gives the
// rendered prompt's size exactly without rendering every candidate batch.
struct Unit {
    SummaryEvidence item;
    std::size_t jsonBytes = 0;
};

std::size_t onePromptBytes(std::size_t itemBytes) {
    return SummaryPrompt::textByteCount({itemBytes});
}

std::string pieceID(const SummaryEvidence& passage, std::size_t k, const std::unordered_set<std::string>& inputIDs) {
    std::string id = passage.id + "-part-" + std::to_string(k);
    while (inputIDs.contains(id)) {
        id += "-split";
    }
    return id;
}

void splitPassage(const SummaryEvidence& passage, std::size_t budget, const std::unordered_set<std::string>& inputIDs,
                  std::vector<Unit>& units) {
    // Scalars are copied once; pieces are cut from them by index.
    const std::u32string scalars = text::codePoints(passage.text);
    std::size_t start = 0;
    for (std::size_t k = 0; start < scalars.size(); ++k) {
        SummaryEvidence piece = passage;
        piece.id = pieceID(passage, k, inputIDs);
        const auto pieceBytes = [&](std::size_t length) {
            piece.text = text::utf8(std::u32string_view(scalars).substr(start, length));
            return SummaryPrompt::itemJSON(piece).size();
        };
        const std::size_t remaining = scalars.size() - start;
        // Every scalar takes at least one byte of the prompt, so no piece
        // longer than the budget can fit; the search need not look there.
        std::size_t low = 1;
        std::size_t high = std::min(remaining, budget);
        std::size_t best = 0;
        while (low <= high) {
            const std::size_t middle = low + (high - low) / 2;
            if (onePromptBytes(pieceBytes(middle)) <= budget) {
                best = middle;
                low = middle + 1;
            } else {
                high = middle - 1;
            }
        }
        if (best == 0) {
            throw CatalogError::invalid("Summary source metadata exceeds the inference budget");
        }
        std::size_t length = best;
        if (best < remaining) {
            for (std::size_t position = best; position-- > 0;) {
                if (text::isWhitespace(scalars[start + position])) {
                    if (position >= best / 2) {
                        length = position + 1;
                    }
                    break;
                }
            }
        }
        const std::size_t bytes = pieceBytes(length);
        units.push_back({std::move(piece), bytes});
        start += length;
    }
}

} // namespace

std::vector<std::vector<SummaryEvidence>> SummaryBatcher::partition(const std::vector<SummaryEvidence>& evidence,
                                                                    std::int64_t byteBudget) {
    std::unordered_set<std::string> inputIDs;
    bool valid = !evidence.empty() && byteBudget >= 1 && byteBudget <= cloudPromptByteBudget;
    for (const SummaryEvidence& item : evidence) {
        valid = valid && !item.text.empty() && inputIDs.insert(item.id).second;
    }
    if (!valid) {
        throw CatalogError::invalid("Invalid summary batch inputs or budget");
    }
    const auto budget = static_cast<std::size_t>(byteBudget);

    std::vector<Unit> units;
    units.reserve(evidence.size());
    for (const SummaryEvidence& item : evidence) {
        const std::size_t bytes = SummaryPrompt::itemJSON(item).size();
        if (onePromptBytes(bytes) <= budget) {
            units.push_back({item, bytes});
        } else {
            splitPassage(item, budget, inputIDs, units);
        }
    }

    std::vector<std::vector<SummaryEvidence>> batches;
    std::vector<SummaryEvidence> current;
    std::size_t currentBytes = 0; // the rendered prompt of `current`
    for (Unit& unit : units) {
        if (current.empty()) {
            currentBytes = onePromptBytes(unit.jsonBytes);
            current.push_back(std::move(unit.item));
            continue;
        }
        const std::size_t withUnit = currentBytes + 1 + unit.jsonBytes; // a comma and the item
        if (withUnit > budget) {
            batches.push_back(std::move(current));
            current.clear();
            currentBytes = onePromptBytes(unit.jsonBytes);
        } else {
            currentBytes = withUnit;
        }
        current.push_back(std::move(unit.item));
    }
    if (!current.empty()) {
        batches.push_back(std::move(current));
    }
    return batches;
}

} // namespace mirvak
