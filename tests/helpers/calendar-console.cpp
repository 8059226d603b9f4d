// A console over the calendar model, for end-to-end tests and for trying
// matches and links by hand. Never installed.
//
//   calendar-console match MEETING_FOLDER EVENTS.json
//       the chosen event and its confidence, or null
//   calendar-console link MEETING_FOLDER EVENT.json [--automatic] [--expected-title T] [--use-event-title]
//       links the meeting to the event; prints the meeting as it now stands
//   calendar-console unlink MEETING_FOLDER
//       clears the link by hand; prints the meeting as it now stands
//   calendar-console brief EVENT.json --library DIR --now ISO [--self NAME…] [--excluding ID]
//       the event's brief over the library's finished meetings
//   calendar-console brief-prompt EVENT.json --library DIR --now ISO [--self NAME…] [--excluding ID]
//                    [--tz ZONE]
//       the AI request of that brief, dates in the user's locale and ZONE
//   calendar-console schedule upcoming|due|live EVENTS.json --now ISO [--horizon S] [--notified KEY…]
//                    [--lead S] [--started ISO] [--provider meet|zoom|teams] [--meeting-id ID]
//       the upcoming events, those due for a notification, or the live event
//   calendar-console oauth url CONFIG.json --redirect URI [--verifier V --state S]
//       a sign-in attempt: the authorization URL with its verifier and state
//   calendar-console oauth code CALLBACK --redirect URI --state S
//       the authorization code of a callback
//   calendar-console oauth exchange CONFIG.json --code C --redirect URI --verifier V OAUTH…
//   calendar-console oauth token CONFIG.json [--force] OAUTH…
//   calendar-console oauth disconnect CONFIG.json OAUTH…
//       the token client: exchanges a code, prints a valid access token,
//       disconnects (and for Google revokes) the account, with
//       OAUTH = --tokens FILE --account ID [--ca FILE] [--connect-to ENTRY…]
//   calendar-console calendars SOURCE…
//   calendar-console events --from ISO --to ISO --calendar ID… SOURCE…
//   calendar-console cached --from ISO --to ISO --calendar ID… SOURCE…
//   calendar-console remove-cache SOURCE…
//       a remote calendar source: the account's calendars, the events of
//       calendars after a synchronisation, the stored events without
//       network, and the removal of the cache file; each prints the result
//       with the source's "problem" and "state", with
//       SOURCE = --provider google|outlook --account ID --tokens FILE [--client-id ID] [--cache FILE]
//                [--ca FILE] [--connect-to ENTRY…]
//
// CONFIG.json is an OAuth client configuration as the keyring keeps it.
// The token FILE holds a JSON object of tokens by account ID; it stands in
// for the keyring, so it is written atomically with mode 0600 and should
// only ever hold tokens of a test server.
// EVENTS.json is an array of events, EVENT.json one event, in the
// manifest's JSON form. The library is the folder four levels above the
// meeting folder ("yyyy/MM/dd/<stamp>_<id>"). Exit status 0 on success, 2
// on a usage error, 1 when an input cannot be read, a link is refused or
// an OAuth operation fails (the failure's text on standard error).
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/calendar/CalendarMatcher.h"
#include "MirvakCore/calendar/CalendarOAuthClient.h"
#include "MirvakCore/calendar/CalendarPKCE.h"
#include "MirvakCore/calendar/CurlCalendarHTTPClient.h"
#include "MirvakCore/calendar/MeetingBriefBuilder.h"
#include "MirvakCore/calendar/MeetingBriefPeople.h"
#include "MirvakCore/calendar/MeetingBriefPrompt.h"
#include "MirvakCore/calendar/MeetingBriefSchedule.h"
#include "MirvakCore/calendar/RemoteCalendarSource.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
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

Date parseNow(const std::string& text) {
    const auto date = Date::tryParseISO8601(text);
    if (!date) {
        throw UsageError("--now takes an ISO 8601 date-time such as 2026-03-10T15:00:00Z");
    }
    return *date;
}

