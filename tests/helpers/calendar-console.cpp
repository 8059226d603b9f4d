// A console over the calendar model, for end-to-end tests and for trying
// matches and links by hand. Never installed.
//
//   calendar-console match MEETING_FOLDER EVENTS.json
//       the chosen event and its confidence, or null
//   calendar-console link MEETING_FOLDER EVENT.json [--automatic] [--expected-title T] [--use-event-title]
//       links the meeting to the event; prints the meeting as it now stands
//   calendar-console unlink MEETING_FOLDER
//       clears the link by hand; prints the meeting as it now stands
//
// EVENTS.json is an array of events, EVENT.json one event, in the
// manifest's JSON form. The library is the folder four levels above the
// meeting folder ("yyyy/MM/dd/<stamp>_<id>"). Exit status 0 on success, 2
// on a usage error, 1 when an input cannot be read or a link is refused
// (the refusal's text on standard error).
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/calendar/CalendarMatcher.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using namespace mirvak;
namespace fs = std::filesystem;

namespace {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

fs::path libraryOf(const fs::path& meetingFolder) {
    fs::path root = fs::absolute(meetingFolder).lexically_normal();
    if (!root.has_filename()) {
        root = root.parent_path();
    }
    for (std::size_t level = 0; level < Archive::meetingFolderDepth; ++level) {
        root = root.parent_path();
    }
    return root;
}

int match(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        throw UsageError("match MEETING_FOLDER EVENTS.json");
    }
    const Meeting meeting = Archive::read(args[0]);
    const auto events = json::decode<std::vector<CalendarEvent>>(Archive::decodeJson(args[1]));
    const std::optional<CalendarMatch> found = CalendarMatcher().match(meeting, events);
    nlohmann::json out = nullptr;
    if (found) {
        out = {{"event", found->event}, {"identity", found->event.identity()}, {"confidence", found->confidence}};
    }
    std::cout << json::pretty(out) << '\n';
    return 0;
}

int link(const std::vector<std::string>& args, bool unlinking) {
    if (args.size() < (unlinking ? 1u : 2u)) {
        throw UsageError(unlinking ? "unlink MEETING_FOLDER"
                                   : "link MEETING_FOLDER EVENT.json [--automatic] [--expected-title T] "
                                     "[--use-event-title]");
    }
    const fs::path folder = args[0];
    std::optional<CalendarEvent> event;
    bool automatic = false;
    bool useEventTitle = false;
    std::optional<std::string> expectedTitle;
    std::size_t i = 1;
    if (!unlinking) {
        event = CalendarEvent::fromJSON(Archive::decodeJson(args[1]));
        for (i = 2; i < args.size(); ++i) {
            if (args[i] == "--automatic") {
                automatic = true;
            } else if (args[i] == "--use-event-title") {
                useEventTitle = true;
            } else if (args[i] == "--expected-title" && i + 1 < args.size()) {
                expectedTitle = args[++i];
            } else {
                throw UsageError("unknown option " + args[i]);
            }
        }
    } else if (args.size() != 1) {
        throw UsageError("unlink MEETING_FOLDER");
    }
    const Archive archive(libraryOf(folder));
    const Meeting meeting = archive.setCalendarEvent(folder, Archive::read(folder).id(), event, automatic,
                                                     expectedTitle, useEventTitle);
    std::cout << json::pretty(meeting.toJSON()) << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.empty()) {
            throw UsageError("match|link|unlink …");
        }
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (args[0] == "match") {
            return match(rest);
        }
        if (args[0] == "link") {
            return link(rest, false);
        }
        if (args[0] == "unlink") {
            return link(rest, true);
        }
        throw UsageError("unknown command " + args[0]);
    } catch (const UsageError& error) {
        std::cerr << "usage: calendar-console " << error.what() << '\n';
        return 2;
    } catch (const std::exception& error) {
        std::cerr << describe(error) << '\n';
        return 1;
    }
}
