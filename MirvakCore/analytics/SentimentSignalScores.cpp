/*
 * Gives access to the four numbers by signal, so that picking the strongest and converting to and
 * from JSON can loop over the fixed signal list instead of naming fields. A new signal needs a
 * field, a case in both index operators and a place in that list.
 */
#include "MirvakCore/analytics/SentimentSignalScores.h"

#include "MirvakCore/platform/Json.h"

namespace mirvak {

double& SentimentSignalScores::operator[](SentimentSignal signal) {
    switch (signal) {
    case SentimentSignal::concern: return concern;
    case SentimentSignal::frustration: return frustration;
    case SentimentSignal::excitement: return excitement;
    case SentimentSignal::confusion: return confusion;
    }
    return concern;
}

double SentimentSignalScores::operator[](SentimentSignal signal) const {
    switch (signal) {
    case SentimentSignal::concern: return concern;
    case SentimentSignal::frustration: return frustration;
    case SentimentSignal::excitement: return excitement;
    case SentimentSignal::confusion: return confusion;
    }
    return concern;
}

std::optional<std::pair<SentimentSignal, double>> SentimentSignalScores::dominant() const {
    // Starts from concern and replaces it only on a strictly higher score, so with frustration and
    // confusion both at 0.7 frustration wins.
    std::pair<SentimentSignal, double> best{SentimentSignal::concern, concern};
    for (SentimentSignal signal : allSentimentSignals) {
        if ((*this)[signal] > best.second) {
            best = {signal, (*this)[signal]};
        }
    }
    // A best score that is NaN fails this comparison too and gives none.
    if (!(best.second > 0)) {
        return std::nullopt;
    }
    return best;
}

SentimentSignalScores SentimentSignalScores::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    SentimentSignalScores scores;
    for (SentimentSignal signal : allSentimentSignals) {
        // The JSON keys come from `toString`, so changing a signal's text there makes documents
        // stored earlier unreadable here.
        scores[signal] = json::required<double>(value, toString(signal));
    }
    return scores;
}

nlohmann::json SentimentSignalScores::toJSON() const {
    nlohmann::json value = nlohmann::json::object();
    for (SentimentSignal signal : allSentimentSignals) {
        value[std::string(toString(signal))] = (*this)[signal];
    }
    return value;
}

} // namespace mirvak
