#pragma once

#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/platform/Date.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The decisions of the Calendars settings pane and its connection sheet,
// as plain functions so that they are tested without a display.
struct CalendarSettingsRules {
    // The pane's controls that start work are disabled while a refresh, a
    // disconnection, an access request or a connection runs. The event
    // titles switch and the join link never are.
    static bool locked(bool busy, bool connecting) { return busy || connecting; }

    // The first of `events` (sorted by start) that is neither declined nor
    // all-day and starts strictly after `now`.
    static std::optional<CalendarEvent> nextMeeting(const std::vector<CalendarEvent>& events, Date now);

    // The sheet's "Connect": not while connecting, and only with a label
    // and a client id that are more than white space. The secret is
    // optional.
    static bool connectEnabled(const std::string& label, const std::string& clientID, bool connecting);

    // The system calendar row's button beside "Disconnect": connected, it
    // reads the system calendars again, as setup's button does; only while
    // a problem stands (the problem text names "Retry access") is there
    // access to retry.
    static const char* systemAgainTitle(bool problem) { return problem ? retryAccessTitle : refreshTitle; }
    // Its name for a screen reader while it refreshes, apart from the
    // synchronization's "Refresh calendars" of every source.
    static constexpr const char* refreshSystemName = "Refresh calendars on this computer";

    static constexpr const char* enrichmentHeader = "Calendar enrichment";
    static constexpr const char* enrichmentText = "Optional calendar access adds titles, attendees and meeting links "
                                                  "after a recording finishes. It never starts, stops or pauses "
                                                  "recording.";
    static constexpr const char* useTitlesTitle = "Use event titles for recordings";
    static constexpr const char* useTitlesCaption =
        "Titles you rename are always preserved. Event descriptions and notes are never saved or sent to AI services.";
    static constexpr const char* systemHeader = "System Calendar";
    static constexpr const char* systemRowTitle = "Calendars on this computer";
    static constexpr const char* connectSystemTitle = "Connect System Calendar";
    static constexpr const char* retryAccessTitle = "Retry access";
    static constexpr const char* disconnectTitle = "Disconnect";
    static constexpr const char* systemCaption = "Includes the online accounts already added to your desktop.";
    static constexpr const char* googleHeader = "Google Calendar";
    static constexpr const char* outlookHeader = "Outlook / Microsoft 365";
    static constexpr const char* connectAnotherTitle = "Connect another account\u2026";
    static constexpr const char* providerCaption =
        "Requires your registered desktop OAuth client ID. Access is read-only; tokens stay in the keyring.";
    static constexpr const char* outlookCaption = "Disconnect signs Mirvak out locally. Remove application consent "
                                                  "in your Microsoft account to revoke provider access.";
    static constexpr const char* reconnectText = "Reconnect required. Disconnect this account and add it again.";
    static constexpr const char* synchronizationHeader = "Synchronization";
    static constexpr const char* refreshTitle = "Refresh calendars";
    static constexpr const char* synchronizationCaption =
        "Last synchronized events remain available offline. Disconnect removes this app\u2019s account credentials "
        "and cache; saved recording snapshots stay in your archive.";
    static constexpr const char* nextMeetingHeader = "Next meeting";
    static constexpr const char* joinMeetingTitle = "Join meeting";
    // Abbreviated weekday, hour in the locale's cycle, minutes; no date.
    static constexpr const char* nextMeetingSkeleton = "EEEjmm";
};

} // namespace mirvak
