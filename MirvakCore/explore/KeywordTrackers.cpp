#include "MirvakCore/explore/KeywordTrackers.h"

#include "MirvakCore/analytics/MeetingDigestPeriod.h"
#include "MirvakCore/explore/CorpusChunks.h"
#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/explore/KeywordVocabulary.h"
#include "MirvakCore/explore/TopicTrends.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <cstring>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace mirvak::KeywordTrackers {
namespace {

// Combining marks belong to the character before them: the letter test
// looks at a character's base.
bool isMark(UChar32 c) {
    const auto category = static_cast<UCharCategory>(u_charType(c));
    return category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_COMBINING_SPACING_MARK;
}

bool letterBefore(std::string_view text, std::size_t position) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t index = static_cast<std::int32_t>(position);
    while (index > 0) {
        UChar32 c;
        U8_PREV(bytes, 0, index, c);
        if (c < 0) {
            return false;
        }
        if (!isMark(c)) {
            return u_isalpha(c) != 0;
        }
    }
    return false;
}

bool letterAfter(std::string_view text, std::size_t position) {
    if (position >= text.size()) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t index = static_cast<std::int32_t>(position);
    UChar32 c;
    U8_NEXT(bytes, index, static_cast<std::int32_t>(text.size()), c);
    return c >= 0 && u_isalpha(c) != 0;
}

// The first plain occurrence of `term` in `text` at or after `from`.
std::size_t findFrom(std::string_view text, std::string_view term, std::size_t from) {
    if (from > text.size()) {
        return std::string_view::npos;
    }
    const void* found = ::memmem(text.data() + from, text.size() - from, term.data(), term.size());
    return found == nullptr ? std::string_view::npos
                            : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

} // namespace

std::string fold(std::string_view text) { return text::folded(text::widthFolded(text)); }

bool containsWholeWord(std::string_view text, std::string_view term) {
    if (term.empty()) {
        return false;
    }
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t found = findFrom(text, term, from);
        if (found == std::string_view::npos) {
            return false;
        }
        const std::size_t end = found + term.size();
        if (!letterBefore(text, found) && !letterAfter(text, end)) {
            return true;
        }
        from = end;
    }
    return false;
}

namespace {

constexpr std::int64_t maximumTermCharacters = 60;
constexpr std::size_t relatedTermLimit = 8;
// A chunk of the walk over the meetings holds at least this many: fewer
// are not worth a thread.
constexpr std::size_t minimumMeetingsPerChunk = 256;

struct PreparedTerm {
    // The term as the tracker stores it: counts are kept under it.
    const std::string* stored;
    std::string folded;
};

std::vector<PreparedTerm> preparedTerms(const ExploreTracker& tracker) {
    std::vector<PreparedTerm> result;
    for (const std::string& term : tracker.terms) {
        std::string folded = text::trimmed(fold(term));
        if (!folded.empty()) {
            result.push_back({&term, std::move(folded)});
        }
    }
    return result;
}

// The folded texts of a meeting's utterances, in `texts`: the candidate
// finder reads them as one list.
const ExploreTextList& foldedTexts(const ExploreMeeting& meeting, ExploreTextList& texts, std::string& scratch) {
    texts.clear();
    for (std::size_t u = 0; u < meeting.utterances.size(); ++u) {
        texts.push_back(meeting.foldedText(u, scratch));
    }
    return texts;
}

// The weeks back of each meeting's start. Meetings come newest first, so
// consecutive ones mostly share a week: the last week asked about is kept
// and its answer reused for every start inside it.
class WeekCounter {
public:
    WeekCounter(Date now, const ZonedCalendar& calendar)
        : calendar_(calendar), current_(MeetingDigestPeriod::week(now, calendar)) {}

