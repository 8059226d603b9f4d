#include "MirvakCore/explore/ExploreBoardParts.h"

#include "MirvakCore/explore/ExploreMeeting.h"
#include "MirvakCore/explore/MeetingSeriesBuilder.h"
#include "MirvakCore/explore/PeopleDirectory.h"
#include "MirvakCore/explore/QuestionLedger.h"

namespace mirvak {

bool ExploreBoardParts::Question::operator==(const Question& other) const {
    const bool sameWords = words == other.words || (words && other.words && *words == *other.words);
    return sameWords && fromSummary == other.fromSummary && source == other.source && text == other.text &&
           offset == other.offset && end == other.end && form == other.form && reply == other.reply;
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
    parts.attendees = PeopleDirectory::meetingAttendees(meeting);
    parts.participants = MeetingSeriesBuilder::meetingPeople(meeting);
    return parts;
}

} // namespace mirvak
