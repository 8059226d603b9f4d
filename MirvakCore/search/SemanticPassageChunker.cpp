/*
 * Orders a transcript's utterances by time, splits their texts into words and gathers these into
 * passages of bounded length. `passages` prepares pieces no longer than the maximum, and
 * PassageBuilder joins them until the minimum is reached, the next piece would not fit or a long
 * gap follows. Words are views into the document's strings and the builder keeps references to
 * document and settings, so both must outlive it. `finish` has to be the last call, since it moves
 * the passages out.
 */
#include "MirvakCore/search/SemanticPassageChunker.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <string_view>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace mirvak {
namespace {

// One utterance, or one part of an utterance longer than the maximum.
struct Piece {
    double start = 0;
    double end = 0;
    std::vector<std::string_view> words;
};

// Splits at every character with the Unicode White_Space property, dropping
// empty words. An invalid byte is part of a word, never a separator.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t wordStart = 0;
    std::int32_t offset = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (offset < length) {
        const std::int32_t characterStart = offset;
        UChar32 c = 0;
        U8_NEXT(text.data(), offset, length, c);
        // U8_NEXT has moved `offset` past the character and gives a negative `c` for ill-formed
        // bytes, which are kept from the property lookup.
        if (c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) {
            if (static_cast<std::size_t>(characterStart) > wordStart) {
                result.push_back(text.substr(wordStart, static_cast<std::size_t>(characterStart) - wordStart));
            }
            wordStart = static_cast<std::size_t>(offset);
        }
    }
    if (text.size() > wordStart) {
        result.push_back(text.substr(wordStart));
    }
    return result;
}

// Holds the pieces not yet made into a passage. `total_` is the sum of their word counts and goes
// back to 0 whenever `pending_` is emptied.
class PassageBuilder {
public:
    PassageBuilder(const TranscriptDocument& document, const SemanticPassageChunker& settings)
        : document_(document), settings_(settings) {}

    void add(Piece piece) {
        const auto count = static_cast<std::int64_t>(piece.words.size());
        // Closes the open passage before a piece that would overfill it, even below the minimum.
        // With limits of 40 and 120, 30 pending words followed by a piece of 100 give two
        // passages, of 30 and 100 words. Overlapping utterances give a negative gap.
        if (!pending_.empty() && (total_ + count > settings_.maximumWords ||
                                  piece.start - pending_.back().end > settings_.maximumGap)) {
            emit();
        }
        total_ += count;
        pending_.push_back(std::move(piece));
        if (total_ >= settings_.minimumWords) {
            emit();
        }
    }

    std::vector<SemanticPassage> finish() {
        if (!pending_.empty()) {
            // A short tail joins the last passage when both limits allow it: with a maximum of
            // 120, 45 words and a tail of 10 become 55. Otherwise the tail stands alone, below the
            // minimum.
            if (!passages_.empty() && passages_.back().wordCount + total_ <= settings_.maximumWords &&
                pending_.front().start - passages_.back().end <= settings_.maximumGap) {
                SemanticPassage& last = passages_.back();
                last.text += " " + pendingText();
                last.wordCount += total_;
                last.end = std::max(last.end, largestPendingEnd());
                pending_.clear();
                total_ = 0;
            } else {
                emit();
            }
        }
        return std::move(passages_);
    }

private:
    std::string pendingText() const {
        std::string text;
        for (const Piece& piece : pending_) {
            for (std::string_view word : piece.words) {
                if (!text.empty()) {
                    text += ' ';
                }
                text += word;
            }
        }
        return text;
    }

    // The last piece need not end last: pieces come ordered by start, so an earlier, longer one
    // can reach beyond it.
    double largestPendingEnd() const {
        double end = pending_.front().end;
        for (const Piece& piece : pending_) {
            end = std::max(end, piece.end);
        }
        return end;
    }

    void emit() {
        SemanticPassage passage;
        passage.sourceID = document_.sourceID;
        passage.transcriptID = document_.id;
        passage.start = pending_.front().start;
        passage.end = std::max(passage.start, largestPendingEnd());
        passage.text = pendingText();
        passage.wordCount = total_;
        passages_.push_back(std::move(passage));
        pending_.clear();
        total_ = 0;
    }

