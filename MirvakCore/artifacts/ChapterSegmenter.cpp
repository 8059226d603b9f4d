/*
 * Splits passages into chapters where their vocabulary shifts, then names and excerpts each one.
 * `passages` turns transcripts into sorted utterances; `chapters` filters and sorts its input
 * again, builds the lexicon from that exact list and asks `boundaries` for the later starts.
 * Tokens refer to passages by index, so list and lexicon must stay in step. Each chapter's terms
 * are then scored against the other chapters, `chooseKeywords` picks from the ranking, and the
 * picks feed both `titleOf` and `excerptOf`. Cuts in text use the byte offsets from
 * `characterBoundaries`, so they do not split a user-perceived character.
 */
#include "MirvakCore/artifacts/ChapterSegmenter.h"

#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"
#include "MirvakCore/artifacts/Lexicon.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

namespace mirvak {

namespace {

using TermCounts = std::map<std::size_t, std::int64_t>;

constexpr std::int64_t excerptLength = 180;
// An excerpt is sought only in the first 60 passages of a chapter, which bounds the work on a long
// one.
constexpr std::size_t excerptPassages = 60;

// An empty function means that the caller wants no cancellation; calling it would throw
// `std::bad_function_call`.
void check(const std::function<void()>& checkCancellation) {
    if (checkCancellation) {
        checkCancellation();
    }
}

std::string folded(std::string_view text) {
    return text::folded(text::widthFolded(text));
}

// Splits at white space and line breaks. A piece is stored only when it holds something, so runs
// of separators and separators at either end give no empty pieces.
std::vector<std::string> whitespacePieces(std::string_view input) {
    std::vector<std::string> pieces;
    std::u32string current;
    for (char32_t c : text::codePoints(input)) {
        if (text::isWhitespace(c) || text::isLineBreak(c)) {
            if (!current.empty()) {
                pieces.push_back(text::utf8(current));
                current.clear();
            }
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) {
        pieces.push_back(text::utf8(current));
    }
    return pieces;
}

std::string collapsed(std::string_view input) {
    std::string result;
    for (const std::string& piece : whitespacePieces(input)) {
        if (!result.empty()) {
            result += ' ';
        }
        result += piece;
    }
    return result;
}

// True when every code point is punctuation or white space, so one letter or combining mark makes
// it false. Symbols such as "+" are outside Unicode's punctuation categories and do not count.
bool isPunctuationOrSpace(std::string_view character) {
    for (char32_t c : text::codePoints(character)) {
        const bool punctuation = (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0;
        if (!punctuation && !text::isWhitespace(c) && !text::isLineBreak(c)) {
            return false;
        }
    }
    return true;
}

// The sentences of `text`, by ICU's sentence rules.
std::vector<std::string> sentences(icu::BreakIterator& breaks, std::string_view input) {
    // The UText points into this copy instead of holding its own, so the string must live until
    // the loop is done. Boundaries over a UTF-8 UText are byte offsets, which is why they can be
    // passed to `substr` directly.
    const std::string text = text::sanitizedUtf8(input);
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("UText: ") + u_errorName(status));
    }
    breaks.setText(utext, status);
    std::vector<std::string> result;
    if (U_SUCCESS(status)) {
        int32_t begin = breaks.first();
        for (int32_t end = breaks.next(); end != icu::BreakIterator::DONE; begin = end, end = breaks.next()) {
            result.push_back(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
        }
    }
    // Closed before the status is examined, so a failed `setText` does not leak the UText.
    utext_close(utext);
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("BreakIterator: ") + u_errorName(status));
    }
    return result;
}

// The root locale keeps the sentence rules independent of the machine's language settings.
std::unique_ptr<icu::BreakIterator> sentenceIterator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> created(icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !created) {
        throw std::runtime_error(std::string("BreakIterator: ") + u_errorName(status));
    }
    return created;
}

// The first user-perceived character of `text` in its uppercase form.
std::string capitalisedFirst(const std::string& text) {
    const std::vector<std::size_t> bounds = characterBoundaries(text);
    if (bounds.size() < 2) {
        return text;
    }
    // Uppercasing can change the length, as "ß" becomes "SS", so the result is joined from two
    // parts instead of being edited in place. With the root locale "i" always becomes "I", also on
    // a Turkish system.
    icu::UnicodeString first = icu::UnicodeString::fromUTF8(std::string_view(text).substr(0, bounds[1]));
    first.toUpper(icu::Locale::getRoot());
    std::string result;
    first.toUTF8String(result);
    return result + text.substr(bounds[1]);
}

