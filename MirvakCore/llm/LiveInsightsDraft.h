#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// What one live insights refresh produced, before it is merged into the
// board: drafted by a language model or by the cue rules. Texts are as the
// producer wrote them; the board cleans them when merging. No JSON form.
struct LiveInsightsDraft {
    struct Item {
        std::string text;
        std::optional<std::string> detail;
        std::optional<std::string> owner;
        // Clock times as the transcript window writes them ("12:03",
        // "1:02:03"), possibly in brackets; unreadable ones are dropped on
        // merging.
        std::vector<std::string> citations;

        bool operator==(const Item&) const = default;
    };

    std::vector<Item> questions;
    std::vector<Item> inconsistencies;
    std::vector<Item> followUps;

    bool operator==(const LiveInsightsDraft&) const = default;
};

} // namespace mirvak
