#pragma once

#include "MirvakCore/platform/Date.h"
#include "MirvakCore/search/FuzzyText.h"

#include <optional>
#include <string>

namespace mirvak {

// One item the command palette can list: a meeting or a command. Title and
// keywords are prepared for matching once, when the candidate is made.
struct PaletteCandidate {
    std::string id;
    FuzzyText title;
    std::optional<FuzzyText> keywords; // absent for no or empty keywords
    std::optional<Date> date;          // a meeting's date; absent for commands

    PaletteCandidate(std::string id, const std::string& title, const std::optional<std::string>& keywords = std::nullopt,
                     std::optional<Date> date = std::nullopt);
};

} // namespace mirvak