    std::optional<std::int64_t> weeksAgo(Date date) {
        if (!(date < current_.end)) {
            return std::nullopt;
        }
        if (cached_ && cached_->start <= date && date < cached_->end) {
            return answer_;
        }
        const MeetingDigestPeriod week = MeetingDigestPeriod::week(date, calendar_);
        answer_ = TopicTrends::weeksAgo(date, current_, calendar_);
        // A week that does not hold the date (a calendar without weeks) is
        // not reused.
        cached_ = week.start <= date && date < week.end ? std::optional(week) : std::nullopt;
        return answer_;
    }

private:
    const ZonedCalendar& calendar_;
    MeetingDigestPeriod current_;
    std::optional<MeetingDigestPeriod> cached_;
    std::optional<std::int64_t> answer_;
};

// The related-term candidates: for each feature key, the number of meetings
// that scored it and the display form of the last one (the oldest so far).
struct RelatedCandidate {
    std::int64_t meetings = 0;
    std::string display;
};

bool sharesTrackerWord(std::string_view key, const std::set<std::string, std::less<>>& trackerWords) {
    std::size_t from = 0;
    while (from <= key.size()) {
        std::size_t space = key.find(' ', from);
        if (space == std::string::npos) {
            space = key.size();
        }
        if (space > from && trackerWords.contains(std::string_view(key).substr(from, space - from))) {
            return true;
        }
        from = space + 1;
    }
    return false;
}

void collectRelated(const ExploreMeeting& meeting, const std::vector<std::int64_t>& positions,
                    const std::set<std::string, std::less<>>& trackerWords,
                    std::unordered_map<std::string, RelatedCandidate>& candidates) {
    for (const auto& [key, term] : meeting.features.terms) {
        const bool nearMention = std::any_of(term.utterances.begin(), term.utterances.end(), [&](std::int64_t p) {
            return std::binary_search(positions.begin(), positions.end(), p);
        });
        if (!nearMention || sharesTrackerWord(key, trackerWords)) {
            continue;
        }
        RelatedCandidate& candidate = candidates[std::string(key)];
        ++candidate.meetings;
        candidate.display = term.surface;
    }
}

// Document frequencies of the candidate keys only: the same numbers as the
// corpus's whole table, without building it for every report. Counted in
// chunks of meetings on threads of their own.
std::unordered_map<std::string_view, std::int64_t>
documentFrequencies(const ExploreCorpus& corpus, const std::vector<std::string_view>& keys) {
    std::unordered_map<std::string_view, std::size_t> slots;
    for (const std::string_view key : keys) {
        slots.emplace(key, slots.size());
    }
    std::unordered_map<std::string_view, std::int64_t> frequency;
    if (slots.empty()) {
        return frequency;
    }
    const auto& meetings = corpus.meetings();
    std::vector<std::vector<std::int64_t>> counted(CorpusChunks::count(meetings.size(), minimumMeetingsPerChunk));
    CorpusChunks::run(meetings.size(), counted.size(), [&](std::size_t chunk, std::size_t first, std::size_t last) {
        std::vector<std::int64_t>& counts = counted[chunk];
        counts.assign(slots.size(), 0);
        for (std::size_t index = first; index < last; ++index) {
            for (const auto& [key, term] : meetings[index]->features.terms) {
                if (auto found = slots.find(key); found != slots.end()) {
                    ++counts[found->second];
                }
            }
        }
    });
    for (const auto& [key, slot] : slots) {
        std::int64_t total = 0;
        for (const std::vector<std::int64_t>& counts : counted) {
            total += counts[slot];
        }
        frequency.emplace(key, total);
    }
    return frequency;
}

std::vector<std::string> relatedTerms(const ExploreCorpus& corpus,
                                      const std::unordered_map<std::string, RelatedCandidate>& candidates,
                                      const std::unordered_map<std::string_view, std::int64_t>& frequency) {
    if (candidates.empty()) {
        return {};
    }
    const double n = corpus.meetings().empty() ? 1.0 : static_cast<double>(corpus.meetings().size());
    std::vector<std::pair<std::string, double>> scored;
    for (const auto& [key, candidate] : candidates) {
        const std::int64_t d = frequency.at(key) > 0 ? frequency.at(key) : 1;
        const double gain = std::log(n / static_cast<double>(d)) + 0.1;
        // Added once per meeting, as the meetings were visited, so that equal
        // scores stay equal to the last bit.
        double score = 0;
        for (std::int64_t i = 0; i < candidate.meetings; ++i) {
            score += gain;
        }
        scored.emplace_back(key, score);
    }
    std::sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::vector<std::string> result;
    for (std::size_t i = 0; i < scored.size() && i < relatedTermLimit; ++i) {
        result.push_back(candidates.at(scored[i].first).display);
    }
    return result;
}

// The utterances of one meeting that may name a term: each term is searched
// for as plain text in the meeting's joined texts, so that a meeting without
// any occurrence costs one search per term and only utterances holding an
// occurrence are tried as whole words. Gives (utterance, term) pairs in
// utterance order, terms in tracker order.
class Candidates {
public:
    // Joins the texts of the next meeting.
    void join(const ExploreTextList& texts) {
        joined_.clear();
        starts_.clear();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string_view text = texts[i];
            starts_.push_back(joined_.size());
            joined_ += text;
            joined_ += '\n';
        }
    }

