#pragma once

#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/artifacts/ChapterPassage.h"
#include "MirvakCore/artifacts/MeetingChapter.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace mirvak {

struct Lexicon;

// Divides a meeting into chapters by lexical cohesion: the words of its
// passages become terms (`Lexicon`), the vocabulary of neighbouring
// stretches of about twenty words is compared, and boundaries go where it
// changes most, at the start of an utterance. Each chapter gets keywords,
// a title made of them and an excerpt sentence.
//
// A value holding only its configuration; a computation runs on the
// caller's thread with its own analysers and keeps nothing afterwards.
// Deterministic for one input and the installed language data.
class ChapterSegmenter {
public:
    struct Configuration {
        std::int64_t tokensPerSequence = 20; // below 1 acts as 1
        std::int64_t maximumBlockSequences = 6;
        double minimumChapterLength = 90;         // seconds; also the least gap between boundaries
        double secondsPerAdditionalChapter = 180; // below 1 acts as 1
        std::int64_t maximumChapters = 12;
        double minimumDepth = 0.1;
        std::int64_t maximumTitleKeywords = 4;

        bool operator==(const Configuration&) const = default;
    };

    // Written into every chapters document; saved chapters of another
    // version are computed again.
    static constexpr std::int64_t algorithmVersion = 1;

    ChapterSegmenter() = default;
    explicit ChapterSegmenter(Configuration configuration) : configuration(configuration) {}

    Configuration configuration;

    // The utterances of the transcripts, in the given order, with times
    // that are finite and text that is not blank (trimmed), as passages
    // sorted by start (stable, so equal starts keep transcript order).
    static std::vector<ChapterPassage> passages(const std::vector<TranscriptDocument>& transcripts);

    // The chapters of the passages in ascending start order, the first at
    // 0 and the last ending at the larger of the last passage's end and
    // `duration`; none when no passage has a finite, non-negative time and
    // text. `checkCancellation` runs once per passage, once per gap between
    // sequences and once per chapter; what it throws ends the computation
    // and is passed on, with no partial result.
    std::vector<MeetingChapter> chapters(const std::vector<ChapterPassage>& passages,
                                         std::optional<double> duration,
                                         const std::function<void()>& checkCancellation) const;

    // The boundary times (chapter starts after 0) for a lexicon of the
    // passages and the meeting length T. Exposed for tests that build a
    // lexicon by hand.
    std::vector<double> boundaries(const Lexicon& lexicon, const std::vector<ChapterPassage>& passages,
                                   double meetingLength, const std::function<void()>& checkCancellation) const;

    // `text` with white space collapsed and, beyond `limit` characters,
    // cut (at the last space past half of the limit when there is one),
    // stripped of punctuation at both ends and followed by "…".
    static std::string shortened(std::string_view text, std::int64_t limit);
};

} // namespace mirvak