// There is one more boundary than there are characters, and `bounds[limit]` is the byte where the
// first dropped character begins. With boundaries 0, 1, 3, 4 and a limit of 2, the first three
// bytes stay.
std::string firstCharacters(const std::string& text, std::int64_t limit) {
    const std::vector<std::size_t> bounds = characterBoundaries(text);
    const std::size_t count = bounds.size() - 1;
    if (static_cast<std::int64_t>(count) <= limit) {
        return text;
    }
    return text.substr(0, bounds[static_cast<std::size_t>(limit)]);
}

// One term of one chapter: its index in `lexicon.terms`, how often the chapter uses it and its
// rank value there.
struct Scored {
    std::size_t term = 0;
    std::int64_t count = 0;
    double score = 0;
};

// Treats "plan" and "planning" as too alike to share a title. Keys under four characters never
// pair, so "car" and "cart" may both appear.
bool isPrefixPair(const std::string& a, const std::string& b) {
    if (text::characterCount(a) < 4 || text::characterCount(b) < 4) {
        return false;
    }
    return a.starts_with(b) || b.starts_with(a);
}

// Expects `ordered` by descending score and returns term indexes, best first. Repeated terms are
// taken first, up to three; a term whose key forms a prefix pair with a chosen one is passed over.
std::vector<std::size_t> chooseKeywords(const std::vector<Scored>& ordered, const Lexicon& lexicon,
                                        std::int64_t maximumTitleKeywords) {
    std::vector<std::size_t> chosen; // indexes into `ordered`
    const auto isChosen = [&](std::size_t index) {
        return std::find(chosen.begin(), chosen.end(), index) != chosen.end();
    };
    const auto tryAdd = [&](std::size_t index) {
        const std::string& key = lexicon.terms[ordered[index].term].key;
        for (std::size_t other : chosen) {
            if (isPrefixPair(lexicon.terms[ordered[other].term].key, key)) {
                return;
            }
        }
        chosen.push_back(index);
    };
    const std::size_t firstLimit =
        static_cast<std::size_t>(std::min<std::int64_t>(std::max<std::int64_t>(maximumTitleKeywords, 1), 3));
    for (std::size_t i = 0; i < ordered.size() && chosen.size() < firstLimit; ++i) {
        if (ordered[i].count >= 2) {
            tryAdd(i);
        }
    }
    // With fewer than two repeated terms, those used only once may fill the list up to two, so a
    // short chapter can still get a title from its words.
    if (chosen.size() < 2) {
        for (std::size_t i = 0; i < ordered.size() && chosen.size() <= 1; ++i) {
            if (!isChosen(i)) {
                tryAdd(i);
            }
        }
    }
    // A fourth keyword must nearly equal the third: if the third scores 5.0 the bar is 4.5, so a
    // repeated term at 4.6 qualifies and one at 4.4 does not.
    if (maximumTitleKeywords >= 4 && chosen.size() == 3) {
        const double bar = 0.9 * ordered[chosen[2]].score;
        for (std::size_t i = 0; i < ordered.size(); ++i) {
            if (ordered[i].count >= 2 && ordered[i].score >= bar && !isChosen(i)) {
                tryAdd(i);
                break;
            }
        }
    }
    std::vector<std::size_t> terms;
    for (std::size_t index : chosen) {
        terms.push_back(ordered[index].term);
    }
    return terms;
}

// Joins the names as "Budget", "Budget & hiring" or "Budget, hiring & office". Without terms the
// title is "Part" and the chapter's number, counted from 1.
std::string titleOf(const std::vector<std::size_t>& terms, const Lexicon& lexicon, std::size_t chapterNumber) {
    if (terms.empty()) {
        return "Part " + std::to_string(chapterNumber);
    }
    std::vector<std::string> displays;
    for (std::size_t term : terms) {
        displays.push_back(lexicon.terms[term].display);
    }
    // A proper term keeps its own spelling, even when it begins in lower case.
    if (!lexicon.terms[terms.front()].isProper) {
        displays.front() = capitalisedFirst(displays.front());
    }
    std::string title = displays.front();
    if (displays.size() >= 2) {
        for (std::size_t i = 1; i + 1 < displays.size(); ++i) {
            title += ", " + displays[i];
        }
        title += " & " + displays.back();
    }
    return firstCharacters(title, MeetingChapter::maximumTitleLength);
}