// The values after `flag` up to the next flag.
std::vector<std::string> flagValues(const std::vector<std::string>& args, std::string_view flag) {
    std::vector<std::string> values;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == flag) {
            for (++i; i < args.size() && !args[i].starts_with("--"); ++i) {
                values.push_back(args[i]);
            }
            break;
        }
    }
    return values;
}

std::optional<std::string> flagValue(const std::vector<std::string>& args, std::string_view flag) {
    const auto values = flagValues(args, flag);
    return values.empty() ? std::nullopt : std::optional<std::string>(values.front());
}

nlohmann::json optionalDate(const std::optional<Date>& date) {
    return date ? nlohmann::json(json::iso8601(*date)) : nlohmann::json(nullptr);
}

nlohmann::json briefJSON(const MeetingBrief& brief) {
    nlohmann::json attendees = nlohmann::json::array();
    for (const MeetingBriefAttendee& a : brief.attendees) {
        nlohmann::json appearances = nlohmann::json::array();
        for (const auto& appearance : a.appearances) {
            appearances.push_back({{"meetingID", appearance.meetingID}, {"title", appearance.title}, {"startedAt", json::iso8601(appearance.startedAt)}, {"match", appearance.match}});
        }
        nlohmann::json items = nlohmann::json::array();
        for (const auto& item : a.openItems) {
            items.push_back({{"id", item.id()}, {"text", item.text}, {"owner", item.owner}, {"relation", toString(item.relation)}, {"meetingTitle", item.meetingTitle}});
        }
        attendees.push_back({{"id", a.id}, {"name", a.name}, {"email", a.email ? nlohmann::json(*a.email) : nullptr}, {"organization", a.organization ? nlohmann::json(*a.organization) : nullptr}, {"isOrganizer", a.isOrganizer}, {"meetingCount", a.meetingCount}, {"appearances", appearances}, {"openItemCount", a.openItemCount}, {"openItems", items}, {"isTentative", a.isTentative()}, {"lastMet", optionalDate(a.lastMet())}});
    }
    nlohmann::json meetings = nlohmann::json::array();
    for (const MeetingBriefMeeting& m : brief.recentMeetings) {
        nlohmann::json points = nlohmann::json::array();
        for (const auto& point : m.points) {
            points.push_back({{"kind", toString(point.kind)}, {"text", point.text}});
        }
        meetings.push_back({{"meetingID", m.meetingID}, {"title", m.title}, {"startedAt", json::iso8601(m.startedAt)}, {"attendeeIDs", m.attendeeIDs}, {"sameSeries", m.sameSeries}, {"points", points}, {"hasSummary", m.hasSummary}});
    }
    return {{"eventIdentity", brief.eventIdentity}, {"title", brief.title}, {"attendees", attendees}, {"recentMeetings", meetings}, {"relatedMeetingCount", brief.relatedMeetingCount}, {"openItemCount", brief.openItemCount()}, {"problems", brief.problems}, {"generatedAt", json::iso8601(brief.generatedAt)}};
}

