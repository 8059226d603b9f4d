/*
 * Keeps one fixed table of titles, symbols and colours, which `of` indexes by the signal's numeric
 * value and `color` resolves against a theme.
 */
#include "Mirvak/insights/SentimentSignalLook.h"

#include <array>

namespace mirvak {

namespace {

// In the signals' fixed order.
const std::array<SentimentSignalLook, 4>& looks() {
    // Row order must match the enum's values, since the lookup goes by position and does not
    // compare the row's own `signal`. Being static, the table lets callers keep the references
    // they get.
    static const std::array<SentimentSignalLook, 4> table{{
        {SentimentSignal::concern, "Concern", "concern", "exclamationmark.bubble", SentimentSignalLook::Pair{0x794100, 0xFFD080}},
        {SentimentSignal::frustration, "Frustration", "frustration", "flame", SentimentSignalLook::Pair{0xA40016, 0xFF9A9E}},
        {SentimentSignal::excitement, "Excitement", "excitement", "sparkles", SentimentSignalLook::Pair{0x21613B, 0x88DBA2}},
        {SentimentSignal::confusion, "Confusion", "confusion", "questionmark.bubble", std::nullopt},
    }};
    return table;
}

} // namespace

const SentimentSignalLook& SentimentSignalLook::of(SentimentSignal signal) {
    return looks()[static_cast<std::size_t>(signal)];
}

Theme::Rgb SentimentSignalLook::color(const Theme& theme) const {
    return pair ? theme.color(pair->light, pair->dark) : theme.paletteColor(1);
}

} // namespace mirvak