    const std::vector<std::pair<std::size_t, std::size_t>>& find(const std::vector<PreparedTerm>& terms) {
        pairs_.clear();
        for (std::size_t t = 0; t < terms.size(); ++t) {
            std::size_t at = findFrom(joined_, terms[t].folded, 0);
            while (at != std::string_view::npos) {
                // The utterance holding the occurrence; the search goes on
                // from the next one.
                const auto next = std::upper_bound(starts_.begin(), starts_.end(), at);
                const auto utterance = static_cast<std::size_t>(next - starts_.begin()) - 1;
                pairs_.emplace_back(utterance, t);
                at = next == starts_.end() ? std::string_view::npos : findFrom(joined_, terms[t].folded, *next);
            }
        }
        std::sort(pairs_.begin(), pairs_.end());
        return pairs_;
    }

private:
    std::string joined_;
    std::vector<std::size_t> starts_;
    std::vector<std::pair<std::size_t, std::size_t>> pairs_;
};

// What the walk over some consecutive meetings found.
struct ChunkFindings {
    std::vector<ExploreTrackerReport::MeetingHits> meetings;
    std::vector<std::int64_t> weekly;
    std::map<std::string, std::int64_t> counts;
    std::unordered_map<std::string, RelatedCandidate> candidates;
};

// What one tracker looks for.
struct Asked {
    std::vector<PreparedTerm> terms;
    std::set<std::string, std::less<>> words;
};

