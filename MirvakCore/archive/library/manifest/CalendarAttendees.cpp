#include "MirvakCore/archive/library/manifest/CalendarAttendees.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace mirvak {

namespace {

const std::vector<CalendarAttendee>& emptyList() {
    static const std::vector<CalendarAttendee> none;
    return none;
}

} // namespace

CalendarAttendees::CalendarAttendees(std::vector<CalendarAttendee> attendees) {
    if (!attendees.empty()) {
        items_ = std::make_shared<std::vector<CalendarAttendee>>(std::move(attendees));
    }
}

CalendarAttendees::CalendarAttendees(std::initializer_list<CalendarAttendee> attendees)
    : CalendarAttendees(std::vector<CalendarAttendee>(attendees)) {}

const std::vector<CalendarAttendee>& CalendarAttendees::list() const { return items_ ? *items_ : emptyList(); }

std::vector<CalendarAttendee>& CalendarAttendees::edit() {
    if (!items_) {
        items_ = std::make_shared<std::vector<CalendarAttendee>>();
    } else if (items_.use_count() > 1) {
        items_ = std::make_shared<std::vector<CalendarAttendee>>(*items_);
    }
    return *items_;
}

bool CalendarAttendees::operator==(const CalendarAttendees& other) const {
    return items_ == other.items_ || list() == other.list();
}

void to_json(nlohmann::json& json, const CalendarAttendees& attendees) { json = attendees.list(); }

} // namespace mirvak
