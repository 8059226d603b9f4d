/*
 * Maps an item's relation to fixed text; a value outside the three cases leaves the switch and
 * gives "theirs".
 */
#include "MirvakCore/calendar/MeetingBriefItem.h"

namespace mirvak {

std::string_view toString(MeetingBriefItem::Relation relation) {
    switch (relation) {
    case MeetingBriefItem::Relation::theirs: return "theirs";
    case MeetingBriefItem::Relation::yours: return "yours";
    case MeetingBriefItem::Relation::mentions: return "mentions";
    }
    return "theirs";
}

} // namespace mirvak
