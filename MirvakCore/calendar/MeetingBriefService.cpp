#include "MirvakCore/calendar/MeetingBriefService.h"

#include "MirvakCore/platform/Error.h"

#include <utility>

namespace mirvak {

std::future<MeetingBrief> MeetingBriefService::brief(CalendarEvent event, Sessions sessions,
                                                     MeetingBriefBuilder::Keys selfNames,
                                                     std::optional<std::string> excluding, Date now,
                                                     std::stop_token stop) {
    return executor_.submit([this, event = std::move(event), sessions = std::move(sessions),
                             selfNames = std::move(selfNames), excluding = std::move(excluding), now,
                             stop = std::move(stop)] { return build(event, sessions, selfNames, excluding, now, stop); });
}

MeetingBriefService::Sessions MeetingBriefService::earlierSessions(const CalendarEvent& event,
                                                                   const Sessions& sessions,
                                                                   const std::optional<std::string>& excluding) {
    Sessions kept;
    for (const ExploreCorpusLoader::Session& session : sessions) {
        // A meeting that began at the very instant the event starts is the
        // event itself, not an earlier meeting.
        if (!(session.meeting.startedAt.secondsSince1970 < event.start.secondsSince1970)) {
            continue;
        }
        if (excluding && session.meeting.id() == *excluding) {
            continue;
        }
        kept.push_back(session);
    }
    return kept;
}

MeetingBrief MeetingBriefService::build(const CalendarEvent& event, const Sessions& sessions,
                                        const MeetingBriefBuilder::Keys& selfNames,
                                        const std::optional<std::string>& excluding, Date now, std::stop_token stop) {
    ExploreCorpus corpus =
        ExploreCorpusLoader::corpus(earlierSessions(event, sessions, excluding), cache_, false, stop);
    // The loader tests the token only before each meeting: a stop that came
    // while the last one was read must still keep the brief from being made.
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    return MeetingBriefBuilder::build(event, corpus.meetings(), corpus.problems(), selfNames, excluding, now);
}

} // namespace mirvak
