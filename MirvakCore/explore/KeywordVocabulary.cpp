#include "MirvakCore/explore/KeywordVocabulary.h"

#include "MirvakCore/explore/CorpusChunks.h"
#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <unordered_map>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace mirvak {
namespace {

bool isAsciiWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'' || c == '-';
}

// ExploreLanguage::words of an ASCII text, without a break iterator: every
// character is one byte, and folding only lowers the case.
void countAsciiWords(std::string_view text, std::unordered_map<std::string, std::int64_t>& counts) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (!isAsciiWordCharacter(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && isAsciiWordCharacter(text[end])) {
            ++end;
        }
        std::string_view run = text.substr(i, end - i);
        i = end;
        const std::size_t first = run.find_first_not_of("'-");
        if (first == std::string_view::npos) {
            continue;
        }
        run = run.substr(first, run.find_last_not_of("'-") - first + 1);
        if (run.size() > 1) {
            std::string word(run);
            std::transform(word.begin(), word.end(), word.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
            ++counts[std::move(word)];
        }
    }
}

// Whether the words of `text` are those of its folded form `folded` split as
// ASCII: the folded form is ASCII, and `text` holds no character whose
// folding changes what counts as a word character: no full- or half-width
// form (they fold to ASCII punctuation as well as letters) and no mark
// right after an apostrophe or hyphen (the two make one character that is
// not a word character; folding drops the mark).
bool foldsToAsciiWords(std::string_view text, std::string_view folded) {
    if (!text::isAscii(folded)) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    UChar32 previous = 0;
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            return false;
        }
        const auto decomposition = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        if (decomposition == U_DT_WIDE || decomposition == U_DT_NARROW) {
            return false;
        }
        if ((previous == '\'' || previous == '-') && (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0) {
            return false;
        }
        previous = c;
    }
    return true;
}

// A chunk of meetings counted on a thread of its own holds at least this
// many: fewer are not worth a thread.
constexpr std::size_t minimumMeetingsPerChunk = 256;

void countWords(const ExploreMeeting& meeting, std::unordered_map<std::string, std::int64_t>& counts) {
    const bool prepared = meeting.isPrepared();
    std::string scratch;
    for (std::size_t u = 0; u < meeting.utterances.size(); ++u) {
        const std::string_view text = meeting.utterances[u].text;
        // Most texts are ASCII, or fold to it: they are split without the
        // break iterator, to the same words.
        if (text::isAscii(text)) {
            countAsciiWords(text, counts);
            continue;
        }
        const std::string_view folded = prepared ? meeting.foldedText(u, scratch) : std::string_view();
        if (prepared && foldsToAsciiWords(text, folded)) {
            countAsciiWords(folded, counts);
        } else {
            for (std::string& word : ExploreLanguage::words(text)) {
                ++counts[std::move(word)];
            }
        }
    }
}

} // namespace

KeywordVocabulary::KeywordVocabulary(const ExploreCorpus& corpus) {
    // Counted in chunks of meetings on threads of their own, then summed.
    const auto& meetings = corpus.meetings();
    std::vector<std::unordered_map<std::string, std::int64_t>> chunks(
        CorpusChunks::count(meetings.size(), minimumMeetingsPerChunk));
    CorpusChunks::run(meetings.size(), chunks.size(), [&](std::size_t chunk, std::size_t first, std::size_t last) {
        std::unordered_map<std::string, std::int64_t>& counts = chunks[chunk];
        for (std::size_t index = first; index < last; ++index) {
            countWords(*meetings[index], counts);
        }
    });
    std::unordered_map<std::string, std::int64_t>& counts = chunks.front();
    for (std::size_t chunk = 1; chunk < chunks.size(); ++chunk) {
        for (auto& [word, count] : chunks[chunk]) {
            counts[word] += count;
        }
        chunks[chunk] = {};
    }
    words_.reserve(counts.size());
    for (auto& [word, count] : counts) {
        // An ASCII word without a line break has one character per byte.
        const bool plain = text::isAscii(word) && word.find('\r') == std::string::npos;
        const std::int64_t characters = plain ? static_cast<std::int64_t>(word.size()) : text::characterCount(word);
        words_.push_back({word, count, characters});
    }
    std::sort(words_.begin(), words_.end(), [](const Word& a, const Word& b) { return a.word < b.word; });
}

std::pair<std::size_t, std::size_t> KeywordVocabulary::prefixRange(std::string_view prefix) const {
    const auto first = std::lower_bound(words_.begin(), words_.end(), prefix,
                                        [](const Word& word, std::string_view value) { return word.word < value; });
    auto last = first;
    while (last != words_.end() && std::string_view(last->word).starts_with(prefix)) {
        ++last;
    }
    return {static_cast<std::size_t>(first - words_.begin()), static_cast<std::size_t>(last - words_.begin())};
}

} // namespace mirvak
