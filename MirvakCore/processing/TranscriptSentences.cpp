#include "MirvakCore/processing/TranscriptSentences.h"

#include "MirvakCore/platform/Text.h"

#include <cmath>
#include <string_view>

namespace mirvak {

namespace {

bool isClosing(char32_t c) {
    return c == U'"' || c == U'\'' || c == U'\u201D' || c == U'\u2019' || c == U'\u00BB' || c == U')' || c == U']';
}

bool isSentenceEnd(char32_t c) {
    return c == U'.' || c == U'?' || c == U'!' || c == U'\u2026' || c == U'\u3002' || c == U'\uFF1F' ||
           c == U'\uFF01';
}

// True when the word, closing quotes and brackets at either end aside, ends
// in a sentence mark.
bool endsSentence(const std::string& text) {
    std::u32string points = text::codePoints(text);
    std::size_t first = 0;
    std::size_t last = points.size();
    while (first < last && isClosing(points[first])) {
        ++first;
    }
    while (last > first && isClosing(points[last - 1])) {
        --last;
    }
    return last > first && isSentenceEnd(points[last - 1]);
}

class Grouping {
public:
    explicit Grouping(double duration) : duration_(duration) {}

    bool empty() const { return pending_.empty(); }
    const TranscriptSentences::Word& first() const { return pending_.front(); }
    const TranscriptSentences::Word& last() const { return pending_.back(); }
    void append(TranscriptSentences::Word word) { pending_.push_back(std::move(word)); }

    void flush() {
        if (pending_.empty()) {
            return;
        }
        TranscriptSentences::Passage passage;
        for (const auto& word : pending_) {
            if (!passage.text.empty()) {
                passage.text += ' ';
            }
            passage.text += word.text;
        }
        passage.start = std::max(0.0, pending_.front().start);
        passage.end = std::min(duration_, pending_.back().end);
        pending_.clear();
        const bool usable = std::isfinite(passage.start) && std::isfinite(passage.end) &&
                            passage.start < passage.end && passage.start < duration_ && !passage.text.empty() &&
                            (result_.empty() || passage.start >= result_.back().start);
        if (usable) {
            result_.push_back(std::move(passage));
        }
    }

    std::vector<TranscriptSentences::Passage> take() { return std::move(result_); }

private:
    double duration_;
    std::vector<TranscriptSentences::Word> pending_;
    std::vector<TranscriptSentences::Passage> result_;
};

} // namespace

std::vector<TranscriptSentences::Passage> TranscriptSentences::group(const std::vector<Word>& words, double duration,
                                                                      double pause, double maximum) {
    if (!std::isfinite(duration) || !(duration > 0)) {
        return {};
    }
    Grouping grouping(duration);
    for (const auto& word : words) {
        std::string text = text::trimmed(word.text);
        if (text.empty() || !std::isfinite(word.start) || !std::isfinite(word.end)) {
            continue;
        }
        const double end = std::max(word.start, word.end);
        if (!grouping.empty()) {
            const double gap = word.start - grouping.last().end;
            const double span = end - grouping.first().start;
            if (pause <= gap || span > maximum) {
                grouping.flush();
            }
        }
        const bool sentenceEnd = endsSentence(text);
        grouping.append(Word{std::move(text), word.start, end});
        if (sentenceEnd) {
            grouping.flush();
        }
    }
    grouping.flush();
    return grouping.take();
}

nlohmann::json TranscriptSentences::payload(const std::vector<Passage>& passages, const std::string& language) {
    nlohmann::json transcription = nlohmann::json::array();
    for (const auto& passage : passages) {
        transcription.push_back({{"offsets", {{"from", passage.start * 1000}, {"to", passage.end * 1000}}},
                                 {"text", passage.text}});
    }
    return {{"result", {{"language", language}}}, {"transcription", std::move(transcription)}};
}

} // namespace mirvak
