/*
 * Starts a `dbus-daemon` in a temporary home and fills its calendars by running a helper program.
 * The constructor points the environment at that home, launches the bus, and then publishes the
 * address the bus printed. The calendar calls each run the helper once through `helper`, so they
 * make sense only once `started()` holds.
 */
#include "tests/support/PrivateCalendarService.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mirvak::test {

namespace {

// The helper comes from the build tree and has to be built before these calls can work.
const std::string helperPath = std::string(MIRVAK_BINARY_DIR) + "/tests/eds-calendar";

} // namespace

PrivateCalendarService::PrivateCalendarService(bool withCalendarService) {
    const std::filesystem::path home = home_.path();
    const std::filesystem::path runtime = home / "runtime";
    // Creation leaves the mode to the umask, so the folder is then narrowed to 0700, the mode the
    // XDG specification asks of a runtime folder.
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    environment_.set("HOME", home.string());
    environment_.set("XDG_CONFIG_HOME", (home / ".config").string());
    environment_.set("XDG_DATA_HOME", (home / ".local/share").string());
    environment_.set("XDG_CACHE_HOME", (home / ".cache").string());
    environment_.set("XDG_STATE_HOME", (home / ".local/state").string());
    environment_.set("XDG_RUNTIME_DIR", runtime.string());
    // The services' settings stay in memory instead of reaching for dconf.
    environment_.set("GSETTINGS_BACKEND", "memory");

    // The stock session configuration includes the installed service files, which let the bus
    // start the calendar service on demand.
    std::string config = "--config-file=/usr/share/dbus-1/session.conf";
    if (!withCalendarService) {
        // No service folders: the bus can start nothing.
        const std::filesystem::path file = home / "bus.conf";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the daemon reads it.
        std::ofstream(file) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                               "<busconfig><type>session</type><listen>unix:dir="
                            << runtime.string()
                            << "</listen><policy context=\"default\"><allow send_destination=\"*\" "
                               "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                               "</busconfig>\n";
        config = "--config-file=" + file.string();
    }
    ChildProcess::Options options;
    options.executable = "dbus-daemon";
    // `--nofork` keeps the daemon a direct child, which the destructor can end and wait for.
    // `--print-address=1` sends the address to standard output, where the constructor reads it.
    options.arguments = {config, "--nofork", "--nopidfile", "--print-address=1"};
    options.standardError = ChildProcess::Stream::null;
    daemon_ = std::make_unique<ChildProcess>(options);
    // When no line comes, the address stays empty: `started()` is then false and
    // DBUS_SESSION_BUS_ADDRESS is left alone.
    address_ = daemon_->readLine().value_or("");
    if (!address_.empty()) {
        environment_.set("DBUS_SESSION_BUS_ADDRESS", address_);
    }
}

PrivateCalendarService::~PrivateCalendarService() {
    // The calendar services leave when their bus goes away.
    daemon_->terminate();
    // Members are destroyed after this body, so the wait keeps the home folder in place until the
    // bus has gone.
    daemon_->wait();
}

std::string PrivateCalendarService::helper(const std::vector<std::string>& arguments, const std::string& input) const {
    ChildProcess::Options options;
    options.executable = helperPath;
    options.arguments = arguments;
    const ChildProcess::Output output = ChildProcess::run(options, input);
    if (!output.status.succeeded()) {
        // `arguments` must hold at least the subcommand, which the message names.
        throw std::runtime_error("eds-calendar " + arguments.front() + " failed: " + output.standardError);
    }
    return output.standardOutput;
}

std::string PrivateCalendarService::createCalendar(const std::string& title) const {
    std::string uid = helper({"create", title});
    // The UID goes back to the helper as an argument, so the line break must go: "abc\n" becomes
    // "abc".
    while (!uid.empty() && (uid.back() == '\n' || uid.back() == '\r')) {
        uid.pop_back();
    }
    return uid;
}

void PrivateCalendarService::addEvents(const std::string& calendarUID, const std::string& icalendar) const {
    helper({"add", calendarUID}, icalendar);
}

void PrivateCalendarService::disable(const std::string& calendarUID) const { helper({"disable", calendarUID}); }

void PrivateCalendarService::addIdentity(const std::string& address) const { helper({"identity", address}); }

std::vector<std::pair<std::string, std::string>> PrivateCalendarService::calendars() const {
    std::vector<std::pair<std::string, std::string>> result;
    std::istringstream lines(helper({"list"}));
    for (std::string line; std::getline(lines, line);) {
        // Splits at the first tab, so a title may itself contain tabs: "u1\tWork" gives ("u1",
        // "Work"). Lines without a tab are skipped.
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos) {
            result.emplace_back(line.substr(0, tab), line.substr(tab + 1));
        }
    }
    return result;
}

} // namespace mirvak::test
