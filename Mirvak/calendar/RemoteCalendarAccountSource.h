#pragma once

#include "Mirvak/calendar/CalendarAccountSource.h"
#include "MirvakCore/calendar/CalendarHTTPClient.h"
#include "MirvakCore/calendar/CalendarOAuthConfiguration.h"
#include "MirvakCore/calendar/CalendarTokenStore.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace mirvak {

class CalendarOAuthClient;
class RemoteCalendarSource;

// A connected Google or Microsoft account as the coordinator reads it: the
// core's remote calendar source over the account's OAuth client, with its
// cache file. Calls block and may come from any thread.
class RemoteCalendarAccountSource : public CalendarAccountSource {
public:
    RemoteCalendarAccountSource(const CalendarOAuthConfiguration& configuration, const std::string& accountID,
                                std::shared_ptr<CalendarHTTPClient> http, std::shared_ptr<CalendarTokenStore> tokens,
                                std::filesystem::path cacheFile);
    // Over a client the caller already holds (a connection's, after its
    // code exchange).
    RemoteCalendarAccountSource(CalendarProvider provider, std::shared_ptr<CalendarOAuthClient> client,
                                std::shared_ptr<CalendarHTTPClient> http, std::filesystem::path cacheFile);
    ~RemoteCalendarAccountSource() override;

    CalendarProvider provider() const override;
    CalendarAuthorization authorizationState() override;
    CalendarAuthorization requestAccess() override;
    std::vector<CalendarSelection> calendars() override;
    std::vector<CalendarEvent> events(Date start, Date end, const std::set<std::string>& calendarIDs) override;
    std::vector<CalendarEvent> cachedEvents(Date start, Date end, const std::set<std::string>& calendarIDs) override;
    std::optional<std::string> syncProblem() override;
    void removeCache() override;

private:
    std::unique_ptr<RemoteCalendarSource> source_;
};

} // namespace mirvak
