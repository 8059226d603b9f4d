#include "MirvakCore/explore/ExploreMeeting.h"

#include "MirvakCore/explore/DecisionLedger.h"
#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/explore/MeetingSeriesBuilder.h"
#include "MirvakCore/explore/QuoteBoard.h"
#include "MirvakCore/explore/TopicTrends.h"

#include <algorithm>

namespace mirvak {
namespace {

template <typename Pointer>
bool sameValue(const Pointer& a, const Pointer& b) {
    return a == b || (a && b && *a == *b);
}

template <typename Vector>
void shrink(Vector& values) {
    if (values.capacity() > values.size()) {
        values.shrink_to_fit();
    }
}

// A made meeting is kept, unchanged, for as long as Explore holds the
// library: the room its vectors grew into while they were filled is given
// back. None of these vectors is pointed into (the moments live in blocks
// of their own), so moving their elements is safe.
void releaseSpareRoom(ExploreMeeting& meeting) {
    shrink(meeting.utterances);
    shrink(meeting.problems);
    shrink(meeting.features.entities);
    meeting.features.terms.shrink_to_fit();
    ExploreMeeting::PreparedText& prepared = meeting.prepared;
    prepared.folded.shrink_to_fit();
    prepared.sentences.shrink_to_fit();
    shrink(prepared.decisions);
    shrink(prepared.summaryDecisions);
    if (prepared.quotes) {
        shrink(*prepared.quotes);
    }
    if (prepared.topics) {
        shrink(*prepared.topics);
    }
    ExploreBoardParts& boards = prepared.boards;
    shrink(boards.questions);
    shrink(boards.speakers);
    for (ExploreBoardParts::Speaker& speaker : boards.speakers) {
        shrink(speaker.lines);
        shrink(speaker.terms);
    }
    shrink(boards.lineMoments);
    shrink(boards.attendees);
    shrink(boards.participants);
}

} // namespace

std::string_view ExploreMeeting::PreparedText::DecisionSentence::wording() const {
    return moment ? std::string_view(moment->text) : std::string_view(sentence);
}

bool ExploreMeeting::PreparedText::DecisionSentence::operator==(const DecisionSentence& other) const {
    return utterance == other.utterance && wording() == other.wording() && confidence == other.confidence &&
           sameValue(words, other.words) && sameValue(moment, other.moment);
}

std::shared_ptr<const ExploreMoment>
ExploreMeeting::PreparedText::decisionMomentEqualTo(std::size_t utterance, const ExploreMoment& moment) const {
    // In utterance order.
    const auto first = std::lower_bound(decisions.begin(), decisions.end(), utterance,
                                        [](const DecisionSentence& d, std::size_t u) { return d.utterance < u; });
    for (auto d = first; d != decisions.end() && d->utterance == utterance; ++d) {
        if (d->moment && *d->moment == moment) {
            return d->moment;
        }
    }
    return nullptr;
}

bool ExploreMeeting::PreparedText::SummaryDecision::operator==(const SummaryDecision& other) const {
    return sameValue(words, other.words) && sameValue(moment, other.moment);
}

ExploreMeeting ExploreMeeting::make(ExploreMeeting fields, std::optional<ExploreFeatures> features) {
    ExploreMeeting meeting = std::move(fields);
    sortUtterances(meeting.utterances);
    // In utterance order, so that the texts a board reads in turn lie side
    // by side.
    shareTexts(meeting.utterances);
    if (features) {
        meeting.features = std::move(*features);
        // Given entities are the bytes of their lines where they are found
        // there, as those the meeting analyses itself.
        for (ExploreFeatures::Entity& entity : meeting.features.entities) {
            if (entity.utterance < 0 || static_cast<std::size_t>(entity.utterance) >= meeting.utterances.size()) {
                continue;
            }
            const SharedTextSlice& line = meeting.utterances[static_cast<std::size_t>(entity.utterance)].text;
            if (const std::size_t at = line.find(entity.text); at != std::string_view::npos && !entity.text.empty()) {
                entity.text = line.slice(at, entity.text.size());
            }
        }
    } else {
        // The people of its event are known to the meeting besides its
        // speakers, however its words read them.
        std::vector<std::string> attendees;
        for (const CalendarAttendee& attendee : meeting.attendees) {
            if (attendee.name) {
                attendees.push_back(*attendee.name);
            }
        }
        meeting.features = ExploreLanguage::features(meeting.utterances, attendees);
    }
    meeting.prepared = {};
    meeting.prepared.sentences.reserve(meeting.utterances.size());
    for (const ExploreUtterance& utterance : meeting.utterances) {
        meeting.prepared.folded.push_back(utterance.text);
        std::vector<text::ByteRange> spans = ExploreLanguage::sentenceSpans(utterance.text);
        // Most utterances are one sentence, the whole text: kept as no
        // ranges, which `sentences` reads as the whole text too.
        if (spans.size() == 1 && spans.front().begin == 0 && spans.front().end == utterance.text.size()) {
            spans.clear();
        }
        meeting.prepared.sentences.push_back(spans);
    }
    meeting.prepared.decisions = DecisionLedger::decisionSentences(meeting);
    meeting.prepared.summaryDecisions = DecisionLedger::summaryDecisions(meeting);
    meeting.prepared.quotes = QuoteBoard::sentences(meeting);
    meeting.prepared.topics = TopicTrends::mentions(meeting);
    meeting.prepared.boards = ExploreBoardParts::of(meeting);
    releaseSpareRoom(meeting);
    return meeting;
}

SharedText ExploreMeeting::sourceNamed(std::string_view id) const {
    // A meeting has a source or two: the first line of each is soon found.
    for (const ExploreUtterance& utterance : utterances) {
        if (utterance.sourceID == id) {
            return utterance.sourceID;
        }
    }
    return SharedText(id);
}

std::string_view ExploreMeeting::foldedText(std::size_t index, std::string& scratch) const {
    const std::string_view text = utterances[index].text;
    if (isPrepared()) {
        return prepared.folded.at(index, text, scratch);
    }
    scratch = KeywordTrackers::fold(text);
    return scratch;
}

std::vector<std::string> ExploreMeeting::sentences(std::size_t index) const {
    const std::string_view whole = utterances.at(index).text;
    // The ranges of a text that is not valid UTF-8 refer to its sanitized
    // form; such a rare text is split again.
    if (prepared.sentences.size() != utterances.size() || !text::isValidUtf8(whole)) {
        return ExploreLanguage::sentences(whole);
    }
    const std::span<const text::ByteRange> spans = prepared.sentences[index];
    if (spans.empty()) {
        return {std::string(whole)};
    }
    std::vector<std::string> result;
    result.reserve(spans.size());
    for (const text::ByteRange& span : spans) {
        result.emplace_back(whole.substr(span.begin, span.end - span.begin));
    }
    return result;
}

std::vector<std::string_view> ExploreMeeting::sentenceViews(std::size_t index,
                                                            std::vector<std::string>& scratch) const {
    const std::string_view whole = utterances.at(index).text;
    if (prepared.sentences.size() != utterances.size() || !text::isValidUtf8(whole)) {
        scratch = ExploreLanguage::sentences(whole);
        return {scratch.begin(), scratch.end()};
    }
    const std::span<const text::ByteRange> spans = prepared.sentences[index];
    if (spans.empty()) {
        return {whole};
    }
    std::vector<std::string_view> result;
    result.reserve(spans.size());
    for (const text::ByteRange& span : spans) {
        result.push_back(whole.substr(span.begin, span.end - span.begin));
    }
    return result;
}

std::string_view ExploreMeeting::foldedSentence(std::size_t index, std::string_view sentence,
                                                std::string& scratch) const {
    if (isPrepared() && sentence == std::string_view(utterances[index].text)) {
        return foldedText(index, scratch);
    }
    scratch = KeywordTrackers::fold(sentence);
    return scratch;
}

std::string ExploreMeeting::displayTitle() const {
    // An event titled with white space only would leave the meeting
    // nameless on every board: it counts as no title.
    if (calendarTitle && !text::trimmed(*calendarTitle).empty()) {
        return MeetingSeriesBuilder::cleanTitle(*calendarTitle);
    }
    return MeetingSeriesBuilder::cleanTitle(title);
}

std::map<std::string, double> ExploreMeeting::talkTime() const {
    std::map<std::string, double> result;
    for (const ExploreUtterance& utterance : utterances) {
        result[utterance.speaker] += std::max(utterance.end - utterance.start, 0.0);
    }
    return result;
}

std::vector<ExploreUtterance> ExploreMeeting::context(double offset, std::int64_t radius) const {
    if (utterances.empty()) {
        return {};
    }
    const auto count = static_cast<std::int64_t>(utterances.size());
    std::int64_t anchor = 0;
    for (std::int64_t i = count - 1; i >= 0; --i) {
        if (utterances[static_cast<std::size_t>(i)].start <= offset + 0.5) {
            anchor = i;
            break;
        }
    }
    const std::int64_t reach = std::max<std::int64_t>(radius, 0);
    const std::int64_t first = anchor - std::min(reach, anchor);
    const std::int64_t last = anchor + std::min(reach, count - 1 - anchor);
    return {utterances.begin() + first, utterances.begin() + last + 1};
}

void ExploreMeeting::shareTexts(std::vector<ExploreUtterance>& utterances) {
    std::vector<std::string_view> texts;
    texts.reserve(utterances.size() * 2);
    for (const ExploreUtterance& utterance : utterances) {
        texts.push_back(utterance.id);
        texts.push_back(utterance.text);
    }
    // The block is filled before any old text is let go.
    std::vector<SharedTextSlice> shared = SharedTextSlice::inOneBlock(texts);
    for (std::size_t i = 0; i < utterances.size(); ++i) {
        utterances[i].id = std::move(shared[2 * i]);
        utterances[i].text = std::move(shared[2 * i + 1]);
    }
}

void ExploreMeeting::sortUtterances(std::vector<ExploreUtterance>& utterances) {
    std::stable_sort(utterances.begin(), utterances.end(), [](const ExploreUtterance& a, const ExploreUtterance& b) {
        if (a.start != b.start) {
            return a.start < b.start;
        }
        return a.id < b.id;
    });
}

} // namespace mirvak