// Returns the first sentence of at least six words that contains a keyword. Failing that, it uses
// the first sentence of that length, then the text of the first passage, and an empty string for a
// chapter without passages.
std::string excerptOf(const std::vector<std::size_t>& terms, const Lexicon& lexicon,
                      const std::vector<const ChapterPassage*>& chapterPassages, icu::BreakIterator& sentenceBreaks) {
    std::vector<std::string> searchTexts;
    for (std::size_t term : terms) {
        for (std::string candidate : {lexicon.terms[term].key, folded(lexicon.terms[term].display)}) {
            if (!candidate.empty()) {
                searchTexts.push_back(std::move(candidate));
            }
        }
    }
    std::optional<std::string> fallback;
    const std::size_t limit = std::min(chapterPassages.size(), excerptPassages);
    for (std::size_t p = 0; p < limit; ++p) {
        for (const std::string& piece : sentences(sentenceBreaks, chapterPassages[p]->text)) {
            const std::string sentence = text::trimmed(piece);
            if (whitespacePieces(sentence).size() <= 5) {
                continue;
            }
            if (!fallback) {
                fallback = sentence;
            }
            // Folded the same way as the displayed names above, since `find` compares bytes. It
            // matches inside longer words too, so "plan" is found in "planning".
            const std::string foldedSentence = folded(sentence);
            for (const std::string& search : searchTexts) {
                if (foldedSentence.find(search) != std::string::npos) {
                    return ChapterSegmenter::shortened(sentence, excerptLength);
                }
            }
        }
    }
    if (fallback) {
        return ChapterSegmenter::shortened(*fallback, excerptLength);
    }
    if (!chapterPassages.empty()) {
        return ChapterSegmenter::shortened(chapterPassages.front()->text, excerptLength);
    }
    return {};
}

} // namespace

std::vector<ChapterPassage> ChapterSegmenter::passages(const std::vector<TranscriptDocument>& transcripts) {
    std::vector<ChapterPassage> result;
    for (const TranscriptDocument& transcript : transcripts) {
        for (const TranscriptUtterance& utterance : transcript.utterances) {
            if (!std::isfinite(utterance.start) || !std::isfinite(utterance.end)) {
                continue;
            }
            std::string trimmed = text::trimmed(utterance.text);
            if (trimmed.empty()) {
                continue;
            }
            // A start of -2 with an end of 3 becomes 0 to 3; left negative, the passage would be
            // dropped by `chapters`. An end before its start is raised to it, so 10 to 8 becomes
            // 10 to 10.
            result.push_back(ChapterPassage{std::max(utterance.start, 0.0), std::max(utterance.start, utterance.end),
                                            std::move(trimmed)});
        }
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const ChapterPassage& a, const ChapterPassage& b) { return a.start < b.start; });
    return result;
}

