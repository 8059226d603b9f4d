#include "Mirvak/calendar-views/MeetingBriefWindowRules.h"

#include "MirvakCore/calendar/MeetingBriefSchedule.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <unordered_set>

namespace mirvak {

namespace {

const CalendarEvent* find(const std::vector<CalendarEvent>& events, const std::string& identity) {
    for (const CalendarEvent& event : events) {
        if (event.identity() == identity) {
            return &event;
        }
    }
    return nullptr;
}

} // namespace

std::vector<CalendarEvent> MeetingBriefWindowRules::upcoming(const std::vector<CalendarEvent>& events, Date now) {
    return MeetingBriefSchedule::upcoming(events, now, horizon);
}

std::string MeetingBriefWindowRules::emptyListText(bool calendarConnected) {
    return calendarConnected ? "No upcoming meetings with other attendees in the next 7 days."
                             : "Connect a calendar in Settings \u2192 Calendars to see briefs for upcoming meetings.";
}

std::optional<CalendarEvent> MeetingBriefWindowRules::selectedEvent(const std::vector<CalendarEvent>& upcoming,
                                                                    const std::vector<CalendarEvent>& events,
                                                                    const std::optional<std::string>& selected) {
    if (!selected) {
        return std::nullopt;
    }
    if (const CalendarEvent* found = find(upcoming, *selected)) {
        return *found;
    }
    if (const CalendarEvent* found = find(events, *selected)) {
        return *found;
    }
    return std::nullopt;
}

std::optional<std::string> MeetingBriefWindowRules::initialSelection(const std::vector<CalendarEvent>& upcoming,
                                                                     const std::optional<std::string>& selected) {
    if (selected) {
        return selected;
    }
    if (upcoming.empty()) {
        return std::nullopt;
    }
    return upcoming.front().identity();
}

std::optional<std::string> MeetingBriefWindowRules::selectionAfterChange(const std::vector<std::string>& listed,
                                                                         const std::vector<CalendarEvent>& upcoming,
                                                                         const std::optional<std::string>& selected) {
    if (!selected || upcoming.empty() || find(upcoming, *selected)) {
        return selected;
    }
    const auto was = std::find(listed.begin(), listed.end(), *selected);
    if (was == listed.end()) {
        return selected;
    }
    std::unordered_set<std::string> now;
    for (const CalendarEvent& event : upcoming) {
        now.insert(event.identity());
    }
    const auto stillListed = [&](const std::string& identity) { return now.contains(identity); };
    if (const auto after = std::find_if(std::next(was), listed.end(), stillListed); after != listed.end()) {
        return *after;
    }
    const auto before = std::find_if(std::make_reverse_iterator(was), listed.rend(), stillListed);
    if (before != listed.rend()) {
        return *before;
    }
    return upcoming.front().identity();
}

MeetingBriefWindowRules::PermissionButton
MeetingBriefWindowRules::permissionButton(bool notificationsEnabled, std::optional<Permission> status) {
    if (notificationsEnabled && status == Permission::denied) {
        return PermissionButton::openSettings;
    }
    return PermissionButton::none;
}

bool MeetingBriefWindowRules::isTestRun() {
    const char* value = std::getenv("MIRVAK_RUNNING_TESTS");
    return value != nullptr && std::string_view(value) == "1";
}

} // namespace mirvak