// brief --library DIR EVENT.json --self NAME… --now ISO [--excluding ID]
MeetingBrief buildBrief(const std::vector<std::string>& args) {
    const auto library = flagValue(args, "--library");
    const auto now = flagValue(args, "--now");
    if (!library || !now || args.empty() || args[0].starts_with("--")) {
        throw UsageError("brief EVENT.json --library DIR --now ISO [--self NAME…] [--excluding ID]");
    }
    const CalendarEvent event = CalendarEvent::fromJSON(Archive::decodeJson(args[0]));
    MeetingBriefBuilder::Keys self;
    for (const std::string& name : flagValues(args, "--self")) {
        if (auto key = MeetingBriefPeople::nameKey(name)) {
            self.insert(*key);
        }
    }
    std::vector<ExploreCorpusLoader::Session> sessions;
    std::vector<std::string> problems;
    for (auto& [folder, meeting] : Archive(*library).sessions([&](const fs::path&location, const Error&error) {
             problems.push_back(location.string() + ": " + error.description());
         })) {
        sessions.push_back({folder, meeting});
    }
    ExploreCorpusLoader::Cache cache;
    const ExploreCorpus corpus = ExploreCorpusLoader::corpus(sessions, cache, false, {}, 1);
    for (const std::string& problem : corpus.problems()) {
        problems.push_back(problem);
    }
    return MeetingBriefBuilder::build(event, corpus.meetings(), problems, self, flagValue(args, "--excluding"),
                                      parseNow(*now));
}

int brief(const std::vector<std::string>& args) {
    std::cout << json::pretty(briefJSON(buildBrief(args))) << '\n';
    return 0;
}

// brief-prompt … --tz ZONE
int briefPrompt(const std::vector<std::string>& args) {
    const MeetingBrief built = buildBrief(args);
    const auto request =
        MeetingBriefPrompt::request(built, ZonedCalendar::make(flagValue(args, "--tz").value_or(""), ""));
    std::cout << json::pretty({{"eventIdentity", request.eventIdentity}, {"instructions", request.instructions}, {"input", request.input}, {"disclosure", request.disclosure}, {"fingerprint", request.fingerprint}})
              << '\n';
    return 0;
}