std::vector<double> ChapterSegmenter::boundaries(const Lexicon& lexicon, const std::vector<ChapterPassage>& passages,
                                                 double meetingLength,
                                                 const std::function<void()>& checkCancellation) const {
    const Configuration& c = configuration;
    // Two chapters of the least length must fit, which takes 180 seconds with the default
    // configuration.
    if (meetingLength < 2 * c.minimumChapterLength) {
        return {};
    }
    // The target counts chapters, including the one at 0: at 180 seconds each, 600 seconds give 3
    // + 1 = 4, so at most three boundaries. It is an upper limit; fewer are returned when too few
    // candidates qualify.
    const double perChapter = std::max(c.secondsPerAdditionalChapter, 1.0);
    const std::int64_t target =
        std::min(static_cast<std::int64_t>(std::floor(meetingLength / perChapter)) + 1, c.maximumChapters);
    const std::size_t w = static_cast<std::size_t>(std::max<std::int64_t>(c.tokensPerSequence, 1));
    const std::size_t n = lexicon.tokens.size();
    const std::size_t sequenceCount = (n + w - 1) / w;
    if (target < 2 || sequenceCount < 4) {
        return {};
    }
    // The number of sequences compared on each side of a gap grows with the meeting: 12 sequences
    // give 2, 30 give 5, and 60 give the default maximum of 6 instead of 10.
    const std::size_t block = static_cast<std::size_t>(
        std::max<std::int64_t>(std::min<std::int64_t>(static_cast<std::int64_t>(sequenceCount / 6),
                                                      c.maximumBlockSequences),
                               2));

    std::vector<TermCounts> sequences(sequenceCount);
    for (std::size_t k = 0; k < n; ++k) {
        ++sequences[k / w][lexicon.tokens[k].term];
    }

    std::vector<double> similarity;
    similarity.reserve(sequenceCount - 1);
    // Entry g - 1 of `similarity` is the cosine between the term counts before and after gap g: 0
    // with no shared term, 1 for equal proportions. Blocks shrink near the ends; with a block of
    // 5, gap 2 compares sequences 0 to 1 with 2 to 6.
    for (std::size_t g = 1; g < sequenceCount; ++g) {
        check(checkCancellation);
        TermCounts left;
        TermCounts right;
        for (std::size_t s = g >= block ? g - block : 0; s < g; ++s) {
            for (const auto& [term, count] : sequences[s]) {
                left[term] += count;
            }
        }
        for (std::size_t s = g; s < std::min(g + block, sequenceCount); ++s) {
            for (const auto& [term, count] : sequences[s]) {
                right[term] += count;
            }
        }
        std::int64_t dot = 0;
        std::int64_t leftSquares = 0;
        std::int64_t rightSquares = 0;
        for (const auto& [term, count] : left) {
            leftSquares += count * count;
            if (const auto other = right.find(term); other != right.end()) {
                dot += count * other->second;
            }
        }
        for (const auto& [term, count] : right) {
            rightSquares += count * count;
        }
        const double product = static_cast<double>(leftSquares) * static_cast<double>(rightSquares);
        similarity.push_back(product == 0 ? 0.0 : static_cast<double>(dot) / std::sqrt(product));
    }

    const std::size_t m = similarity.size();
    std::vector<double> smoothed(m);
    // Averages each value with its neighbours, two values at the ends and three elsewhere, so that
    // one odd sequence does not make a valley by itself.
    for (std::size_t i = 0; i < m; ++i) {
        double sum = similarity[i];
        double count = 1;
        if (i > 0) {
            sum += similarity[i - 1];
            ++count;
        }
        if (i + 1 < m) {
            sum += similarity[i + 1];
            ++count;
        }
        smoothed[i] = sum / count;
    }

    struct Candidate {
        std::size_t index;
        double depth;
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < m; ++i) {
        // Equal neighbours count as a minimum, so every point of a flat valley floor can become a
        // candidate; the distance rule further down keeps them from all turning into boundaries.
        const bool minimum = (i == 0 || smoothed[i] <= smoothed[i - 1]) && (i + 1 == m || smoothed[i] <= smoothed[i + 1]);
        if (!minimum) {
            continue;
        }
        std::size_t l = i;
        while (l > 0 && smoothed[l - 1] >= smoothed[l]) {
            --l;
        }
        std::size_t r = i;
        while (r + 1 < m && smoothed[r + 1] >= smoothed[r]) {
            ++r;
        }
        // Depth adds the climbs to the nearest peak on both sides: 0.6, 0.3, 0.5 gives 0.3 + 0.2 =
        // 0.5. At either end one climb is zero, and a wholly flat curve has depth 0 and no
        // candidates.
        const double depth = (smoothed[l] - smoothed[i]) + (smoothed[r] - smoothed[i]);
        if (depth > 0) {
            candidates.push_back(Candidate{i, depth});
        }
    }
    if (candidates.empty()) {
        return {};
    }
    double mean = 0;
    for (const Candidate& candidate : candidates) {
        mean += candidate.depth;
    }
    mean /= static_cast<double>(candidates.size());
    double variance = 0;
    for (const Candidate& candidate : candidates) {
        variance += (candidate.depth - mean) * (candidate.depth - mean);
    }
    variance /= static_cast<double>(candidates.size());
    // The cut adapts to the meeting but never falls below `minimumDepth`. Depths 0.5, 0.3 and 0.1
    // have mean 0.3 and deviation about 0.163, so the threshold is about 0.218 and the last is
    // dropped.
    const double threshold = std::max(mean - std::sqrt(variance) / 2, c.minimumDepth);
    std::erase_if(candidates, [&](const Candidate& candidate) { return candidate.depth < threshold; });
    // Deepest first, because an accepted boundary blocks later candidates close to it.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.depth != b.depth) {
            return a.depth > b.depth;
        }
        return a.index < b.index;
    });

    std::vector<double> accepted;
    for (const Candidate& candidate : candidates) {
        if (static_cast<std::int64_t>(accepted.size()) >= target - 1) {
            break;
        }
        // Index i stands for the gap after sequence i, so index 2 with 20 tokens per sequence
        // points to token 60.
        const std::size_t k = std::min((candidate.index + 1) * w, n - 1);
        std::size_t passage = lexicon.tokens[k].passage;
        const std::size_t first = lexicon.firstToken.at(passage);
        // Moves the boundary to the nearer passage start, counted in tokens. If the passage begins
        // at token 50 and the next at 64, token 60 goes to the next, 4 away against 10; a tie
        // stays with the current passage.
        if (k != first) {
            const auto next = std::upper_bound(lexicon.passagesWithTokens.begin(), lexicon.passagesWithTokens.end(),
                                               passage);
            if (next != lexicon.passagesWithTokens.end()) {
                const std::size_t nextFirst = lexicon.firstToken.at(*next);
                if (nextFirst - k < k - first) {
                    passage = *next;
                }
            }
        }
        const double t = passages[passage].start;
        // A refused candidate does not use up the target, so a shallower one further on may take
        // its place. Both the first and the last chapter must reach the least length as well.
        bool acceptable = t >= c.minimumChapterLength && meetingLength - t >= c.minimumChapterLength;
        for (double other : accepted) {
            acceptable = acceptable && std::abs(t - other) >= c.minimumChapterLength;
        }
        if (acceptable) {
            accepted.push_back(t);
        }
    }
    std::sort(accepted.begin(), accepted.end());
    return accepted;
}