// The findings of each asked tracker over meetings `first`…`last`.
std::vector<ChunkFindings> findings(const std::vector<ExploreCorpus::MeetingPointer>& meetings, std::size_t first,
                                    std::size_t last, const std::vector<Asked>& asked, Date now,
                                    const ZonedCalendar& calendar, std::int64_t weeks) {
    std::vector<ChunkFindings> results(asked.size());
    for (ChunkFindings& result : results) {
        result.weekly.assign(static_cast<std::size_t>(std::max<std::int64_t>(weeks, 0)), 0);
    }
    WeekCounter weekCounter(now, calendar);
    ExploreTextList folded;
    std::string scratch;
    Candidates candidatesOf;
    std::vector<std::int64_t> positions;
    for (std::size_t index = first; index < last; ++index) {
        const ExploreMeeting& meeting = *meetings[index];
        const ExploreTextList& texts = foldedTexts(meeting, folded, scratch);
        candidatesOf.join(texts);
        for (std::size_t a = 0; a < asked.size(); ++a) {
            const std::vector<PreparedTerm>& terms = asked[a].terms;
            ChunkFindings& result = results[a];
            const auto& pairs = candidatesOf.find(terms);
            if (pairs.empty()) {
                continue;
            }
            positions.clear();
            for (std::size_t i = 0; i < pairs.size();) {
                const std::size_t p = pairs[i].first;
                bool matched = false;
                for (; i < pairs.size() && pairs[i].first == p; ++i) {
                    const PreparedTerm& term = terms[pairs[i].second];
                    if (containsWholeWord(texts[p], term.folded)) {
                        ++result.counts[*term.stored];
                        matched = true;
                    }
                }
                if (matched) {
                    positions.push_back(static_cast<std::int64_t>(p));
                }
            }
            if (positions.empty()) {
                continue;
            }
            // The mentions stay utterance indexes into the meeting: their
            // moments are made when shown.
            std::vector<std::uint32_t> utterances;
            utterances.reserve(positions.size());
            for (const std::int64_t p : positions) {
                utterances.push_back(static_cast<std::uint32_t>(p));
            }
            if (const auto w = weekCounter.weeksAgo(meeting.startedAt); w && *w < weeks) {
                result.weekly[static_cast<std::size_t>(weeks - 1 - *w)] += static_cast<std::int64_t>(utterances.size());
            }
            collectRelated(meeting, positions, asked[a].words, result.candidates);
            result.meetings.push_back(ExploreTrackerReport::MeetingHits::of(meetings[index], std::move(utterances)));
        }
    }
    return results;
}

} // namespace

std::vector<std::string> normalized(const std::vector<std::string>& terms) {
    std::vector<std::string> result;
    std::unordered_set<std::string> seen;
    for (const std::string& term : terms) {
        if (result.size() == static_cast<std::size_t>(maximumTerms)) {
            break;
        }
        std::string trimmed = text::trimmed(term);
        if (trimmed.empty() || text::characterCount(trimmed) > maximumTermCharacters) {
            continue;
        }
        if (!seen.insert(fold(trimmed)).second) {
            continue;
        }
        result.push_back(std::move(trimmed));
    }
    return result;
}

ExploreTrackerReport report(const ExploreTracker& tracker, const ExploreCorpus& corpus, Date now,
                            const ZonedCalendar& calendar, std::int64_t weeks) {
    return std::move(reports({tracker}, corpus, now, calendar, weeks).front());
}

