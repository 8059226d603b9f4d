#pragma once

#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/platform/Date.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The decisions of the "Meeting Brief" window and its notification
// switch, as plain functions so that they are tested without a display.
struct MeetingBriefWindowRules {
    // Seven days ahead.
    static constexpr double horizon = 604'800;

    // The events of the next seven days that can have a brief.
    static std::vector<CalendarEvent> upcoming(const std::vector<CalendarEvent>& events, Date now);
    // The list's only row when nothing is upcoming: whether any calendar
    // is connected decides which.
    static std::string emptyListText(bool calendarConnected);
    // The event the detail shows: the selected identity in the upcoming
    // list, else among all events; none when nothing is selected or the
    // identity is unknown.
    static std::optional<CalendarEvent> selectedEvent(const std::vector<CalendarEvent>& upcoming,
                                                      const std::vector<CalendarEvent>& events,
                                                      const std::optional<std::string>& selected);
    // A selection stays as it is; without one, the first upcoming event.
    static std::optional<std::string> initialSelection(const std::vector<CalendarEvent>& upcoming,
                                                       const std::optional<std::string>& selected);
    // The selection once the list changes from `listed` (the identities of
    // its rows as they were) to `upcoming`. A selected meeting whose row
    // left (it ended, or left the calendars or the seven days) gives way to
    // the first row that followed it and is still listed, the next
    // meeting; else to the nearest still listed before it; else to the
    // first upcoming. Any other selection stays: a meeting never listed,
    // and the last one when no row is left, whose brief stays up rather
    // than none.
    static std::optional<std::string> selectionAfterChange(const std::vector<std::string>& listed,
                                                          const std::vector<CalendarEvent>& upcoming,
                                                          const std::optional<std::string>& selected);

    // What the notification service said when asked; absent until it
    // answered, and never asked in a test run.
    enum class Permission { authorized,
                            denied };
    enum class PermissionButton { none,
                                  openSettings };
    static PermissionButton permissionButton(bool notificationsEnabled, std::optional<Permission> status);
    // The environment marks a test run, in which nothing is asked.
    static bool isTestRun();

    static constexpr const char* title = "Meeting Brief";
    static constexpr const char* emptyTitle = "Choose a Meeting";
    static constexpr const char* emptyDescription = "A brief shows who will be there, when you last met, open items "
                                                    "and earlier summaries. It is built on this computer.";
    static constexpr const char* notifyTitle = "Notify 10 minutes before";
    static constexpr const char* openSettingsTitle = "Allow in Desktop Settings\u2026";
    // Abbreviated weekday, hour in the locale's cycle, minutes.
    static constexpr const char* rowSkeleton = "EEEjmm";
};

} // namespace mirvak
