/*
 * Converts signals to their text and back; parsing compares against the output of `toString`, so
 * the names are written down once and unknown or differently cased text gives no signal.
 */
#include "MirvakCore/analytics/SentimentSignal.h"

namespace mirvak {

std::string_view toString(SentimentSignal signal) {
    switch (signal) {
    case SentimentSignal::concern: return "concern";
    case SentimentSignal::frustration: return "frustration";
    case SentimentSignal::excitement: return "excitement";
    case SentimentSignal::confusion: return "confusion";
    }
    // Reached only by a value outside the enumeration, such as one made by a cast.
    return "concern";
}

std::optional<SentimentSignal> parseSentimentSignal(std::string_view raw) {
    for (SentimentSignal signal : allSentimentSignals) {
        if (toString(signal) == raw) {
            return signal;
        }
    }
    return std::nullopt;
}

} // namespace mirvak
