// A console over the search values, for end-to-end tests and for trying the
// palette's interpretation and ranking by hand. Never installed.
//
//   search-values-console [--now ISO8601] [--tz ZONE] [--first-weekday N|sunday|monday]
//                         [--locale ID] [--no-detector] COMMAND ...
//   interpret TEXT                              the interpreted query as JSON
//   rank CANDIDATES.Json TEXT [--limit N]       ranked ids, scores, ranges, reasons
//   silence-plan MEETING_FOLDER [--microphone ID]  the skip plan of a meeting folder
//   timestamp TEXT                              parsed seconds and their display form
//
// CANDIDATES.Json is an array of {"id", "title", "keywords"?, "date"?} with
// ISO 8601 dates. Exit status 0 on success, 2 on a usage error, 1 when an
// input cannot be read.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "MirvakCore/search/PaletteQueryInterpreter.h"
#include "MirvakCore/search/PaletteRanker.h"
#include "MirvakCore/search/ReviewTimestamp.h"
#include "MirvakCore/search/SilenceSkipPlanner.h"

#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unicode/calendar.h>
#include <unicode/locid.h>

using namespace mirvak;
using Json = nlohmann::json;

namespace {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Settings {
    Date now = Date::now();
    std::string zone;
    std::optional<int> firstWeekday; // 1 Sunday … 7 Saturday
    std::string locale;
    bool detector = true;
};

int parseWeekday(const std::string& text) {
    static const std::map<std::string, int> names = {{"sunday", 1}, {"monday", 2}, {"tuesday", 3}, {"wednesday", 4},
                                                     {"thursday", 5}, {"friday", 6}, {"saturday", 7}};
    if (const auto it = names.find(text); it != names.end()) {
        return it->second;
    }
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '7') {
        return text[0] - '0';
    }
    throw UsageError("--first-weekday takes 1…7 or a weekday name");
}

ZonedCalendar calendarFor(const Settings& settings) {
    const ZonedCalendar base = settings.zone.empty() ? ZonedCalendar::current() : ZonedCalendar::gregorian(settings.zone);
    std::unique_ptr<icu::Calendar> copy(base.calendar().clone());
    if (settings.firstWeekday) {
        copy->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(*settings.firstWeekday));
    } else if (!settings.locale.empty()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Calendar> local(icu::Calendar::createInstance(icu::Locale(settings.locale.c_str()), status));
        if (U_SUCCESS(status) && local) {
            copy->setFirstDayOfWeek(local->getFirstDayOfWeek(status));
        }
    }
    return ZonedCalendar(*copy);
}

PaletteQueryInterpreter interpreterFor(const Settings& settings) {
    const std::string locale = settings.locale.empty() ? icu::Locale::getDefault().getName() : settings.locale;
    return PaletteQueryInterpreter::make(calendarFor(settings), locale, settings.detector);
}

Json rangesJSON(const std::vector<FuzzyRange>& ranges) {
    Json out = Json::array();
    for (const auto& range : ranges) {
        out.push_back({range.lowerBound, range.upperBound});
    }
    return out;
}

Json queryJSON(const PaletteQuery& query) {
    Json out = {{"raw", query.raw}, {"text", query.text}, {"isEmpty", query.isEmpty()}};
    if (query.dateRange) {
        out["dateRange"] = {{"start", query.dateRange->start.iso8601()}, {"end", query.dateRange->end.iso8601()}};
        out["granularity"] = toString(*query.granularity);
        out["datePhrase"] = *query.datePhrase;
    }
    return out;
}

Json readJSONFile(const std::string& path) {
    std::ifstream stream(path);
    if (!stream) {
        throw std::runtime_error("cannot read " + path);
    }
    return Json::parse(stream);
}

int interpret(const Settings& settings, const std::vector<std::string>& args) {
    if (args.size() != 1) {
        throw UsageError("interpret takes one TEXT");
    }
    std::cout << queryJSON(interpreterFor(settings).interpret(args[0], settings.now)).dump(2) << "\n";
    return 0;
}