std::vector<ExploreTrackerReport> reports(const std::vector<ExploreTracker>& trackers, const ExploreCorpus& corpus,
                                          Date now, const ZonedCalendar& calendar, std::int64_t weeks) {
    std::vector<Asked> asked;
    asked.reserve(trackers.size());
    bool anyTerm = false;
    for (const ExploreTracker& tracker : trackers) {
        Asked& one = asked.emplace_back();
        one.terms = preparedTerms(tracker);
        for (const PreparedTerm& term : one.terms) {
            for (std::string& word : ExploreLanguage::words(term.folded)) {
                one.words.insert(std::move(word));
            }
        }
        anyTerm = anyTerm || !one.terms.empty();
    }

    // The meetings are walked in chunks on threads of their own; the
    // chunks' findings, merged in corpus order, are those of one walk.
    const auto& meetings = corpus.meetings();
    std::vector<std::vector<ChunkFindings>> chunks;
    if (anyTerm) {
        chunks.resize(CorpusChunks::count(meetings.size(), minimumMeetingsPerChunk));
        // A calendar serves one thread at a time: each chunk has a copy.
        const std::vector<ZonedCalendar> calendars(chunks.size(), calendar);
        CorpusChunks::run(meetings.size(), chunks.size(), [&](std::size_t chunk, std::size_t first, std::size_t last) {
            chunks[chunk] = findings(meetings, first, last, asked, now, calendars[chunk], weeks);
        });
    }

    std::vector<ExploreTrackerReport> results(trackers.size());
    std::vector<std::unordered_map<std::string, RelatedCandidate>> candidates(trackers.size());
    std::vector<std::map<std::string, std::int64_t>> counts(trackers.size());
    for (std::size_t t = 0; t < trackers.size(); ++t) {
        ExploreTrackerReport& result = results[t];
        result.tracker = trackers[t];
        result.weekly.assign(static_cast<std::size_t>(std::max<std::int64_t>(weeks, 0)), 0);
        for (std::vector<ChunkFindings>& chunk : chunks) {
            ChunkFindings& found = chunk[t];
            for (std::size_t w = 0; w < result.weekly.size(); ++w) {
                result.weekly[w] += found.weekly[w];
            }
            for (const auto& [term, count] : found.counts) {
                counts[t][term] += count;
            }
            for (auto& [key, one] : found.candidates) {
                RelatedCandidate& candidate = candidates[t][key];
                candidate.meetings += one.meetings;
                // The display form of the oldest meeting: later chunks hold
                // older meetings.
                candidate.display = std::move(one.display);
            }
            if (result.meetings.empty()) {
                result.meetings = std::move(found.meetings);
            } else {
                std::move(found.meetings.begin(), found.meetings.end(), std::back_inserter(result.meetings));
            }
        }
    }

    // One count of document frequencies for every report's candidates.
    std::vector<std::string_view> keys;
    std::unordered_set<std::string_view> seen;
    for (const auto& ofTracker : candidates) {
        for (const auto& [key, candidate] : ofTracker) {
            if (seen.insert(key).second) {
                keys.push_back(key);
            }
        }
    }
    const auto frequency = documentFrequencies(corpus, keys);
    for (std::size_t t = 0; t < trackers.size(); ++t) {
        ExploreTrackerReport& result = results[t];
        result.relatedTerms = relatedTerms(corpus, candidates[t], frequency);
        for (const std::string& term : trackers[t].terms) {
            const auto found = counts[t].find(term);
            result.byTerm.push_back({term, found != counts[t].end() ? found->second : 0});
        }
        std::stable_sort(result.byTerm.begin(), result.byTerm.end(),
                         [](const auto& a, const auto& b) { return a.count > b.count; });
    }
    return results;
}

std::vector<ExploreTrackerReport::TermCount> suggestions(std::string_view seed, const ExploreCorpus& corpus,
                                                         const std::vector<std::string>& excluding,
                                                         std::int64_t limit) {
    // Nothing to tokenise for a seed that can have no suggestion.
    const std::string folded = fold(seed);
    if (text::characterCount(folded) < 4 || folded.find(' ') != std::string::npos) {
        return {};
    }
    return suggestions(seed, KeywordVocabulary(corpus), excluding, limit);
}

std::vector<ExploreTrackerReport::TermCount> suggestions(std::string_view seed, const KeywordVocabulary& vocabulary,
                                                         const std::vector<std::string>& excluding,
                                                         std::int64_t limit) {
    const std::string folded = fold(seed);
    const std::int64_t length = text::characterCount(folded);
    if (length < 4 || folded.find(' ') != std::string::npos || limit <= 0) {
        return {};
    }
    std::set<std::string, std::less<>> excluded;
    for (const std::string& term : excluding) {
        excluded.insert(fold(term));
    }
    const std::string stem = text::firstCharacters(folded, std::max<std::int64_t>(length - 2, 4));
    std::vector<ExploreTrackerReport::TermCount> found;
    const auto [first, last] = vocabulary.prefixRange(stem);
    for (std::size_t i = first; i < last; ++i) {
        const KeywordVocabulary::Word& word = vocabulary.words()[i];
        if (word.word != folded && !excluded.contains(word.word) && word.characters <= length + 4) {
            found.push_back({word.word, word.count});
        }
    }
    // The range is in ascending word order; the stable sort keeps it among
    // equal counts.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.count > b.count; });
    if (static_cast<std::int64_t>(found.size()) > limit) {
        found.resize(static_cast<std::size_t>(limit));
    }
    return found;
}

} // namespace mirvak::KeywordTrackers
