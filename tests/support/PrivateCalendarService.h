#pragma once

#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mirvak::test {

// A private session bus in a home folder of its own, on which the
// desktop's calendar service (Evolution Data Server) starts on demand, or,
// `withCalendarService` off, a bus that can start nothing. While it lives,
// HOME, the XDG folders and DBUS_SESSION_BUS_ADDRESS of this process point
// there; they are set before the bus starts, since the services it starts
// inherit them. GLib keeps its session bus for the process, so a process
// uses one: CTest runs every case in a process of its own.
//
// The calendars are filled through the `eds-calendar` helper; each call
// throws `std::runtime_error` with its message when the helper fails.
class PrivateCalendarService {
public:
    explicit PrivateCalendarService(bool withCalendarService = true);
    ~PrivateCalendarService();
    PrivateCalendarService(const PrivateCalendarService&) = delete;
    PrivateCalendarService& operator=(const PrivateCalendarService&) = delete;

    bool started() const { return !address_.empty(); }
    const std::filesystem::path& home() const { return home_.path(); }

    // A new local calendar; its UID.
    std::string createCalendar(const std::string& title) const;
    // The VEVENTs (and VTIMEZONEs) of an iCalendar text.
    void addEvents(const std::string& calendarUID, const std::string& icalendar) const;
    void disable(const std::string& calendarUID) const;
    // A mail identity: the user's own address.
    void addIdentity(const std::string& address) const;
    // (UID, title) of the enabled calendars.
    std::vector<std::pair<std::string, std::string>> calendars() const;
    // The name under which the calendar service serves every calendar the
    // tests open; see busNameOwner (StoppedProcess.h) for its process.
    static constexpr const char* calendarBusName = "org.gnome.evolution.dataserver.Calendar8";

private:
    std::string helper(const std::vector<std::string>& arguments, const std::string& input = {}) const;

    TemporaryFolder home_;
    ScopedEnvironment environment_;
    std::unique_ptr<ChildProcess> daemon_;
    std::string address_;
};

} // namespace mirvak::test
