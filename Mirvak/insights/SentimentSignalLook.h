#pragma once

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/analytics/SentimentSignal.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mirvak {

// How a sentiment signal looks wherever it is shown (the review's tone
// section, the transcript's passage badge): its title, the title inside a
// sentence, its symbol and its colour pair. Confusion has no pair of its
// own: it takes the theme's palette colour 1, the tone section's tint.
struct SentimentSignalLook {
    SentimentSignal signal = SentimentSignal::concern;
    std::string title;          // "Concern"
    std::string lowerCaseTitle; // "concern"
    std::string systemImage;
    struct Pair {
        std::uint32_t light = 0;
        std::uint32_t dark = 0;
        bool operator==(const Pair&) const = default;
    };
    // None: the theme's palette colour 1.
    std::optional<Pair> pair;

    bool operator==(const SentimentSignalLook&) const = default;

    static const SentimentSignalLook& of(SentimentSignal signal);
    Theme::Rgb color(const Theme& theme) const;
};

} // namespace mirvak