int rank(const Settings& settings, std::vector<std::string> args) {
    std::optional<std::size_t> limit;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--limit") {
            if (i + 1 >= args.size()) {
                throw UsageError("--limit takes a number");
            }
            const long long value = std::stoll(args[i + 1]);
            if (value < 0) {
                throw UsageError("--limit must not be negative");
            }
            limit = static_cast<std::size_t>(value);
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            break;
        }
    }
    if (args.size() != 2) {
        throw UsageError("rank takes CANDIDATES.Json and TEXT");
    }
    std::vector<PaletteCandidate> candidates;
    for (const auto& item : readJSONFile(args[0])) {
        std::optional<std::string> keywords;
        if (item.contains("keywords")) {
            keywords = item.at("keywords").get<std::string>();
        }
        std::optional<Date> date;
        if (item.contains("date")) {
            date = Date::parseISO8601(item.at("date").get<std::string>());
        }
        candidates.emplace_back(item.at("id").get<std::string>(), item.at("title").get<std::string>(), keywords, date);
    }
    const PaletteQuery query = interpreterFor(settings).interpret(args[1], settings.now);
    // The weights the application's command palette uses.
    const PaletteRanker ranker{0.25, 21, 0.6};
    Json results = Json::array();
    for (const auto& result : ranker.rank(candidates, query, settings.now, limit)) {
        results.push_back({{"id", result.id},
                           {"score", result.score},
                           {"ranges", rangesJSON(result.titleRanges)},
                           {"reason", toString(result.reason)}});
    }
    std::cout << Json{{"query", queryJSON(query)}, {"results", results}}.dump(2) << "\n";
    return 0;
}

int silencePlan(const std::vector<std::string>& args) {
    std::optional<std::string> microphone;
    std::optional<std::string> folder;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--microphone" && i + 1 < args.size()) {
            microphone = args[++i];
        } else if (!folder) {
            folder = args[i];
        } else {
            throw UsageError("silence-plan takes MEETING_FOLDER [--microphone ID]");
        }
    }
    if (!folder) {
        throw UsageError("silence-plan takes MEETING_FOLDER [--microphone ID]");
    }
    const Meeting meeting = Archive::read(*folder);
    const auto transcripts = TranscriptArtifacts::loadAll(*folder);
    const auto plan = SilenceSkipPlanner::plan(meeting, transcripts, microphone,
                                               SilenceSkipPlanner::Configuration::standard());
    Json intervals = Json::array();
    for (const auto& interval : plan.intervals) {
        intervals.push_back({{"start", interval.start}, {"end", interval.end}});
    }
    std::cout << Json{{"meetingID", meeting.id()},
                      {"intervals", intervals},
                      {"duration", plan.duration},
                      {"skippedDuration", plan.skippedDuration()},
                      {"untranscribedSourceIDs", plan.untranscribedSourceIDs},
                      {"hasTranscript", plan.hasTranscript},
                      {"listeningDuration", plan.listeningDuration(1, true)}}
                     .dump(2)
              << "\n";
    return 0;
}

int timestamp(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        throw UsageError("timestamp takes one TEXT");
    }
    const auto seconds = ReviewTimestamp::parse(args[0]);
    Json out = {{"text", args[0]}};
    if (seconds) {
        out["seconds"] = *seconds;
        out["formatted"] = ReviewTimestamp::format(*seconds);
    } else {
        out["seconds"] = nullptr;
    }
    std::cout << out.dump(2) << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        Settings settings;
        std::vector<std::string> args(argv + 1, argv + argc);
        std::size_t i = 0;
        const auto value = [&](const std::string& option) {
            if (i + 1 >= args.size()) {
                throw UsageError(option + " takes a value");
            }
            return args[++i];
        };
        for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
            const std::string option = args[i];
            if (option == "--now") {
                const auto now = Date::tryParseISO8601(value(option));
                if (!now) {
                    throw UsageError("--now takes an ISO 8601 date-time such as 2026-03-10T15:00:00Z");
                }
                settings.now = *now;
            } else if (option == "--tz") {
                settings.zone = value(option);
            } else if (option == "--first-weekday") {
                settings.firstWeekday = parseWeekday(value(option));
            } else if (option == "--locale") {
                settings.locale = value(option);
            } else if (option == "--no-detector") {
                settings.detector = false;
            } else {
                throw UsageError("unknown option " + option);
            }
        }
        if (i >= args.size()) {
            throw UsageError("no command");
        }
        const std::string command = args[i];
        const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
        if (command == "interpret") {
            return interpret(settings, rest);
        }
        if (command == "rank") {
            return rank(settings, rest);
        }
        if (command == "silence-plan") {
            return silencePlan(rest);
        }
        if (command == "timestamp") {
            return timestamp(rest);
        }
        throw UsageError("unknown command " + command);
    } catch (const UsageError& error) {
        std::cerr << "search-values-console: " << error.what() << "\n"
                  << "usage: search-values-console [--now ISO8601] [--tz ZONE] [--first-weekday N] [--locale ID]"
                     " [--no-detector] interpret|rank|silence-plan|timestamp ...\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "search-values-console: " << error.what() << "\n";
        return 1;
    }
}
