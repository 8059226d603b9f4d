/*
 * Spreads the time span of a passage over its words in proportion to a weight, to tell how far
 * each word is filled at a given time. The constructor splits the text and stores running totals
 * of the weights; fills() maps a time onto that scale.
 */
#include "MirvakCore/archive/transcripts/TranscriptWordPacing.h"

#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"

#include <cmath>

namespace mirvak {

namespace {

bool startsWithWhitespace(std::string_view character) {
    const auto scalars = text::codePoints(character);
    return !scalars.empty() && (text::isWhitespace(scalars.front()) || text::isLineBreak(scalars.front()));
}

bool isSentenceEnd(std::string_view character) {
    return character == "." || character == "!" || character == "?" || character == "…";
}

bool isClausePause(std::string_view character) {
    return character == "," || character == ";" || character == ":" || character == "—";
}

double clampedFraction(double value) {
    // The negated test also sends NaN to 0.
    if (!(value > 0)) {
        return 0;
    }
    return value > 1 ? 1 : value;
}

} // namespace

TranscriptWordPacing::TranscriptWordPacing(std::string_view text, double start, double end) : start(start), end(end) {
    const auto offsets = characterBoundaries(text);
    double total = 0;
    std::size_t wordStart = 0;
    std::size_t characters = 0;
    std::string_view lastCharacter;
    auto finishWord = [&](std::size_t wordEnd) {
        if (characters == 0) {
            return;
        }
        // "Hi, all." gives 3 + 1 + 2 = 6 for the first word and 4 + 1 + 4 = 9 for the second, so
        // the boundaries are 6 and 15.
        double weight = static_cast<double>(characters) + 1;
        if (isSentenceEnd(lastCharacter)) {
            weight += 4;
        } else if (isClausePause(lastCharacter)) {
            weight += 2;
        }
        total += weight;
        words.push_back({wordStart, wordEnd});
        boundaries.push_back(total);
        characters = 0;
    };
    for (std::size_t i = 0; i + 1 < offsets.size(); ++i) {
        const std::string_view character = text.substr(offsets[i], offsets[i + 1] - offsets[i]);
        if (startsWithWhitespace(character)) {
            finishWord(offsets[i]);
            continue;
        }
        if (characters == 0) {
            wordStart = offsets[i];
        }
        ++characters;
        lastCharacter = character;
    }
    // Closes a word that runs to the end of the text; after trailing white space it adds nothing.
    finishWord(text.size());
}

std::vector<double> TranscriptWordPacing::fills(double time) const {
    std::vector<double> result;
    if (words.empty() || !(boundaries.back() > 0)) {
        return result;
    }
    result.reserve(words.size());
    if (start < end && std::isfinite(time)) {
        const double position = boundaries.back() * clampedFraction((time - start) / (end - start));
        double previous = 0;
        for (double boundary : boundaries) {
            // With boundaries 6 and 15 over 0 to 10 seconds, time 6 gives position 9: the first
            // word is full, the second (9 - 6) / 9, a third. Each weight is at least 2, so the
            // divisor is never zero.
            result.push_back(clampedFraction((position - previous) / (boundary - previous)));
            previous = boundary;
        }
    } else {
        // Without a usable span or a finite time, all words flip together; NaN leaves them at 0.
        result.assign(words.size(), end <= time ? 1.0 : 0.0);
    }
    return result;
}

} // namespace mirvak