std::vector<MeetingChapter> ChapterSegmenter::chapters(const std::vector<ChapterPassage>& input,
                                                       std::optional<double> duration,
                                                       const std::function<void()>& checkCancellation) const {
    // Filtered and sorted before the lexicon is built, since its tokens and the boundaries index
    // this list. Callers may pass passages that did not come from `passages`.
    std::vector<ChapterPassage> passages;
    for (const ChapterPassage& passage : input) {
        if (std::isfinite(passage.start) && std::isfinite(passage.end) && passage.start >= 0 && !passage.text.empty()) {
            passages.push_back(passage);
        }
    }
    std::stable_sort(passages.begin(), passages.end(),
                     [](const ChapterPassage& a, const ChapterPassage& b) { return a.start < b.start; });
    if (passages.empty()) {
        return {};
    }
    // A missing or non-finite duration counts as 0, and speech running past the given duration
    // extends the meeting.
    double meetingLength = duration && std::isfinite(*duration) ? *duration : 0.0;
    for (const ChapterPassage& passage : passages) {
        meetingLength = std::max(meetingLength, passage.end);
    }

    const Lexicon lexicon = Lexicon::build(passages, checkCancellation);
    std::vector<double> starts{0.0};
    for (double boundary : boundaries(lexicon, passages, meetingLength, checkCancellation)) {
        starts.push_back(boundary);
    }
    const std::size_t chapterCount = starts.size();

    std::vector<std::size_t> chapterOfPassage(passages.size());
    std::vector<std::vector<const ChapterPassage*>> passagesOfChapter(chapterCount);
    std::size_t current = 0;
    for (std::size_t p = 0; p < passages.size(); ++p) {
        // One forward pass suffices because passages and starts both ascend. A passage starting
        // exactly on a boundary opens the new chapter. If the first utterance itself lies on a
        // boundary, the chapter at 0 stays without passages.
        while (current + 1 < chapterCount && starts[current + 1] <= passages[p].start) {
            ++current;
        }
        chapterOfPassage[p] = current;
        passagesOfChapter[current].push_back(&passages[p]);
    }

    std::vector<TermCounts> counts(chapterCount);
    for (const Lexicon::Token& token : lexicon.tokens) {
        ++counts[chapterOfPassage[token.passage]][token.term];
    }
    // Counts the chapters that use each term, not its uses: each chapter's map holds a term once.
    std::vector<std::int64_t> chapterFrequency(lexicon.terms.size(), 0);
    for (const TermCounts& chapterCounts : counts) {
        for (const auto& entry : chapterCounts) {
            ++chapterFrequency[entry.first];
        }
    }

    const std::unique_ptr<icu::BreakIterator> sentenceBreaks = sentenceIterator();
    std::vector<MeetingChapter> result;
    const double totalChapters = static_cast<double>(chapterCount);
    for (std::size_t j = 0; j < chapterCount; ++j) {
        check(checkCancellation);
        std::vector<Scored> scored;
        for (const auto& [term, count] : counts[j]) {
            // With four chapters, a term found in one has rarity ln(5/2) + 1, about 1.92, and a
            // term found in all has 1. Three uses of the first thus score about 5.75 and outrank
            // five uses of the second, at 5; proper terms gain half again.
            const double rarity =
                std::log((totalChapters + 1) / (static_cast<double>(chapterFrequency[term]) + 1)) + 1;
            const double weight = lexicon.terms[term].isProper ? 1.5 : 1.0;
            scored.push_back(Scored{term, count, rarity * static_cast<double>(count) * weight});
        }
        // `std::sort` does not keep the order of equal elements, so ties are settled by count,
        // first appearance and key to make titles repeatable.
        std::sort(scored.begin(), scored.end(), [&](const Scored& a, const Scored& b) {
            if (a.score != b.score) {
                return a.score > b.score;
            }
            if (a.count != b.count) {
                return a.count > b.count;
            }
            const Lexicon::Term& x = lexicon.terms[a.term];
            const Lexicon::Term& y = lexicon.terms[b.term];
            if (x.firstToken != y.firstToken) {
                return x.firstToken < y.firstToken;
            }
            return x.key < y.key;
        });
        const std::vector<std::size_t> terms = chooseKeywords(scored, lexicon, configuration.maximumTitleKeywords);
        const double start = starts[j];
        // Each chapter ends where the next begins, and the last at the meeting length, so no time
        // is left between them.
        const double end = std::max(j + 1 < chapterCount ? starts[j + 1] : meetingLength, start);
        std::vector<std::string> keywords;
        for (std::size_t term : terms) {
            keywords.push_back(lexicon.terms[term].display);
        }
        result.push_back(MeetingChapter::make(start, end, std::move(keywords), titleOf(terms, lexicon, j + 1),
                                              std::nullopt,
                                              excerptOf(terms, lexicon, passagesOfChapter[j], *sentenceBreaks)));
    }
    return result;
}