    const TranscriptDocument& document_;
    const SemanticPassageChunker& settings_;
    std::vector<Piece> pending_;
    std::int64_t total_ = 0;
    std::vector<SemanticPassage> passages_;
};

} // namespace

// Both limits end up at least 1, and passages() relies on that when it divides by `maximumWords`.
SemanticPassageChunker::SemanticPassageChunker(std::int64_t minimumWords, std::int64_t maximumWords,
                                               double maximumGap)
    : minimumWords(std::max<std::int64_t>(minimumWords, 1)),
      maximumWords(std::max(maximumWords, std::max<std::int64_t>(minimumWords, 1))),
      maximumGap(maximumGap) {}

std::vector<SemanticPassage> SemanticPassageChunker::passages(const TranscriptDocument& document) const {
    // Indices are sorted instead of utterances, which leaves the document untouched; utterances
    // with equal times keep their given order.
    std::vector<std::size_t> order(document.utterances.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto& x = document.utterances[a];
        const auto& y = document.utterances[b];
        if (x.start != y.start) {
            return x.start < y.start;
        }
        return x.end < y.end;
    });

    PassageBuilder builder(document, *this);
    for (std::size_t index : order) {
        const TranscriptUtterance& utterance = document.utterances[index];
        // Gaps and interpolated times need finite numbers, so an utterance without them is left
        // out whole.
        if (!std::isfinite(utterance.start) || !std::isfinite(utterance.end)) {
            continue;
        }
        std::vector<std::string_view> all = words(utterance.text);
        if (all.empty()) {
            continue;
        }
        // An end before the start is raised to the start, so no piece gets a negative length.
        const double pieceEnd = std::max(utterance.start, utterance.end);
        const auto count = static_cast<std::int64_t>(all.size());
        if (count <= maximumWords) {
            builder.add(Piece{utterance.start, pieceEnd, std::move(all)});
            continue;
        }
        // Split evenly; times are interpolated over the utterance.
        const std::int64_t pieces = (count + maximumWords - 1) / maximumWords;
        // Both divisions round up. 250 words with a maximum of 100 give 3 pieces of at most 84
        // words: 0 to 84, 84 to 168 and 168 to 250. Over 50 seconds the first piece ends at 16.8.
        const std::int64_t size = (count + pieces - 1) / pieces;
        const double span = pieceEnd - utterance.start;
        for (std::int64_t k = 0; k < pieces; ++k) {
            const std::int64_t lo = k * size;
            const std::int64_t hi = std::min(lo + size, count);
            if (lo >= hi) {
                break;
            }
            Piece piece;
            piece.start = utterance.start + span * static_cast<double>(lo) / static_cast<double>(count);
            piece.end = utterance.start + span * static_cast<double>(hi) / static_cast<double>(count);
            piece.words.assign(all.begin() + lo, all.begin() + hi);
            builder.add(std::move(piece));
        }
    }
    return builder.finish();
}

std::vector<SemanticPassage> SemanticPassageChunker::passagesOfLatest(
    const std::vector<TranscriptDocument>& documents) const {
    std::vector<SemanticPassage> result;
    for (const TranscriptDocument& document : latestRevisions(documents)) {
        std::vector<SemanticPassage> some = passages(document);
        result.insert(result.end(), std::make_move_iterator(some.begin()), std::make_move_iterator(some.end()));
    }
    return result;
}

std::vector<TranscriptDocument> SemanticPassageChunker::latestRevisions(
    const std::vector<TranscriptDocument>& documents) {
    std::map<std::string, const TranscriptDocument*> latest;
    for (const TranscriptDocument& document : documents) {
        // A later document replaces an earlier one of the same source, so callers must pass the
        // revisions oldest first. The pointers refer into `documents` until the copies are made
        // below.
        latest[document.sourceID] = &document;
    }
    std::vector<TranscriptDocument> result;
    result.reserve(latest.size());
    for (const auto& entry : latest) {
        result.push_back(*entry.second);
    }
    return result;
}

} // namespace mirvak
