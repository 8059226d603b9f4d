/*
 * Gives each kind its raw text and builds a point's id from it, so points of equal kind and text
 * share an id whatever their source or offset.
 */
#include "MirvakCore/calendar/MeetingBriefPoint.h"

namespace mirvak {

std::string_view toString(MeetingBriefPoint::Kind kind) {
    switch (kind) {
    case MeetingBriefPoint::Kind::overview: return "overview";
    case MeetingBriefPoint::Kind::decision: return "decision";
    case MeetingBriefPoint::Kind::topic: return "topic";
    case MeetingBriefPoint::Kind::question: return "question";
    }
    return "overview";
}

std::string MeetingBriefPoint::id() const {
    return std::string(toString(kind)) + ":" + text;
}

} // namespace mirvak