std::string ChapterSegmenter::shortened(std::string_view input, std::int64_t limit) {
    const std::string text = collapsed(input);
    std::vector<std::size_t> bounds = characterBoundaries(text);
    const std::int64_t count = static_cast<std::int64_t>(bounds.size()) - 1;
    if (count <= limit) {
        return text;
    }
    // Looks back for the last space among the kept characters and uses it only past the halfway
    // point. "meeting notes today" with limit 10 has a space at 7, beyond 5, and becomes
    // "meeting…"; a space at 5 or earlier would lose too much, so the cut stays at 10.
    const std::size_t keep = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
    std::size_t cut = keep;
    for (std::size_t i = keep; i > 0; --i) {
        const std::size_t at = i - 1;
        if (text.compare(bounds[at], bounds[at + 1] - bounds[at], " ") == 0) {
            if (at > keep / 2) {
                cut = at;
            }
            break;
        }
    }
    // Trims by whole characters so that no comma or space stands before the "…". When only
    // punctuation was kept, both ends meet and the result is just "…". The mark is added after the
    // cut, so the text can be one character longer than the limit.
    std::size_t first = 0;
    std::size_t last = cut;
    while (first < last && isPunctuationOrSpace(std::string_view(text).substr(bounds[first], bounds[first + 1] - bounds[first]))) {
        ++first;
    }
    while (last > first && isPunctuationOrSpace(std::string_view(text).substr(bounds[last - 1], bounds[last] - bounds[last - 1]))) {
        --last;
    }
    return text.substr(bounds[first], bounds[last] - bounds[first]) + "\u2026";
}

} // namespace mirvak
