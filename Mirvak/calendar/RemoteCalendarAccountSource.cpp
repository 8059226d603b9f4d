#include "Mirvak/calendar/RemoteCalendarAccountSource.h"

#include "MirvakCore/calendar/CalendarOAuthClient.h"
#include "MirvakCore/calendar/RemoteCalendarSource.h"

namespace mirvak {

RemoteCalendarAccountSource::RemoteCalendarAccountSource(const CalendarOAuthConfiguration& configuration,
                                                         const std::string& accountID,
                                                         std::shared_ptr<CalendarHTTPClient> http,
                                                         std::shared_ptr<CalendarTokenStore> tokens,
                                                         std::filesystem::path cacheFile)
    : RemoteCalendarAccountSource(configuration.provider,
                                  std::make_shared<CalendarOAuthClient>(configuration, accountID, http,
                                                                        std::move(tokens)),
                                  http, std::move(cacheFile)) {}

RemoteCalendarAccountSource::RemoteCalendarAccountSource(CalendarProvider provider,
                                                         std::shared_ptr<CalendarOAuthClient> client,
                                                         std::shared_ptr<CalendarHTTPClient> http,
                                                         std::filesystem::path cacheFile)
    : source_(std::make_unique<RemoteCalendarSource>(provider, std::move(client), std::move(http),
                                                     std::move(cacheFile))) {}

RemoteCalendarAccountSource::~RemoteCalendarAccountSource() = default;

CalendarProvider RemoteCalendarAccountSource::provider() const { return source_->provider(); }
CalendarAuthorization RemoteCalendarAccountSource::authorizationState() { return source_->authorizationState(); }
CalendarAuthorization RemoteCalendarAccountSource::requestAccess() { return source_->requestAccess(); }
std::vector<CalendarSelection> RemoteCalendarAccountSource::calendars() { return source_->calendars(); }

std::vector<CalendarEvent> RemoteCalendarAccountSource::events(Date start, Date end,
                                                               const std::set<std::string>& calendarIDs) {
    return source_->events(start, end, calendarIDs);
}

std::vector<CalendarEvent> RemoteCalendarAccountSource::cachedEvents(Date start, Date end,
                                                                     const std::set<std::string>& calendarIDs) {
    return source_->cachedEvents(start, end, calendarIDs);
}

std::optional<std::string> RemoteCalendarAccountSource::syncProblem() { return source_->syncProblem(); }
void RemoteCalendarAccountSource::removeCache() { source_->removeCache(); }

} // namespace mirvak