// schedule upcoming|due|live EVENTS.json --now ISO [--horizon S] [--notified KEY…] [--lead S]
//          [--started ISO] [--provider P] [--meeting-id ID]
int schedule(const std::vector<std::string>& args) {
    const auto now = flagValue(args, "--now");
    if (args.size() < 2 || !now) {
        throw UsageError("schedule upcoming|due|live EVENTS.json --now ISO …");
    }
    const auto events = json::decode<std::vector<CalendarEvent>>(Archive::decodeJson(args[1]));
    const Date at = parseNow(*now);
    const auto number = [&](std::string_view flag, double fallback) {
        const auto value = flagValue(args, flag);
        return value ? std::stod(*value) : fallback;
    };
    nlohmann::json out = nlohmann::json::array();
    const auto list = [&](const std::vector<CalendarEvent>& chosen) {
        for (const CalendarEvent& e : chosen) {
            out.push_back({{"identity", e.identity()}, {"dedupeKey", MeetingBriefSchedule::dedupeKey(e)}});
        }
    };
    if (args[0] == "upcoming") {
        list(MeetingBriefSchedule::upcoming(events, at, number("--horizon", 86'400)));
    } else if (args[0] == "due") {
        const auto keys = flagValues(args, "--notified");
        list(MeetingBriefSchedule::dueForNotification(events, at, {keys.begin(), keys.end()},
                                                      number("--lead", MeetingBriefSchedule::notificationLead)));
    } else if (args[0] == "live") {
        std::optional<MeetingProvider> provider;
        if (const auto raw = flagValue(args, "--provider")) {
            provider = parseMeetingProvider(*raw);
            if (!provider) {
                throw UsageError("--provider takes meet, zoom or teams");
            }
        }
        const auto started = flagValue(args, "--started");
        const auto live = MeetingBriefSchedule::liveEvent(events, at, started ? parseNow(*started) : at, provider,
                                                          flagValue(args, "--meeting-id"));
        out = live ? nlohmann::json{{"identity", live->identity()}} : nlohmann::json(nullptr);
    } else {
        throw UsageError("schedule upcoming|due|live …");
    }
    std::cout << json::pretty(out) << '\n';
    return 0;
}

// Tokens by account ID in one JSON file, read and written whole.
class TokenFile : public CalendarTokenStore {
public:
    explicit TokenFile(fs::path path) : path_(std::move(path)) {}

    std::optional<CalendarOAuthTokens> readTokens(const std::string& accountID) override {
        const nlohmann::json all = read();
        if (!all.contains(accountID)) {
            return std::nullopt;
        }
        return CalendarOAuthTokens::fromJSON(all.at(accountID));
    }
    void saveTokens(const CalendarOAuthTokens& tokens, const std::string& accountID) override {
        nlohmann::json all = read();
        all[accountID] = tokens;
        writeFileAtomically(path_, json::pretty(all), 0600);
    }
    void deleteTokens(const std::string& accountID) override {
        nlohmann::json all = read();
        all.erase(accountID);
        writeFileAtomically(path_, json::pretty(all), 0600);
    }

private:
    nlohmann::json read() const {
        if (!fs::exists(path_)) {
            return nlohmann::json::object();
        }
        nlohmann::json all = Archive::decodeJson(path_);
        json::expectObject(all);
        return all;
    }

    fs::path path_;
};

CalendarOAuthConfiguration readConfiguration(const std::vector<std::string>& args) {
    if (args.size() < 2 || args[1].starts_with("--")) {
        throw UsageError("oauth url|exchange|token|disconnect CONFIG.json …");
    }
    return CalendarOAuthConfiguration::fromJSON(Archive::decodeJson(args[1]));
}

Url requiredUrl(const std::vector<std::string>& args, std::string_view flag) {
    const auto text = flagValue(args, flag);
    if (!text) {
        throw UsageError("oauth " + args[0] + " needs " + std::string(flag) + " URI");
    }
    auto url = Url::parse(*text);
    if (!url) {
        throw UsageError(std::string(flag) + " takes an absolute URL");
    }
    return *url;
}

std::string requiredFlag(const std::vector<std::string>& args, std::string_view flag) {
    auto value = flagValue(args, flag);
    if (!value) {
        throw UsageError("oauth " + args[0] + " needs " + std::string(flag));
    }
    return *value;
}

std::unique_ptr<CalendarOAuthClient> oauthClient(const std::vector<std::string>& args) {
    CurlCalendarHTTPClient::Options options;
    options.certificateAuthorities = flagValue(args, "--ca");
    options.connectTo = flagValues(args, "--connect-to");
    return std::make_unique<CalendarOAuthClient>(readConfiguration(args), requiredFlag(args, "--account"),
                                                 std::make_shared<CurlCalendarHTTPClient>(options),
                                                 std::make_shared<TokenFile>(requiredFlag(args, "--tokens")));
}

int oauth(const std::vector<std::string>& args) {
    if (args.empty()) {
        throw UsageError("oauth url|code|exchange|token|disconnect …");
    }
    const std::string& verb = args[0];
    nlohmann::json out;
    if (verb == "url") {
        const auto configuration = readConfiguration(args);
        const auto verifier = flagValue(args, "--verifier");
        const auto state = flagValue(args, "--state");
        if (verifier.has_value() != state.has_value()) {
            throw UsageError("oauth url takes --verifier and --state together");
        }
        const CalendarPKCE pair = verifier ? CalendarPKCE(*verifier, *state) : CalendarPKCE();
        const Url address = pair.authorizationURL(configuration, requiredUrl(args, "--redirect"));
        out = {{"url", address.absoluteString()},
               {"verifier", pair.verifier()},
               {"state", pair.state()},
               {"challenge", pair.challenge()}};
    } else if (verb == "code") {
        if (args.size() < 2 || args[1].starts_with("--")) {
            throw UsageError("oauth code CALLBACK --redirect URI --state S");
        }
        const auto callback = Url::parse(args[1]);
        if (!callback) {
            throw UsageError("CALLBACK must be an absolute URL");
        }
        const CalendarPKCE pair("", requiredFlag(args, "--state"));
        out = {{"code", pair.authorizationCode(*callback, requiredUrl(args, "--redirect"))}};
    } else if (verb == "exchange") {
        oauthClient(args)->exchange(requiredFlag(args, "--code"), requiredUrl(args, "--redirect"),
                                    requiredFlag(args, "--verifier"));
        out = {{"exchanged", true}};
    } else if (verb == "token") {
        const bool force = std::find(args.begin(), args.end(), "--force") != args.end();
        out = {{"accessToken", oauthClient(args)->accessToken(force)}};
    } else if (verb == "disconnect") {
        oauthClient(args)->disconnect();
        out = {{"disconnected", true}};
    } else {
        throw UsageError("oauth url|code|exchange|token|disconnect …");
    }
    std::cout << json::pretty(out) << '\n';
    return 0;
}

// A remote calendar source over the token file and the real transport.
std::unique_ptr<RemoteCalendarSource> remoteSource(const std::vector<std::string>& args) {
    if (args.empty()) {
        throw UsageError("calendars|events|cached|remove-cache --provider P --account ID --tokens FILE …");
    }
    const std::string raw = requiredFlag(args, "--provider");
    const auto provider = parseCalendarProvider(raw);
    if (!provider || *provider == CalendarProvider::apple) {
        throw UsageError("--provider takes google or outlook");
    }
    CurlCalendarHTTPClient::Options options;
    options.certificateAuthorities = flagValue(args, "--ca");
    options.connectTo = flagValues(args, "--connect-to");
    auto http = std::make_shared<CurlCalendarHTTPClient>(options);
    auto oauth = std::make_shared<CalendarOAuthClient>(
        CalendarOAuthConfiguration{*provider, flagValue(args, "--client-id").value_or("calendar-console"),
                                   std::nullopt},
        requiredFlag(args, "--account"), http, std::make_shared<TokenFile>(requiredFlag(args, "--tokens")));
    std::optional<fs::path> cache;
    if (const auto file = flagValue(args, "--cache")) {
        cache = *file;
    }
    return std::make_unique<RemoteCalendarSource>(*provider, oauth, http, cache);
}

int remote(const std::string& verb, const std::vector<std::string>& args) {
    auto source = remoteSource(args);
    nlohmann::json out = nlohmann::json::object();
    if (verb == "calendars") {
        out["calendars"] = source->calendars();
    } else if (verb == "remove-cache") {
        source->removeCache();
        out["removed"] = true;
    } else {
        const auto from = flagValue(args, "--from");
        const auto to = flagValue(args, "--to");
        if (!from || !to) {
            throw UsageError(verb + " --from ISO --to ISO --calendar ID… SOURCE…");
        }
        const auto calendarIDs = flagValues(args, "--calendar");
        const std::set<std::string> chosen(calendarIDs.begin(), calendarIDs.end());
        auto events = verb == "events" ? source->events(parseNow(*from), parseNow(*to), chosen)
                                       : source->cachedEvents(parseNow(*from), parseNow(*to), chosen);
        std::sort(events.begin(), events.end(),
                  [](const CalendarEvent& a, const CalendarEvent& b) { return a.identity() < b.identity(); });
        out["events"] = events;
    }
    const auto problem = source->syncProblem();
    out["problem"] = problem ? nlohmann::json(*problem) : nlohmann::json(nullptr);
    out["state"] = toString(source->authorizationState());
    std::cout << json::pretty(out) << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.empty()) {
            throw UsageError("match|link|unlink|brief|brief-prompt|schedule|oauth|calendars|events|cached|remove-cache …");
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
        if (args[0] == "brief") {
            return brief(rest);
        }
        if (args[0] == "brief-prompt") {
            return briefPrompt(rest);
        }
        if (args[0] == "schedule") {
            return schedule(rest);
        }
        if (args[0] == "oauth") {
            return oauth(rest);
        }
        if (args[0] == "calendars" || args[0] == "events" || args[0] == "cached" || args[0] == "remove-cache") {
            return remote(args[0], rest);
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
