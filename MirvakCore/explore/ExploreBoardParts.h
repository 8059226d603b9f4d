#pragma once

#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/explore/ExploreQuestionForm.h"
#include "MirvakCore/platform/SharedText.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

struct ExploreMeeting;
struct ExploreMoment;

// What the question ledger, the people directory and the meeting series
// read of one meeting, worked out once when the meeting is made
// (ExploreMeeting::make) and kept with it in the corpus loader's cache, so
// that a build over the whole library only merges them. Each part is what
// its builder would work out of the meeting alone; nothing here depends on
// other meetings or on the caller's arguments.
struct ExploreBoardParts {
    // A question the meeting holds (QuestionLedger::meetingQuestions).
    // The indexes are 32 bits and the small fields side by side: a meeting
    // holds tens of these for as long as Explore holds the library.
    struct Question {
        // The utterance's index, or the entry's index in the summary's
        // questions.
        std::uint32_t source = 0;
        bool fromSummary = false;
        ExploreQuestionForm form = ExploreQuestionForm::closed;
        // The index of the utterance that answered.
        std::optional<std::uint32_t> reply;
        // The sentence, or the summary entry's text, until the moment is made:
        // then the moment holds it and this is left empty (see `wording`). A
        // shared text, which takes a quarter of a string's room while it is
        // empty.
        SharedText text;
        // Where the moment of the question starts and ends.
        double offset = 0;
        std::optional<double> end;
        // ExploreLanguage::contentWords of `text`; never null.
        std::shared_ptr<const ExploreLanguage::WordSet> words;
        // The question's moment and its reply's, made once with the part and
        // shared by every ledger; null on a part put together by hand.
        std::shared_ptr<const ExploreMoment> moment;
        std::shared_ptr<const ExploreMoment> replyMoment;

        // The sentence or entry text: the moment's text when there is a
        // moment, else `text`.
        std::string_view wording() const;

        // Equal fields (the wording, not `text`), the words and moments
        // compared by value.
        bool operator==(const Question& other) const;
    };

    // One speaker of the meeting as the people directory sees it: the
    // utterances under labels that fold alike, neither the user's own nor a
    // placeholder (PeopleDirectory::meetingSpeakers).
    struct Speaker {
        // KeywordTrackers::fold of the label.
        std::string key;
        // The first label of the key, as written.
        std::string name;
        // Seconds spoken.
        double talk = 0;
        // Utterance indexes, ascending.
        std::vector<std::size_t> lines;
        // The first longest line of 6 words or more that is no greeting.
        std::optional<std::size_t> bestLine;
        // Its words (0 without a best line).
        std::int64_t bestLineWords = 0;
        // The positions (in `features.terms`) of the terms said in its
        // lines, ascending, each once (set by indexTerms).
        std::vector<std::uint32_t> terms;
        bool operator==(const Speaker&) const = default;
    };

    // The moment of a whole utterance the people directory hands out, as a
    // person's line or mention (PeopleDirectory::lineMoments).
    struct LineMoment {
        std::size_t utterance = 0;
        // The moment's offset, at hand for a build that orders moments
        // without reading them.
        double offset = 0;
        // ExploreMoment::of the utterance with the display title; never null.
        std::shared_ptr<const ExploreMoment> moment;

        // Equal fields, the moment compared by value.
        bool operator==(const LineMoment& other) const;
    };

    // One attendee that names somebody (PeopleDirectory::meetingAttendees).
    struct Attendee {
        std::string key;
        // The trimmed name, or the address's local part.
        std::string name;
        std::optional<std::string> email;
        // A meeting room, a calendar resource or a note-taking bot.
        bool isResource = false;
        bool operator==(const Attendee&) const = default;
    };

    // Set by `of`; a meeting put together field by field has no parts.
    bool made = false;
    // ExploreMeeting::displayTitle, shared by the part's moments.
    SharedText displayTitle;
    // The seconds of ExploreMeeting::talkTime summed over its labels.
    double totalTalk = 0;
    // The meeting's series key (MeetingSeriesBuilder::meetingSeriesKey).
    std::string seriesKey;
    // In order of their offsets; equal offsets in the order found.
    std::vector<Question> questions;
    // In order of their first utterance.
    std::vector<Speaker> speakers;
    // By ascending utterance, made in one block with the part and shared by
    // every directory.
    std::vector<LineMoment> lineMoments;
    // In the event's order; attendees without a name or address left out.
    std::vector<Attendee> attendees;
    // Which of the meeting's feature terms (by position in `features.terms`)
    // occur in each utterance: those of utterance u are
    // termPositions[termStarts[u] ... termStarts[u + 1]).
    std::vector<std::uint32_t> termStarts;
    std::vector<std::uint32_t> termPositions;
    // std::hash of each key of `features.terms`, in its order, so that a
    // build hashes no key again. The keys themselves are read from the
    // features' flat list.
    std::vector<std::size_t> termHashes;
    // The people a series counts (MeetingSeriesBuilder::meetingPeople),
    // ascending.
    std::vector<std::string> participants;

    // Every part of the meeting, `made` set.
    static ExploreBoardParts of(const ExploreMeeting& meeting);
    // Fills termStarts, termPositions and termHashes from the
    // meeting's features, and the terms of `speakers`.
    void indexTerms(const ExploreMeeting& meeting);

    bool operator==(const ExploreBoardParts&) const = default;
};

} // namespace mirvak
