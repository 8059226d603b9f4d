/*
 * Gathers in one value what the boards need of a single meeting, and lets two such values be
 * compared by content. The builders of the questions, people and series give their parts first;
 * then an index is laid over the finished speakers, from an utterance to the positions of its
 * feature terms. That index is one flat list cut up by start positions, filled by a counting pass
 * and a placing pass that must skip the same utterances.
 */
#include "MirvakCore/explore/ExploreBoardParts.h"

#include "MirvakCore/explore/ExploreMeeting.h"
#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/explore/MeetingSeriesBuilder.h"
#include "MirvakCore/explore/PeopleDirectory.h"
#include "MirvakCore/explore/QuestionLedger.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace mirvak {

std::string_view ExploreBoardParts::Question::wording() const {
    return moment ? std::string_view(moment->text) : std::string_view(text);
}

bool ExploreBoardParts::Question::operator==(const Question& other) const {
    // Two nulls are equal through a == b; a null beside a value is not.
    const auto same = [](const auto& a, const auto& b) { return a == b || (a && b && *a == *b); };
    return same(words, other.words) && same(moment, other.moment) && same(replyMoment, other.replyMoment) &&
           fromSummary == other.fromSummary && source == other.source && wording() == other.wording() &&
           offset == other.offset && end == other.end && form == other.form && reply == other.reply;
}

bool ExploreBoardParts::LineMoment::operator==(const LineMoment& other) const {
    return utterance == other.utterance && offset == other.offset &&
           (moment == other.moment || (moment && other.moment && *moment == *other.moment));
}

ExploreBoardParts ExploreBoardParts::of(const ExploreMeeting& meeting) {
    ExploreBoardParts parts;
    parts.made = true;
    parts.displayTitle = meeting.displayTitle();
    for (const auto& [label, seconds] : meeting.talkTime()) {
        parts.totalTalk += seconds;
    }
    parts.seriesKey = MeetingSeriesBuilder::meetingSeriesKey(meeting);
    parts.questions = QuestionLedger::meetingQuestions(meeting);
    parts.speakers = PeopleDirectory::meetingSpeakers(meeting);
    // Takes the title and speakers made above, so it has to follow them; indexTerms comes last
    // because it fills the speakers' terms.
    parts.lineMoments = PeopleDirectory::lineMoments(meeting, parts.displayTitle, parts.speakers);
    parts.attendees = PeopleDirectory::meetingAttendees(meeting);
    parts.participants = MeetingSeriesBuilder::meetingPeople(meeting);
    parts.indexTerms(meeting);
    return parts;
}

void ExploreBoardParts::indexTerms(const ExploreMeeting& meeting) {
    const std::size_t count = meeting.utterances.size();
    std::vector<std::uint32_t> sizes(count + 1, 0);
    const auto valid = [count](std::int64_t u) { return u >= 0 && static_cast<std::size_t>(u) < count; };
    for (const auto& [key, term] : meeting.features.terms) {
        for (std::int64_t u : term.utterances) {
            if (valid(u)) {
                ++sizes[static_cast<std::size_t>(u)];
            }
        }
    }
    // Running sums: sizes 2, 0, 3 give starts 0, 2, 2, 5, so the last start is the length of
    // termPositions.
    termStarts.assign(count + 1, 0);
    for (std::size_t u = 0; u < count; ++u) {
        termStarts[u + 1] = termStarts[u] + sizes[u];
    }
    termPositions.assign(termStarts[count], 0);
    // The next free place of each utterance. Terms are visited in ascending position, so an
    // utterance's slots come out ascending without a sort.
    std::vector<std::uint32_t> next(termStarts.begin(), termStarts.end() - 1);
    std::uint32_t position = 0;
    termHashes.clear();
    termHashes.reserve(meeting.features.terms.size());
    for (const auto& [key, term] : meeting.features.terms) {
        termHashes.push_back(std::hash<std::string_view>{}(key));
        for (std::int64_t u : term.utterances) {
            if (valid(u)) {
                termPositions[next[static_cast<std::size_t>(u)]++] = position;
            }
        }
        ++position;
    }
    for (Speaker& speaker : speakers) {
        speaker.terms.clear();
        for (std::size_t u : speaker.lines) {
            if (u < count) {
                speaker.terms.insert(speaker.terms.end(), termPositions.begin() + termStarts[u],
                                     termPositions.begin() + termStarts[u + 1]);
            }
        }
        // Two lines of a speaker can hold the same term; sorting first puts its repeats side by
        // side for std::unique.
        std::sort(speaker.terms.begin(), speaker.terms.end());
        speaker.terms.erase(std::unique(speaker.terms.begin(), speaker.terms.end()), speaker.terms.end());
    }
}

} // namespace mirvak
