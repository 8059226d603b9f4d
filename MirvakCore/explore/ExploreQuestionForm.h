#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace mirvak {

// Whether a question asks openly ("what", "how", "tell me" …) or for a
// yes, a no or a short fact. Kept apart from ExploreQuestion so that a
// meeting's prepared parts can hold it.
enum class ExploreQuestionForm : std::uint8_t {
    open,
    closed,
};

// "open", "closed".
std::string_view toString(ExploreQuestionForm form);
// Exactly the two raw values; none for any other text.
std::optional<ExploreQuestionForm> parseExploreQuestionForm(std::string_view raw);

} // namespace mirvak
