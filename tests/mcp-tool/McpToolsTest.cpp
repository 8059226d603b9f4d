// The six tools and the meeting resources, called through the server's
// tool gate with a library written as the application writes one.
#include "MirvakCore/archive/library/manifest/CalendarTextBounds.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/search/HashedSentenceEmbedder.h"
#include "MirvakCore/search/SemanticIndexStore.h"
#include "MirvakCore/search/SemanticPassageChunker.h"
#include "MirvakCore/search/SemanticSearchEngine.h"
#include "MirvakCore/surfaces/MCPServer.h"
#include "MirvakCore/surfaces/MCPSettings.h"
#include "MirvakCore/surfaces/MCPText.h"
#include "MirvakCore/surfaces/MCPToolCatalogue.h"
#include "MirvakCore/surfaces/MirvakDeepLink.h"
#include "tests/mcp-tool/McpLibrary.h"
#include "tests/mcp-tool/McpProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <tuple>

namespace mirvak {
namespace {

using Json = nlohmann::json;
using test::McpLibrary;
using test::McpProcess;
using test::MeetingSpec;
using test::TemporaryFolder;

// Handed over as a function, without being called, to the servers and to the index-writing engines
// below. Both sides therefore embed with the same kind of embedder. A query vector can be compared
// with stored passage vectors just because the same embedder made both, so a change here has to
// reach the servers and the writers alike.
std::shared_ptr<const SentenceEmbedder> embedder() {
    return std::make_shared<HashedSentenceEmbedder>();
}

// Each test gets a fresh library in its own folder and fills it before asking anything. The
// helpers `call` and `failure` go straight to `callTool`. Tests that care about the written line
// or its size use `handle` instead.
class McpTools : public ::testing::Test {
protected:
    // The library's root is derived from `folder`, so `folder` has to be constructed first; the
    // member order below ensures that. Access is switched on here, ahead of the first server.
    McpTools() : library(folder.path() / "library") { library.access(true); }

    // Built on first use and then kept, so a test can lay out its library first, and every later
    // call in that test meets the same running server. Tests that change files between two calls
    // rely on this to show that the running server notices.
    MCPServer& server() {
        if (!server_) {
            server_ = std::make_unique<MCPServer>(library.root(), "test", std::nullopt, embedder);
        }
        return *server_;
    }
    // The result object of a call that succeeds.
    Json call(const std::string& tool, Json arguments = Json::object()) {
        const Json result = server().callTool(tool, arguments);
        // A successful result carries no `isError` key, so the presence of the key counts as
        // failure whatever its value. After a failure the caller receives JSON null, and the
        // message recorded here shows the tool, its arguments and the real answer.
        if (result.contains("isError")) {
            ADD_FAILURE() << tool << " " << arguments.dump() << ": " << result.dump();
            return nullptr;
        }
        return result["structuredContent"];
    }
    // The message of a call that fails.
    std::string failure(const std::string& tool, Json arguments) {
        const Json result = server().callTool(tool, arguments);
        // `value` supplies false when the key is missing, so an unexpected success is reported
        // with its arguments instead of throwing on the lookup.
        if (!result.value("isError", false)) {
            ADD_FAILURE() << tool << " " << arguments.dump() << " did not fail: " << result.dump();
            return {};
        }
        return result["content"][0]["text"];
    }
    // Keeps the ids in the order of the answer, so comparing with an expected vector checks the
    // sorting as well as the filtering.
    std::vector<std::string> listed(Json arguments = Json::object()) {
        std::vector<std::string> ids;
        const Json answer = call("list_meetings", std::move(arguments));
        for (const Json& meeting : answer["meetings"]) {
            ids.push_back(meeting["meetingId"]);
        }
        return ids;
    }
    std::filesystem::path add(MeetingSpec spec) { return library.add(spec); }

    // The order of these members matters. `library` needs the path of `folder`, and destruction
    // runs in reverse, so the server goes first, then the library, then the folder that both of
    // them use.
    TemporaryFolder folder;
    McpLibrary library;

private:
    std::unique_ptr<MCPServer> server_;
};

// The three meetings start on successive days, newest first, so the expected ids also show what a
// limit keeps: the newest ones.
TEST_F(McpTools, ListReadsItsLimitAndTitleAsTheArgumentRulesSay) {
    add({.id = "m1", .title = "Kickoff", .startedAt = "2026-10-03T09:00:00Z"});
    add({.id = "m2", .title = "Budget review", .startedAt = "2026-10-02T09:00:00Z"});
    add({.id = "m3", .title = "Café chat", .startedAt = "2026-10-01T09:00:00Z"});
    // Columns: the arguments, the meetings listed.
    const std::vector<std::pair<Json, std::vector<std::string>>> cases{
        {Json::object(), {"m1", "m2", "m3"}},
        {{{"limit", 0}}, {"m1"}},
        {{{"limit", 2.9}}, {"m1", "m2"}},
        {{{"limit", 10000}}, {"m1", "m2", "m3"}},
        {{{"limit", nullptr}}, {"m1", "m2", "m3"}},
        {{{"title", "CAFE"}}, {"m3"}},
        {{{"title", "review budget"}}, {"m2"}},
        {{{"title", "-- !!"}}, {}},
        {{{"title", "    "}}, {"m1", "m2", "m3"}},
        {{{"title", "Kickoff " + std::string(993, '?') + " zzz"}}, {"m1"}},
    };
    // A limit of 0 still lists one meeting, 2.9 is cut to 2, and null counts as not given. Titles
    // match by words, in any order, with case and accents folded: "CAFE" finds "Café chat".
    // Punctuation alone matches nothing, while blanks alone mean no filter. In the last row "zzz"
    // begins after 8 + 993 + 1 = 1002 characters and is in no title, so the row passes only when
    // the argument is cut before that point.
    for (const auto& [arguments, expected] : cases) {
        // The last row's argument is over a thousand characters long; the cut keeps the trace
        // readable.
        SCOPED_TRACE(arguments.dump().substr(0, 80));
        EXPECT_EQ(listed(arguments), expected);
    }
    // `total` counts the meetings that match before the limit is applied, `returned` those in the
    // answer. With three meetings and a limit of 1 they differ, which a test with a generous limit
    // would not show.
    const Json answer = call("list_meetings", {{"limit", 1}});
    EXPECT_EQ(answer["total"], 3);
    EXPECT_EQ(answer["returned"], 1);
    // Columns: the arguments, the message.
    const std::vector<std::pair<Json, std::string>> refusals{
        {{{"limit", true}}, "`limit` must be a non-negative number."},
        {{{"limit", -1}}, "`limit` must be a non-negative number."},
        {{{"limit", "10"}}, "`limit` must be a non-negative number."},
        {{{"title", 5}}, "`title` must be a string."},
        {{{"from", "20/10/2026"}}, "`from` must be a date like 2026-10-20 or an ISO 8601 date-time."},
        {{{"from", 20261020}}, "`from` must be a string."},
        {{{"limit", -1}, {"from", 3}}, "`limit` must be a non-negative number."},
    };
    // Types are not converted: true and "10" are refused as limits. The last row has two bad
    // arguments and expects the message about `limit`, which fixes the order of the checks as
    // `limit` before `from`.
    for (const auto& [arguments, message] : refusals) {
        SCOPED_TRACE(arguments.dump());
        EXPECT_EQ(failure("list_meetings", arguments), message);
    }
}

TEST_F(McpTools, LocalDaysAndInstantsBoundTheScope) {
    // In October New York is four hours behind UTC, so the local day 2026-10-20 runs from
    // 04:00:00Z on that date up to 04:00:00Z on the next. The zone has to be in place before the
    // calls, since a date without a time is read in local time.
    test::ScopedTimeZone zone("America/New_York");
    add({.id = "midnight", .startedAt = "2026-10-20T04:00:00Z"}); // local 00:00:00
    add({.id = "late", .startedAt = "2026-10-21T03:59:59Z"});     // local 23:59:59
    add({.id = "next", .startedAt = "2026-10-21T04:00:00Z"});     // local 00:00:00 next day
    add({.id = "before", .startedAt = "2026-10-20T03:59:59Z"});   // local 23:59:59 the day before
    add({.id = "noon", .startedAt = "2026-10-20T12:00:00Z"});
    // Columns: the arguments, the meetings kept.
    const std::vector<std::pair<Json, std::vector<std::string>>> cases{
        {{{"from", "2026-10-20"}}, {"next", "late", "noon", "midnight"}},
        {{{"to", "2026-10-20"}}, {"late", "noon", "midnight", "before"}},
        {{{"from", "2026-10-20"}, {"to", "2026-10-20"}}, {"late", "noon", "midnight"}},
        {{{"to", "2026-10-20T12:00:00Z"}}, {"midnight", "before"}},
        {{{"from", "2026-10-20T12:00:00+00:00"}, {"to", "2026-10-20T23:59:59.5-04:00"}}, {"late", "noon"}},
    };
    // A date as `to` takes in that whole local day, while an instant as `to` is exclusive:
    // 12:00:00Z drops "noon". `from` is inclusive in both forms. In the last row 23:59:59.5-04:00
    // is 03:59:59.5Z, half a second after "late"; if the fraction were ignored, the exclusive end
    // would fall on "late" itself and drop it. The expected ids run newest first, not in the order
    // they were added.
    for (const auto& [arguments, expected] : cases) {
        SCOPED_TRACE(arguments.dump());
        EXPECT_EQ(listed(arguments), expected);
    }
}

TEST_F(McpTools, CollectionsMatchByFoldedNameOrExactId) {
    add({.id = "a", .startedAt = "2026-10-02T09:00:00Z"});
    add({.id = "b", .startedAt = "2026-10-01T09:00:00Z"});
    // Each collection holds one meeting, so the id in the answer tells which collection was
    // matched.
    library.collections({{"ID-1", "Clientès", {"a"}}, {"ID-2", "Team", {"b"}}});
    // Columns: the collection argument, the meetings kept.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"CLIENTES", {"a"}},
        {"clientès", {"a"}},
        {"ID-2", {"b"}},
        {"id-2", {}},
        {"Nobody", {}},
    };
    // Names are compared with case and accents folded, ids exactly, which is why "id-2" finds
    // nothing although "ID-2" does. An unknown collection gives an empty list, not an error.
    for (const auto& [collection, expected] : cases) {
        SCOPED_TRACE(collection);
        EXPECT_EQ(listed({{"collection", collection}}), expected);
    }
    // Asked for by its id, the collection still comes back under its name, spelled as it was saved
    // and not folded.
    EXPECT_EQ(call("list_meetings", {{"collection", "ID-1"}})["meetings"][0]["collections"], Json::array({"Clientès"}));
}

// A `meeting_id` may be a plain id or a meeting link, and the rows mark the border between the two
// readings and the message each failure gives.
TEST_F(McpTools, MeetingIdsAreIdsOrMeetingLinks) {
    add({.id = "ABC", .title = "Found"});
    // Columns: meeting_id, the message (empty: found).
    const std::vector<std::pair<Json, std::string>> cases{
        {"ABC", ""},
        {"  ABC  ", ""},
        {"mirvak://meeting/ABC?t=90", ""},
        {"mirvak://meeting/ABC", ""},
        {"mirvak://search?q=x", "`meeting_id` is not a mirvak://meeting link."},
        {"mirvak:nonsense", "`meeting_id` is not a mirvak://meeting link."},
        {"MIRVAK://meeting/ABC",
         "No meeting with id MIRVAK://meeting/ABC. Use list_meetings or search_meetings to find meeting ids."},
        {"abc", "No meeting with id abc. Use list_meetings or search_meetings to find meeting ids."},
        {"", "`meeting_id` is required."},
        {nullptr, "`meeting_id` is required."},
        {7, "`meeting_id` must be a string."},
    };
    for (const auto& [id, message] : cases) {
        SCOPED_TRACE(id.dump());
        const Json arguments{{"meeting_id", id}};
        if (message.empty()) {
            EXPECT_EQ(call("get_summary", arguments)["title"], "Found");
        } else {
            EXPECT_EQ(failure("get_summary", arguments), message);
        }
    }
}

TEST_F(McpTools, ParticipantsComeFromTheEventAndTheSpeakers) {
    CalendarEvent event;
    event.title = "Planning";
    event.provider = CalendarProvider::google;
    event.organizer = CalendarAttendee{"Dana Lee", "dana@example.com", false};
    // One attendee for each case: the user's own entry, an address without a name, the organizer
    // again in other letter case without an address, and an entry with neither name nor address.
    event.attendees = {CalendarAttendee{"Me", "me@example.com", true},
                       CalendarAttendee{std::nullopt, "eve.smith@example.com", false},
                       CalendarAttendee{"DANA LEE", std::nullopt, false},
                       CalendarAttendee{std::nullopt, std::nullopt, false}};
    const auto planned = add({.id = "planned", .startedAt = "2026-10-02T09:00:00Z", .calendarEvent = event});
    // The track decides what a line without a speaker is called: "u3" on the app track becomes
    // "Others", and "v1" on the mic track becomes "You". Each named speaker and "You" talk for 10
    // seconds and "Others" for 5, which sets up the sorting checked below.
    McpLibrary::transcript(planned, "planned", "app", "r1",
                           {McpLibrary::line("u1", 0, 10, "hello", "Zoe"), McpLibrary::line("u2", 10, 20, "hi", "Bob"),
                            McpLibrary::line("u3", 20, 25, "ok")});
    McpLibrary::transcript(planned, "planned", "mic", "r2", {McpLibrary::line("v1", 25, 35, "right")});
    // This meeting has no event and no named speaker, so it shows what is left when neither source
    // gives a name.
    const auto alone = add({.id = "alone", .startedAt = "2026-10-01T09:00:00Z"});
    McpLibrary::transcript(alone, "alone", "app", "r3", {McpLibrary::line("w1", 0, 5, "words")});
    McpLibrary::transcript(alone, "alone", "mic", "r4", {McpLibrary::line("w2", 5, 9, "mine")});

    // Columns: participant, meetings kept.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"eve.smith", {"planned"}},
        {"dana lee", {"planned"}},
        {"DANA@EXAMPLE", {"planned"}},
        {"zoe", {"planned"}},
        {"You", {}},
        {"Others", {}},
        {"Attendee", {"planned"}},
        {"me@example.com", {}},
    };
    // A participant matches on part of a name or address, with case folded. "You" and "Others" are
    // labels and not people, so they match nothing, and the user's own address does not match
    // either. The nameless invitee can be found under its placeholder "Attendee".
    for (const auto& [participant, expected] : cases) {
        SCOPED_TRACE(participant);
        EXPECT_EQ(listed({{"participant", participant}}), expected);
    }
    // This is the list the filter searches. The organizer comes first, "DANA LEE" is merged into
    // "Dana Lee", the user's own entry is left out, and an invitee with no name goes by the
    // address. The speakers follow sorted by name: Bob before Zoe, although Zoe speaks first.
    // Entry 0 is the newest meeting, "planned".
    EXPECT_EQ(server().participantNames(server().reader().entries({true, {}}).at(0)),
              (std::vector<std::string>{"Dana Lee", "dana@example.com", "eve.smith@example.com", "Attendee", "Bob",
                                        "Zoe"}));

    const Json answer = call("get_participants", {{"meeting_id", "planned"}});
    EXPECT_EQ(answer["calendarEvent"], (Json{{"title", "Planning"}, {"provider", "google"}}));
    EXPECT_EQ(answer["organizer"], (Json{{"name", "Dana Lee"}, {"email", "dana@example.com"}, {"isYou", false}}));
    // Unlike the filter's list, the invitees are given as the event has them: the user's own entry
    // and the repeated Dana Lee both stay, so there are four. The size is asserted first because
    // the next lines index up to 3.
    ASSERT_EQ(answer["invitees"].size(), 4u);
    EXPECT_EQ(answer["invitees"][0], (Json{{"name", "Me"}, {"email", "me@example.com"}, {"isYou", true}}));
    // The missing address is left out as a key, not written as null, and the missing name is
    // replaced by the placeholder.
    EXPECT_EQ(answer["invitees"][3], (Json{{"name", "Attendee"}, {"isYou", false}}));
    // Sorted by talk time, longest first, with ties broken by name: Bob, You and Zoe at 10 seconds
    // each, then Others at 5. The order of keys within an object does not matter here, since JSON
    // objects compare by content.
    EXPECT_EQ(answer["speakers"], Json::parse(R"([{"isYou":false,"name":"Bob","talkSeconds":10.0},
        {"isYou":true,"name":"You","talkSeconds":10.0},{"isYou":false,"name":"Zoe","talkSeconds":10.0},
        {"isYou":false,"name":"Others","talkSeconds":5.0}])"));
    EXPECT_EQ(answer["note"], "Invitees come from the linked calendar event and may not have attended. Speaker names "
                              "come from transcript attribution; \"Others\" is unattributed audio.");
    // Without an event `invitees` is still there as an empty array, so a client can loop over it
    // unconditionally, whereas `calendarEvent` and `organizer` are absent altogether.
    const Json without = call("get_participants", {{"meeting_id", "alone"}});
    EXPECT_EQ(without["invitees"], Json::array());
    EXPECT_FALSE(without.contains("calendarEvent") || without.contains("organizer"));
    EXPECT_TRUE(server().participantNames(server().reader().entries({true, {}}).at(1)).empty());
}

TEST_F(McpTools, KeywordSearchCapsEachMeetingAndKeepsPhrasesWhole) {
    const auto busy = add({.id = "busy", .title = "Budget planning", .startedAt = "2026-10-02T09:00:00Z"});
    std::vector<TranscriptUtterance> lines;
    // All twelve lines contain the searched word, well over what one meeting may contribute, and
    // their numbers show which ones were kept.
    for (int index = 0; index < 12; ++index) {
        lines.push_back(McpLibrary::line("u" + std::to_string(index), index * 10.0, index * 10.0 + 5,
                                         "the budget line " + std::to_string(index), "Ana"));
    }
    McpLibrary::transcript(busy, "busy", "app", "r1", lines);
    const auto other = add({.id = "other", .title = "Retro", .startedAt = "2026-10-01T09:00:00Z"});
    McpLibrary::transcript(other, "other", "app", "r2",
                           {McpLibrary::line("x1", 3, 4, "we keep the next quarter budget", "Bo"),
                            McpLibrary::line("x2", 5, 6, "next to the quarter", "Bo"),
                            McpLibrary::line("x3", 7, 8, std::string(501, 'b') + " budget", "Bo")});

    const Json all = call("search_meetings", {{"query", "budget"}, {"mode", "keyword"}});
    ASSERT_EQ(all["results"].size(), 7u) << all.dump();
    EXPECT_EQ(all["keywordMatches"], 7);
    EXPECT_EQ(all["meaningMatches"], 0);
    EXPECT_EQ(all["meaningSearch"], "not requested");
    // A title match belongs to no moment, so it has no start, end or speaker, and its link carries
    // no time. A line match, compared further down, has all of these.
    EXPECT_EQ(all["results"][0], (Json{{"meetingId", "busy"},
                                       {"title", "Budget planning"},
                                       {"startedAt", "2026-10-02T09:00:00Z"},
                                       {"match", "title"},
                                       {"text", "Budget planning"},
                                       {"link", "mirvak://meeting/busy"}}));
    EXPECT_EQ(all["results"][4]["text"], "the budget line 3") << "title and four lines";
    EXPECT_EQ(all["results"][5], (Json{{"meetingId", "other"},
                                       {"title", "Retro"},
                                       {"startedAt", "2026-10-01T09:00:00Z"},
                                       {"match", "keyword"},
                                       {"text", "we keep the next quarter budget"},
                                       {"link", "mirvak://meeting/other?t=3"},
                                       {"startSeconds", 3.0},
                                       {"endSeconds", 4.0},
                                       {"speaker", "Bo"}}));
    // The line has 501 + 7 = 508 characters. The answer keeps 499 and adds the ellipsis, which
    // makes 500, so here the searched word itself falls in the part cut away.
    EXPECT_EQ(all["results"][6]["text"], std::string(499, 'b') + "…") << "clipped";

    // No mode is given, and the title match already fills the single place. Meaning search is then
    // reported as "not requested", though the next call, also without a mode but with room left,
    // reports "not indexed".
    const Json one = call("search_meetings", {{"query", "budget"}, {"limit", 1}});
    ASSERT_EQ(one["results"].size(), 1u);
    EXPECT_EQ(one["results"][0]["match"], "title");
    EXPECT_EQ(one["meaningSearch"], "not requested");

    // Inside quotes the words have to stand next to each other in that order. "x1" has "next
    // quarter"; "x2" has both words, but apart, and must not be found.
    const Json phrase = call("search_meetings", {{"query", "\"next quarter\""}});
    ASSERT_EQ(phrase["results"].size(), 1u);
    EXPECT_EQ(phrase["results"][0]["startSeconds"], 3.0);
    EXPECT_EQ(phrase["meaningSearch"], "not indexed");

    // Columns: arguments, message.
    const std::vector<std::pair<Json, std::string>> refusals{
        {{{"query", "  "}}, "`query` is required."},
        {Json::object(), "`query` is required."},
        {{{"query", "x"}, {"mode", "Keyword"}}, "`mode` must be auto, keyword or semantic."},
        {{{"query", "!!"}}, "`query` needs at least one word."},
        {{{"query", "!!"}, {"mode", "keyword"}}, "`query` needs at least one word."},
        {{{"query", "!!"}, {"mode", "semantic"}},
         "No meetings are indexed for meaning search yet. Open Mirvak and turn on Search by meaning in the archive "
         "search field to build the index, or use mode \"keyword\"."},
    };
    // A blank query counts as missing, and modes are compared case-sensitively. "!!" holds no
    // word, which is refused in the default and keyword modes. In semantic mode the missing index
    // is reported instead, so that check comes before the one for words.
    for (const auto& [arguments, message] : refusals) {
        SCOPED_TRACE(arguments.dump());
        EXPECT_EQ(failure("search_meetings", arguments), message);
    }
}

TEST_F(McpTools, MeaningSearchUsesAnIndexTheApplicationWritesWhileTheServerRuns) {
    const auto folderOf = add({.id = "plan", .title = "Roadmap", .startedAt = "2026-10-02T09:00:00Z"});
    std::vector<TranscriptUtterance> lines;
    const std::vector<std::string> texts{
        "we talked about hiring two engineers for the mobile team next spring",
        "the marketing campaign for the launch needs a bigger budget and more designers",
        "our customers asked for offline support in the mobile application",
        "finance approved the hiring plan and the campaign budget for next year",
    };
    // The four texts repeat every 4 × 15 = 60 seconds, so the line with both "hiring" and
    // "engineers" returns once a minute. Keyword matches are thus already more than 30 seconds
    // apart, as the spacing check below needs.
    for (std::size_t index = 0; index < 24; ++index) {
        lines.push_back(McpLibrary::line("u" + std::to_string(index), index * 15.0, index * 15.0 + 14,
                                         texts[index % texts.size()], "Ana"));
    }
    McpLibrary::transcript(folderOf, "plan", "app", "r1", lines);

    // This call matters for its timing as much as for its answer: it creates the server while no
    // index exists. The "used" further down then shows that an index written later is picked up
    // without a restart.
    EXPECT_EQ(call("search_meetings", {{"query", "recruiting engineers"}})["meaningSearch"], "not indexed");

    // The application indexes the library while the server runs.
    const SemanticIndexStore store(SemanticIndexStore::defaultDirectory(library.root()));
    // A second engine with its own chunker stands in for the application. It shares nothing with
    // the server but the library's index directory and the embedder function.
    SemanticSearchEngine writer(store, SemanticPassageChunker(25, 60, 20.0), false, embedder);
    // The progress callback has nothing to wait for and returns an empty future. `get` blocks
    // until the update is done, so the search that follows meets a finished index and not a race.
    const SemanticIndexReport report =
        writer.update({{"plan", folderOf}}, [](const SemanticIndexProgress&) { return std::future<void>(); }).get();
    ASSERT_EQ(report.indexedMeetingCount, 1) << testing::PrintToString(report.problems);

    const Json answer = call("search_meetings", {{"query", "hiring engineers"}, {"mode", "auto"}});
    EXPECT_EQ(answer["meaningSearch"], "used");
    // Guards the loop below, whose checks on score and link would otherwise pass without ever
    // meeting a meaning hit.
    ASSERT_GT(answer["meaningMatches"].get<int>(), 0) << answer.dump();
    std::vector<double> starts;
    for (const Json& item : answer["results"]) {
        // A title match has no start. The value -1000 puts it far more than 30 seconds from any
        // real offset, so it takes part in the comparison without upsetting it.
        const double start = item.contains("startSeconds") ? item["startSeconds"].get<double>() : -1000.0;
        for (const double earlier : starts) {
            EXPECT_GE(std::fabs(start - earlier), 30.0) << "no meaning hit near an earlier item";
        }
        starts.push_back(start);
        if (item["match"] == "meaning") {
            const double score = item["score"];
            // Rounding a number that already has three decimals changes nothing, so equality shows
            // that the server rounded the score before sending it.
            EXPECT_EQ(score, *mcp::rounded(score, 3));
            EXPECT_EQ(item["link"], "mirvak://meeting/plan?t=" + *MirvakDeepLink::formatOffset(start));
        }
    }
    // In semantic mode the keyword search contributes nothing, even though the same words do occur
    // in the transcript.
    EXPECT_EQ(call("search_meetings", {{"query", "hiring engineers"}, {"mode", "semantic"}})["keywordMatches"], 0);
}

TEST_F(McpTools, AMeaningHitNearAnEarlierItemOfItsMeetingIsDropped) {
    // Silences longer than the chunker's gap keep each line a passage of its
    // own, starting at 0, 20.6 and 41.2 seconds.
    const auto meetingFolder = add({.id = "zoo", .title = "Field notes"});
    // The silences last 20.6 - 0.5 = 20.1 and 41.2 - 21 = 20.2 seconds, just over the chunker's
    // 20. All three lines are close in meaning to the query used below, but just the first
    // contains "patterns" and can match it as keywords.
    McpLibrary::transcript(meetingFolder, "zoo", "app", "r1",
                           {McpLibrary::line("u1", 0, 0.5, "zebra migration patterns observed", "Ana"),
                            McpLibrary::line("u2", 20.6, 21, "zebra migration seen here", "Ana"),
                            McpLibrary::line("u3", 41.2, 42, "zebra migration noted today", "Ana")});
    // A second meeting with a similar line at second 0, the same offset as the keyword match in
    // "zoo". It tells a window kept for each meeting from one kept across the whole answer.
    const auto other = add({.id = "park", .title = "Park", .startedAt = "2026-10-19T09:00:00Z"});
    McpLibrary::transcript(other, "park", "app", "r2", {McpLibrary::line("v1", 0, 0.5, "zebra migration again", "Bo")});
    const SemanticIndexStore store(SemanticIndexStore::defaultDirectory(library.root()));
    SemanticSearchEngine writer(store, SemanticPassageChunker(25, 60, 20.0), false, embedder);
    writer.update({{"zoo", meetingFolder}, {"park", other}},
                  [](const SemanticIndexProgress&) { return std::future<void>(); })
        .get();
    // Asks the engine directly first. If it never found the line at 20.6 seconds, the absence of
    // that line from the tool's answer would prove nothing about the dropping.
    bool engineFindsTheMiddleLine = false;
    for (const SemanticSearchResult& hit :
         writer.search("zebra migration patterns", std::set<std::string>{"zoo"}, SemanticSearchOptions(10, 0.12f, 3, 5.0))
             .get()) {
        engineFindsTheMiddleLine = engineFindsTheMiddleLine || hit.start == 20.6;
    }
    ASSERT_TRUE(engineFindsTheMiddleLine) << "the engine itself returns the hit the tool drops";

    const Json answer = call("search_meetings", {{"query", "zebra migration patterns"}});
    EXPECT_EQ(answer["meaningSearch"], "used");
    std::vector<std::pair<std::string, double>> found;
    for (const Json& item : answer["results"]) {
        found.emplace_back(item["match"], item.value("startSeconds", -1000.0));
    }
    // The keyword match at 0 comes first and is what later hits are measured against. A hit within
    // 30 seconds of it in the same meeting is dropped: 20.6 falls inside, 41.2 outside.
    EXPECT_EQ(found.front(), (std::pair<std::string, double>{"keyword", 0})) << answer.dump();
    EXPECT_EQ(std::count(found.begin(), found.end(), std::pair<std::string, double>{"meaning", 20.6}), 0)
        << "20.6 s after the keyword match: dropped";
    EXPECT_EQ(std::count(found.begin(), found.end(), std::pair<std::string, double>{"meaning", 41.2}), 1)
        << "41.2 s after it: kept";
    // There is one keyword match, so the remaining items have to be meaning hits. The count covers
    // what was kept, not what the engine found before dropping.
    EXPECT_EQ(answer["meaningMatches"], static_cast<int>(found.size()) - 1);
    bool otherMeeting = false;
    for (const Json& item : answer["results"]) {
        otherMeeting = otherMeeting || (item["meetingId"] == "park" && item["startSeconds"] == 0.0);
    }
    EXPECT_TRUE(otherMeeting) << "another meeting at the same second is kept";
}

// Uses no fixture, because the fixture would build a proper library. Here a plain file sits where
// the library folder belongs.
TEST(McpToolsOfALibrary, ThatCannotBeReadAnswerWithTheArchiveFailure) {
    TemporaryFolder folder;
    const std::filesystem::path root = folder.path() / "library";
    test::writeFile(root, "not a folder");
    // Access is saved as on for this root before the server is built, so the failure that comes
    // back is about reading the archive and not about permission.
    MCPSettings(true, {}).save(root);
    MCPServer server(root, "test", std::nullopt, embedder);
    const Json result = server.callTool("list_meetings", Json::object());
    ASSERT_TRUE(result.value("isError", false)) << result.dump();
    // `rfind` with position 0 matches at the very start or not at all, so this is a prefix test.
    // The rest of the message is left open because it depends on the underlying error.
    EXPECT_EQ(result["content"][0]["text"].get<std::string>().rfind("Mirvak could not read the archive: ", 0), 0u);
    // The same failure takes two forms. A tool reports it inside a normal result marked `isError`,
    // while a resource request has no such result and fails as a JSON-RPC error, with -32603 for
    // an internal error.
    const Json listed =
        Json::parse(*server.handle(R"({"jsonrpc":"2.0","id":2,"method":"resources/list"})"))["error"];
    EXPECT_EQ(listed["code"], -32603);
    EXPECT_FALSE(listed["message"].get<std::string>().empty());
}

TEST(McpRounding, HalvesGoAwayFromZeroOnTheWrittenNumber) {
    // Columns: value, decimals, result.
    const std::vector<std::tuple<double, int, double>> cases{
        {0.12345, 3, 0.123},
        {0.5678, 3, 0.568},
        {2.25, 1, 2.3},
        {-2.25, 1, -2.3},
        {89.6, 0, 90},
        {0.05, 1, 0.1},
        {1e-9, 3, 0.0},
        {1234.5, 0, 1235},
    };
    // The ties are the telling rows: 2.25 becomes 2.3 and 1234.5 becomes 1235, where rounding
    // halves to even would give 2.2 and 1234. The negative row shows that halves move away from
    // zero and not simply upwards.
    for (const auto& [value, decimals, result] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(mcp::rounded(value, decimals), result);
    }
    // Infinity has no rounded form and yields no value, so callers have to deal with the empty
    // optional before they write a number.
    EXPECT_EQ(mcp::rounded(std::numeric_limits<double>::infinity(), 3), std::nullopt);
}

// Line "b" is the long one and spans the start of "c", so the rows can tell selection by overlap
// from selection by start time, and show what a small budget does when it meets a long line.
TEST_F(McpTools, TranscriptPagesByCharactersAndRanges) {
    const auto meetingFolder = add({.id = "long"});
    McpLibrary::transcript(meetingFolder, "long", "app", "r1",
                           {McpLibrary::line("a", 0, 60, "opening words", "Ana"),
                            McpLibrary::line("b", 60, 120, std::string(1500, 'x'), "Bo"),
                            McpLibrary::line("c", 83.4, 90, "short answer", "Ana"),
                            McpLibrary::line("d", 130, 140, "closing", "Bo")});
    add({.id = "empty", .startedAt = "2026-10-19T09:00:00Z"});

    const Json whole = call("get_transcript", {{"meeting_id", "long"}});
    EXPECT_EQ(whole["lines"], 4);
    EXPECT_EQ(whole["truncated"], false);
    EXPECT_FALSE(whole.contains("nextFromSeconds"));
    EXPECT_EQ(whole["transcript"].get<std::string>().substr(0, 25), "[0:00] Ana: opening words");

    // Columns: arguments, transcript (prefix), lines, next page start (none: not truncated).
    struct Case {
        Json arguments;
        std::string transcript;
        int lines;
        std::optional<double> next;
    };
    const std::vector<Case> cases{
        {{{"from_seconds", 120}, {"to_seconds", 60}}, "No transcript lines in this range.", 0, std::nullopt},
        {{{"from_seconds", 60}, {"to_seconds", 83.4}}, "[1:00] Bo: xxx", 1, std::nullopt},
        {{{"max_characters", 10}}, "[0:00] Ana: opening words\n", 1, 60.0},
        {{{"from_seconds", 60}, {"max_characters", 10}}, "[1:00] Bo: xxx", 1, 83.4},
        {{{"from_seconds", 83.4}, {"max_characters", 1000}}, "[1:00] Bo: xxx", 1, 83.4},
        {{{"from_seconds", 125}}, "[2:10] Bo: closing\n", 1, std::nullopt},
    };
    // A line belongs to a range when it ends after `from_seconds` and starts before `to_seconds`.
    // From 60 to 83.4 that leaves just "b": "a" ends at 60 and "c" starts at 83.4. A reversed
    // range is answered with a sentence, not an error. With `max_characters` 10 the first line
    // still comes whole, at 26 characters with its newline, and `nextFromSeconds` is the start of
    // the first line left out, here 60.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.arguments.dump());
        // Copied because the row is const and its arguments still lack the meeting id.
        Json arguments = row.arguments;
        arguments["meeting_id"] = "long";
        const Json page = call("get_transcript", arguments);
        EXPECT_EQ(page["transcript"].get<std::string>().substr(0, row.transcript.size()), row.transcript);
        EXPECT_EQ(page["lines"], row.lines);
        EXPECT_EQ(page["truncated"], row.next.has_value());
        if (row.next) {
            EXPECT_EQ(page["nextFromSeconds"], *row.next);
        } else {
            EXPECT_FALSE(page.contains("nextFromSeconds"));
        }
    }
    // A meeting without any transcript says so even when a range is given, instead of claiming
    // that the range is empty.
    EXPECT_EQ(call("get_transcript", {{"meeting_id", "empty"}, {"from_seconds", 5}})["transcript"],
              "This meeting has no transcript yet.");
    EXPECT_EQ(failure("get_transcript", {{"meeting_id", "long"}, {"from_seconds", -1}}),
              "`from_seconds` must be a non-negative number.");
}

TEST_F(McpTools, SummaryIsPresentAbsentOrItsProblem) {
    const auto summarised = add({.id = "s", .startedAt = "2026-10-03T09:00:00Z"});
    SummaryDocument summary = McpLibrary::summary("sum1", "s", "We agreed on the budget.");
    SummaryClaim decision;
    decision.text = "Keep the budget";
    decision.owner = "Ana";
    // The two citations differ in their offsets: 12.5 has to keep its fraction in the link, and 40
    // has to be written there without one.
    decision.evidence = {SummaryCitation{"r1", "app", "u1", 12.5, 15, "keep it"},
                         SummaryCitation{"r1", "app", "u2", 40, 44, "agreed"}};
    summary.decisions = {decision};
    SummaryClaim question;
    question.text = "Who pays?";
    summary.questions = {question};
    McpLibrary::saveSummary(summarised, summary);
    add({.id = "none", .startedAt = "2026-10-02T09:00:00Z"});
    const auto broken = add({.id = "broken", .startedAt = "2026-10-01T09:00:00Z"});
    // A summary folder whose file is not valid JSON. It differs from "none", which has no summary
    // folder of its own making, and the two must not be told to the client in the same words.
    std::filesystem::create_directories(broken / "summaries" / "bad");
    test::writeFile(broken / "summaries" / "bad" / "summary.json", "{");

    const Json present = call("get_summary", {{"meeting_id", "s"}});
    EXPECT_EQ(present["note"], "Generated notes; verify against the recording.");
    EXPECT_EQ(present["summary"]["title"], "Budget review");
    EXPECT_EQ(present["summary"]["createdAt"], "2026-10-20T10:00:00Z");
    EXPECT_EQ(present["summary"]["decisions"][0],
              Json::parse(R"({"evidence":[
                  {"endSeconds":15.0,"link":"mirvak://meeting/s?t=12.5","quote":"keep it","startSeconds":12.5},
                  {"endSeconds":44.0,"link":"mirvak://meeting/s?t=40","quote":"agreed","startSeconds":40.0}],
                  "owner":"Ana","text":"Keep the budget"})"));
    // A claim without an owner leaves the key out, while empty evidence stays as an empty array.
    // The empty action list on the next line follows the same rule.
    EXPECT_EQ(present["summary"]["openQuestions"][0], (Json{{"text", "Who pays?"}, {"evidence", Json::array()}}));
    EXPECT_EQ(present["summary"]["actionItems"], Json::array());

    // A missing summary and an unreadable one are both successful answers with a null `summary`,
    // and `message` tells them apart. `call` would record a failure if either came back as a tool
    // error.
    const Json absent = call("get_summary", {{"meeting_id", "none"}});
    EXPECT_TRUE(absent["summary"].is_null());
    EXPECT_EQ(absent["message"], "This meeting has no summary yet. Summaries are created in Mirvak after transcription.");
    const Json failed = call("get_summary", {{"meeting_id", "broken"}});
    EXPECT_TRUE(failed["summary"].is_null());
    EXPECT_EQ(failed["message"].get<std::string>().rfind("Summary could not be read: ", 0), 0u) << failed.dump();
}

TEST_F(McpTools, ActionItemsFilterByStatusAcrossMeetings) {
    const auto first = add({.id = "m1", .title = "One", .startedAt = "2026-10-03T09:00:00Z"});
    // The item names Ana, but the user assigned it to Carla, and the answer has to show the
    // assigned owner. The offset of 75 supplies both `startSeconds` and the time in the link.
    auto assigned = McpLibrary::item("i1", "Send the deck", "Ana");
    assigned.assignedOwner = "Carla";
    assigned.offset = 75;
    assigned.notes = "before Friday";
    assigned.priority = ActionItemPriority::high;
    McpLibrary::saveActionItems(first, "m1", {assigned, McpLibrary::item("i2", "Book a room", "Bo", true)});
    const auto second = add({.id = "m2", .title = "Two", .startedAt = "2026-10-02T09:00:00Z"});
    McpLibrary::saveActionItems(second, "m2", {McpLibrary::item("i3", "Call the bank", "Dee")});
    // Nothing is saved for this meeting. Its one spoken promise has to be extracted while the tool
    // answers.
    const auto third = add({.id = "m3", .title = "Three", .startedAt = "2026-10-01T09:00:00Z"});
    McpLibrary::transcript(third, "m3", "mic", "r1", {McpLibrary::line("u1", 5, 9, "I will send the report tomorrow.")});

    // With no status given the tool lists open items: the deck, the bank call and the extracted
    // promise. The room is already done, which leaves three. They follow their meetings from
    // newest to oldest, so the extracted one is at index 2.
    const Json open = call("get_action_items");
    EXPECT_EQ(open["status"], "open");
    ASSERT_EQ(open["returned"], 3) << open.dump();
    EXPECT_EQ(open["items"][0], Json::parse(R"({"done":false,"link":"mirvak://meeting/m1?t=75",
        "meetingId":"m1","meetingStartedAt":"2026-10-03T09:00:00Z","meetingTitle":"One","notes":"before Friday",
        "owner":"Carla","priority":"high","source":"saved","startSeconds":75.0,"text":"Send the deck"})"));
    EXPECT_EQ(open["items"][2]["source"], "extracted (not yet reviewed in Mirvak)");
    EXPECT_FALSE(open.contains("meeting"));

    // The limit leaves the extracted item out of the answer, yet the note about extracted items
    // stays. The note therefore reflects the items found, not just those returned.
    const Json one = call("get_action_items", {{"limit", 1}, {"status", "all"}});
    EXPECT_EQ(one["returned"], 1);
    EXPECT_EQ(one["note"], "Items marked extracted come from Mirvak's on-device extractor and have not been reviewed "
                           "in the app.");
    // Naming a meeting sets the date scope aside: "m1" started in 2026, and its item is found
    // although `from` is in 2030. The item has no offset, so it has no link, and as nothing was
    // extracted here, the note is missing too.
    const Json done = call("get_action_items", {{"status", "done"}, {"meeting_id", "m1"}, {"from", "2030-01-01"}});
    ASSERT_EQ(done["returned"], 1);
    EXPECT_EQ(done["items"][0]["text"], "Book a room");
    EXPECT_EQ(done["meeting"]["meetingId"], "m1");
    EXPECT_FALSE(done.contains("note"));
    EXPECT_FALSE(done["items"][0].contains("link"));

    // Null means no meeting was named and covers the library; an empty string is a named but
    // missing id and is refused.
    EXPECT_EQ(call("get_action_items", {{"meeting_id", nullptr}})["returned"], 3) << "the whole library";
    EXPECT_EQ(failure("get_action_items", {{"meeting_id", ""}}), "`meeting_id` is required.");
    EXPECT_EQ(failure("get_action_items", {{"status", "OPEN"}}), "`status` must be open, done or all.");
    // Extracting is read-only. Writing the file here would turn an unreviewed guess into a saved
    // item.
    EXPECT_FALSE(std::filesystem::exists(third / "action-items.json"));

    // One unreadable file must not sink the whole answer. The call still succeeds, and the problem
    // is listed with the title of its meeting in front.
    test::writeFile(second / "action-items.json", "{");
    const Json withProblem = call("get_action_items");
    ASSERT_EQ(withProblem["problems"].size(), 1u);
    EXPECT_EQ(withProblem["problems"][0].get<std::string>().rfind("Two: ", 0), 0u);
}

TEST_F(McpTools, ResourcesListTheNewestHundredAndReadAsMarkdown) {
    // Counting 28 days to a month keeps each date valid and the starts strictly rising. Index 149
    // gives month 1 + 149 / 28 = 6 and day 1 + 149 % 28 = 10, so "m149" is the newest and starts
    // on 2026-06-10.
    for (int index = 0; index < 150; ++index) {
        char started[32];
        std::snprintf(started, sizeof started, "2026-%02d-%02dT09:00:00Z", 1 + index / 28, 1 + index % 28);
        add({.id = "m" + std::to_string(index), .title = "Meeting " + std::to_string(index), .startedAt = started, .duration = index == 149 ? 89.6 : 30});
    }
    const Json listed = server().dispatch("resources/list", Json::object());
    ASSERT_EQ(listed["resources"].size(), 100u);
    // The minutes are whole minutes completed: 89.6 seconds is 1 min and 30 seconds is 0 min.
    // Rounding to the nearest minute would not give the 1 here and the 0 below for the right
    // reason, so both durations are checked.
    EXPECT_EQ(listed["resources"][0], (Json{{"uri", "mirvak://meeting/m149"},
                                            {"name", "Meeting 149"},
                                            {"title", "Meeting 149"},
                                            {"description", "2026-06-10T09:00:00Z · 1 min"},
                                            {"mimeType", "text/markdown"}}));
    EXPECT_EQ(listed["resources"][1]["description"], "2026-06-09T09:00:00Z · 0 min");

    // "m3" is far older than the hundred listed, which shows that the list's bound does not limit
    // reading. The answer repeats the URI as asked, with its time, while the link inside the text
    // goes without one.
    const Json read = server().dispatch("resources/read", {{"uri", "mirvak://meeting/m3?t=90"}});
    EXPECT_EQ(read["contents"][0]["uri"], "mirvak://meeting/m3?t=90");
    EXPECT_EQ(read["contents"][0]["mimeType"], "text/markdown");
    EXPECT_EQ(read["contents"][0]["text"], "# Meeting 3\n\n- Started: 2026-01-04T09:00:00Z (Europe/Lisbon)\n"
                                           "- Duration: 0:30\n- Link: mirvak://meeting/m3\n\n## Transcript\n\n"
                                           "No transcript yet.\n");
    // Uses try and catch because the code and the text of the exception are both checked.
    // `dispatch` throws where `handle` would write an error line, and the failure after the call
    // catches the case where nothing is thrown.
    try {
        server().dispatch("resources/read", {{"uri", "mirvak://meeting/nope"}});
        ADD_FAILURE() << "read an unknown meeting";
    } catch (const MCPProtocolError& error) {
        EXPECT_EQ(error.code(), -32002);
        EXPECT_EQ(error.description(), "Resource not found: mirvak://meeting/nope");
    }
}

TEST_F(McpTools, TheMarkdownCarriesEveryPartAndCutsALongTranscript) {
    CalendarEvent event;
    event.title = "Planning";
    event.attendees = {CalendarAttendee{"Ana", std::nullopt, false}};
    const auto meetingFolder = add({.id = "full", .title = "Plan *it*", .duration = 4000, .calendarEvent = event});
    // Saved with "Clients" first; the expected text has "Accounts, Clients", so the names are
    // sorted for display.
    library.collections({{"C", "Clients", {"full"}}, {"D", "Accounts", {"full"}}});
    SummaryDocument summary = McpLibrary::summary("sum1", "full", "Overview text.");
    SummaryClaim action;
    action.text = "Ship it";
    action.owner = "Bo";
    summary.actions = {action};
    McpLibrary::saveSummary(meetingFolder, summary);
    auto assigned = McpLibrary::item("i1", "Write notes", "Ana", true);
    assigned.assignedOwner = "Carla";
    McpLibrary::saveActionItems(meetingFolder, "full", {assigned, McpLibrary::item("i2", "Call", "Bo")});
    std::vector<TranscriptUtterance> lines;
    const std::string words(990, 'w');
    // Each line is written as 11 characters of time and speaker, 990 of words and a newline, 1002
    // in all. Three hundred of them come to 300,600, well past the 200,000 the transcript may
    // take.
    for (int index = 0; index < 300; ++index) {
        lines.push_back(McpLibrary::line("u" + std::to_string(1000 + index), index, index + 0.5, words, "Bo"));
    }
    McpLibrary::transcript(meetingFolder, "full", "app", "r1", lines);

    const std::string text =
        server().dispatch("resources/read", {{"uri", "mirvak://meeting/full"}})["contents"][0]["text"];
    // The head fixes the order of the parts and some choices within them. The title's asterisks
    // are not escaped, 4000 seconds is written as 1:06:40, the participants join the invitee Ana
    // with the speaker Bo, and the saved item shows its assigned owner Carla.
    const std::string head = "# Plan *it*\n\n- Started: 2026-10-20T09:00:00Z (Europe/Lisbon)\n- Duration: 1:06:40\n"
                             "- Link: mirvak://meeting/full\n- Collections: Accounts, Clients\n- Participants: Ana, Bo\n"
                             "\n## Summary (generated; verify against the recording)\n\nOverview text.\n"
                             "\n### Action items\n\n- Ship it (owner: Bo)\n"
                             "\n## Action items\n\n- [x] Write notes — Carla\n- [ ] Call — Bo\n"
                             "\n## Transcript\n\n[0:00] Bo: ";
    EXPECT_EQ(text.substr(0, head.size()), head);
    const std::string cut = "\n…transcript truncated; use the get_transcript tool with from_seconds for the rest.\n";
    ASSERT_GT(text.size(), cut.size());
    EXPECT_EQ(text.substr(text.size() - cut.size()), cut);
    // 15 is the length of "## Transcript" plus two newlines, so the count starts at the first
    // transcript line.
    const std::size_t transcriptStart = text.find("## Transcript\n\n") + 15;
    const std::int64_t transcriptLength =
        static_cast<std::int64_t>(text.size() - transcriptStart - cut.size()); // ASCII only
    // The cut falls between lines: 199 lines of 1002 characters make 199,398, and one more would
    // pass 200,000. The lower bound allows less than one line of unused room, so a cut that comes
    // too early fails as well. Bytes equal characters here because the ellipsis is part of `cut`,
    // which is already subtracted.
    EXPECT_LE(transcriptLength, 200000);
    EXPECT_GT(transcriptLength, 200000 - 1001);
}

TEST_F(McpTools, AMeetingWhoseIdNoLinkCanCarryIsListedWithoutLinkAndNotAsAResource) {
    // The blank in the id is what keeps it out of a link. The meeting remains an ordinary one in
    // every other respect.
    const auto odd = add({.id = "a b", .title = "Odd", .startedAt = "2026-10-03T09:00:00Z"});
    McpLibrary::transcript(odd, "a b", "app", "r1", {McpLibrary::line("u1", 1, 2, "budget talk", "Ana")});
    add({.id = "fine", .startedAt = "2026-10-02T09:00:00Z"});

    const Json meetings = call("list_meetings")["meetings"];
    ASSERT_EQ(meetings.size(), 2u);
    EXPECT_EQ(meetings[0]["meetingId"], "a b");
    // The link is left out and not written broken, and the meeting can still be read and searched
    // by its id. The resource list has to skip it, because there the link is the resource's name.
    EXPECT_FALSE(meetings[0].contains("link"));
    EXPECT_EQ(meetings[1]["link"], "mirvak://meeting/fine");
    const Json transcript = call("get_transcript", {{"meeting_id", "a b"}});
    EXPECT_EQ(transcript["lines"], 1);
    const Json found = call("search_meetings", {{"query", "budget"}});
    ASSERT_EQ(found["results"].size(), 1u);
    EXPECT_FALSE(found["results"][0].contains("link"));
    const Json resources = server().dispatch("resources/list", Json::object());
    ASSERT_EQ(resources["resources"].size(), 1u);
    EXPECT_EQ(resources["resources"][0]["uri"], "mirvak://meeting/fine");
    const std::string markdown =
        server().dispatch("resources/read", {{"uri", "mirvak://meeting/fine"}})["contents"][0]["text"];
    EXPECT_NE(markdown.find("- Link: mirvak://meeting/fine\n"), std::string::npos);
}

TEST_F(McpTools, ANumberThatIsNotFiniteNeverReachesTheAnswer) {
    // Two huge segment ends overflow the duration to infinity.
    Meeting meeting = McpLibrary::meeting({.id = "huge"});
    // The second segment would end at 1.7e308 + 1.7e308 = 3.4e308, beyond the largest double of
    // about 1.8e308, so the sum becomes infinity.
    meeting.segments.push_back(meeting.segments.front());
    meeting.segments.back().start = 1.7e308;
    meeting.segments.back().duration = 1.7e308;
    // Written through `Archive` directly, since the altered segments go beyond what a
    // `MeetingSpec` is used for here.
    Archive(library.root()).create(meeting);
    const Json answer = call("list_meetings");
    ASSERT_EQ(answer["meetings"].size(), 1u);
    // JSON has no way to write infinity, so the duration falls back to 0, both as a number here
    // and in the description of the resource.
    EXPECT_EQ(answer["meetings"][0]["durationSeconds"], 0.0);
    const Json resources = server().dispatch("resources/list", Json::object());
    EXPECT_EQ(resources["resources"][0]["description"], "2026-10-20T09:00:00Z · 0 min");
    // Goes through `handle` to get the finished line, which then has to parse. The object that
    // `callTool` returns would not show whether a value survives being written out.
    const std::string line = *server().handle(R"({"jsonrpc":"2.0","id":4,"method":"tools/call",)"
                                              R"("params":{"name":"get_transcript","arguments":{"meeting_id":"huge"}}})");
    EXPECT_EQ(Json::parse(line)["id"], 4);
    EXPECT_FALSE(Json::parse(line)["result"].contains("isError")) << line;
}

// The line `handle` answers a tools/call of `tool` with.
std::string toolLine(MCPServer& server, const std::string& tool, const Json& arguments) {
    // Goes through the whole request path, so the length of the returned string is that of the
    // line a client receives, envelope and text copy included.
    const Json request{{"jsonrpc", "2.0"},
                       {"id", 9},
                       {"method", "tools/call"},
                       {"params", {{"name", tool}, {"arguments", arguments}}}};
    return server.handle(request.dump()).value_or("");
}

// An invitation's texts are whatever its sender wrote. A manifest that
// holds a linked event with a 20 MiB title and a 1,000,000-character
// address, as one written before the bounds does, is read bounded: every
// answer stays the size of an ordinary library's instead of carrying the
// title twice in each.
TEST_F(McpTools, AnEventWithAHugeTitleAnswersAtTheSizeOfAnOrdinaryOne) {
    for (int index = 0; index < 20; ++index) {
        add({.id = "m" + std::to_string(index), .startedAt = "2026-10-0" + std::to_string(1 + index % 9) + "T09:00:00Z"});
    }
    CalendarEvent event;
    event.title = "Planning";
    event.provider = CalendarProvider::google;
    event.attendees = {CalendarAttendee{"Dana", "dana@example.com", false},
                       CalendarAttendee{"Eve", "eve@example.com", false}};
    const auto linked = add({.id = "linked", .startedAt = "2026-10-10T09:00:00Z", .calendarEvent = event});
    // The manifest is edited on disk after a normal save, which puts values into it that did not
    // pass through the code that writes events. Both streams are temporaries and close at the end
    // of their statement, so the file is complete before the server reads it.
    nlohmann::json manifest = nlohmann::json::parse(std::ifstream(linked / "manifest.json"));
    manifest["calendarEvent"]["title"] = std::string(20 * 1024 * 1024, 'T');
    manifest["calendarEvent"]["attendees"][1]["email"] = std::string(1'000'000, 'e') + "@example.com";
    std::ofstream(linked / "manifest.json") << manifest.dump();
    // The ellipsis takes three bytes in UTF-8, hence the minus 3: the cut title with its mark
    // comes to exactly `eventTitleLimit` bytes.
    const std::string cutTitle = std::string(eventTitleLimit - 3, 'T') + "…";

    // Each answer holds the cut title once in its object and once in its
    // text; an ordinary library of 21 meetings answers in about 20 KB.
    constexpr std::size_t ordinarySize = 64 * 1024;
    const std::string list = toolLine(server(), "list_meetings", {{"limit", 500}});
    EXPECT_LT(list.size(), ordinarySize);
    const Json listed = Json::parse(list)["result"];
    ASSERT_FALSE(listed.contains("isError")) << list.substr(0, 500);
    ASSERT_EQ(listed["structuredContent"]["meetings"].size(), 21u);
    // "linked" starts on the 10th and the other meetings on the 1st to 9th, so it is the first in
    // the list.
    EXPECT_EQ(listed["structuredContent"]["meetings"][0]["calendarTitle"], cutTitle);

    const std::string participants = toolLine(server(), "get_participants", {{"meeting_id", "linked"}});
    EXPECT_LT(participants.size(), ordinarySize);
    const Json invited = Json::parse(participants)["result"]["structuredContent"];
    EXPECT_EQ(invited["calendarEvent"]["title"], cutTitle);
    // A title that is too long is cut, but an address that is too long is dropped: part of an
    // address would be a different address. Eve keeps her name and loses just the `email` key.
    EXPECT_EQ(invited["invitees"], Json::parse(R"([{"email":"dana@example.com","isYou":false,"name":"Dana"},)"
                                               R"({"isYou":false,"name":"Eve"}])"));

    const std::string search = toolLine(server(), "search_meetings", {{"query", "weekly"}, {"mode", "keyword"}});
    EXPECT_LT(search.size(), ordinarySize);
    EXPECT_EQ(Json::parse(search)["result"]["structuredContent"]["keywordMatches"], 20);
}

// However many people an invitation names, an event keeps the first
// `eventAttendeeLimit` (the user's own entry among them) as it is read, and
// get_participants lists `limit` of those with a count of the rest: 22,000
// invitees at their bounds, once a 40 MB answer that was refused, answer
// through the real mirvak-mcp well within the bound.
TEST_F(McpTools, ManyInviteesAreCutWithACountOfTheRest) {
    CalendarEvent event;
    event.title = "All hands";
    event.provider = CalendarProvider::google;
    // Names and addresses are padded to their exact limits: "@example.com" has 12 characters, so
    // the local part is filled to the limit minus 12. The user's own entry sits at 15,000, far
    // beyond the number an event keeps.
    for (int index = 0; index < 22'000; ++index) {
        std::string name = "Person " + std::to_string(index) + " ";
        name.resize(attendeeNameLimit, 'n');
        std::string email = std::to_string(index) + ".";
        email.resize(attendeeEmailLimit - 12, 'e');
        event.attendees.push_back(CalendarAttendee{name, email + "@example.com", index == 15'000});
    }
    add({.id = "crowded", .calendarEvent = event});
    add({.id = "small"});

    McpProcess tool(folder.path(), {"--archive", library.root().string()});
    // Columns: the limit asked for, invitees listed (none: refused), left
    // out.
    const std::vector<std::tuple<Json, std::optional<std::size_t>, std::optional<int>>> cases{
        {nullptr, 100, 900},
        {1, 1, 999},
        {1.9, 1, 999},
        {1000, 1000, std::nullopt},
        {5000, 1000, std::nullopt},
        {0, std::nullopt, std::nullopt},
        {0.5, std::nullopt, std::nullopt},
        {-1, std::nullopt, std::nullopt},
    };
    // An event keeps 1000 invitees, and the count left out is measured against those: with the
    // default of 100 it is 900, not 21,900. 1.9 is cut to 1, and 5000 is lowered to 1000. Unlike
    // the limit of list_meetings, 0 is refused here, and so is 0.5.
    for (const auto& [limit, listed, leftOut] : cases) {
        SCOPED_TRACE(limit.dump());
        Json arguments{{"meeting_id", "crowded"}};
        // Null in the table stands for leaving the argument out; it is not sent as null.
        if (!limit.is_null()) {
            arguments["limit"] = limit;
        }
        tool.send(Json{{"jsonrpc", "2.0"},
                       {"id", 9},
                       {"method", "tools/call"},
                       {"params", {{"name", "get_participants"}, {"arguments", arguments}}}}
                      .dump());
        const std::string line = tool.receive().value_or("");
        EXPECT_LT(line.size(), MCPServer::maximumAnswerBytes / 4);
        const Json answer = Json::parse(line)["result"];
        if (!listed) {
            EXPECT_EQ(answer["isError"], true) << line.substr(0, 500);
            EXPECT_EQ(answer["content"][0]["text"], "`limit` must be a number of at least 1.");
            continue;
        }
        ASSERT_FALSE(answer.contains("isError")) << line.substr(0, 500);
        const Json& invitees = answer["structuredContent"]["invitees"];
        ASSERT_EQ(invitees.size(), *listed);
        EXPECT_TRUE(std::string(invitees[0]["name"]).starts_with("Person 0 nnn"));
        const std::string note = answer["structuredContent"]["note"];
        if (leftOut) {
            EXPECT_EQ(answer["structuredContent"]["inviteesLeftOut"], *leftOut);
            EXPECT_TRUE(note.ends_with(" invitees are listed; a larger `limit` (at most 1000) lists more.")) << note;
        } else {
            EXPECT_FALSE(answer["structuredContent"].contains("inviteesLeftOut"));
            // The user's own entry, beyond the bound, took the last place.
            EXPECT_EQ(invitees[999]["isYou"], true);
            // The kept entries are 0 to 998 followed by the user's own, so the own entry replaces
            // number 999 and the size stays at 1000.
            EXPECT_TRUE(std::string(invitees[998]["name"]).starts_with("Person 998 nnn"));
        }
    }
    // Those left out where the event came in are no participant of it.
    EXPECT_EQ(tool.structured("list_meetings", {{"participant", "person 998 n"}})["total"], 1);
    // The blank and "n" after the number end it, so that "person 1000" cannot match a longer
    // number such as 10000.
    EXPECT_EQ(tool.structured("list_meetings", {{"participant", "person 1000 n"}})["total"], 0);
    EXPECT_EQ(tool.structured("get_participants", {{"meeting_id", "small"}})["invitees"], Json::array());
    EXPECT_EQ(tool.finish(), (ExitStatus{0, std::nullopt}));
}

// An answer over the bound is refused whole, a tool's as a tool error
// result whose advice names only what that tool takes (get_summary takes
// nothing that makes its answer smaller), a resource's as a failed
// request, each in a line within the bound that the client can read.
TEST_F(McpTools, AnAnswerOverTheBoundIsRefusedWithinIt) {
    // A summary of 17 MiB, which the meeting's resource holds once and
    // get_summary's answer twice (in its object and in its text).
    const auto summarized = add({.id = "summarized"});
    // The 17 MiB text alone is already too much for the resource; the tool's answer holds it
    // twice.
    McpLibrary::saveSummary(summarized, McpLibrary::summary("s1", "summarized", std::string(17 * 1024 * 1024, 'w')));
    add({.id = "small", .startedAt = "2026-10-18T09:00:00Z"});
    // Events whose titles, at their bound, are control characters that
    // each answer writes as six bytes in its object and seven in its text:
    // 500 meetings of them pass the bound, 100 do not.
    CalendarEvent event;
    event.title = std::string(eventTitleLimit, '\x01');
    for (int index = 0; index < 500; ++index) {
        // Two other meetings exist besides these 500 and both are newer, so a list of 500 holds
        // them and 498 of these, still far too much to send.
        add({.id = "listed" + std::to_string(index), .startedAt = "2025-10-19T09:00:00Z", .calendarEvent = event});
    }

    // Through the real mirvak-mcp, as a client meets it: the refused line
    // comes back in place of the answer, and the next request is served.
    McpProcess tool(folder.path(), {"--archive", library.root().string()});
    // Columns: tool, its arguments.
    const std::vector<std::pair<std::string, Json>> cases{{"get_summary", {{"meeting_id", "summarized"}}},
                                                          {"list_meetings", {{"limit", 500}}}};
    for (const auto& [name, arguments] : cases) {
        SCOPED_TRACE(name);
        tool.send(Json{{"jsonrpc", "2.0"},
                       {"id", 9},
                       {"method", "tools/call"},
                       {"params", {{"name", name}, {"arguments", arguments}}}}
                      .dump());
        const std::string line = tool.receive().value_or("");
        EXPECT_LE(line.size(), MCPServer::maximumAnswerBytes);
        const Json answer = Json::parse(line);
        EXPECT_EQ(answer["id"], 9);
        EXPECT_EQ(answer["result"]["isError"], true);
        const std::string message = answer["result"]["content"][0]["text"];
        ASSERT_TRUE(message.starts_with("The answer is too large to send (")) << message.substr(0, 300);
        // The refused size is the answer's own, well over the bound.
        const std::size_t refused = std::stoull(message.substr(message.find('(') + 1));
        EXPECT_GT(refused, MCPServer::maximumAnswerBytes);
        EXPECT_EQ(message, MCPServer::answerTooLargeMessage(refused) + MCPServer::askForLessAdvice(name));
        // The server inside the test has to give the same line byte for byte, which works because
        // `toolLine` sends the same id, 9.
        EXPECT_EQ(toolLine(server(), name, arguments), line) << "as `handle` answers";
        // Sent straight after the refusal, to show that the process neither ended nor left part of
        // the large answer in the stream.
        EXPECT_EQ(tool.structured("get_participants", {{"meeting_id", "small"}})["invitees"], Json::array());
    }
    // What the advice says is enough.
    EXPECT_EQ(tool.structured("list_meetings", {{"limit", 100}})["returned"], 100);
    EXPECT_EQ(tool.finish(), (ExitStatus{0, std::nullopt}));
    EXPECT_EQ(MCPServer::askForLessAdvice("get_summary"), "");
    EXPECT_EQ(MCPServer::askForLessAdvice("list_meetings"),
              " Ask for less, for example with a smaller `limit` or a narrower `from` and `to`.");

    // Other answers of the same library go out as ever.
    EXPECT_EQ(call("get_summary", {{"meeting_id", "small"}})["summary"], nullptr);

    const std::string resource = *server().handle(
        R"({"jsonrpc":"2.0","id":"r","method":"resources/read","params":{"uri":"mirvak://meeting/summarized"}})");
    EXPECT_LE(resource.size(), MCPServer::maximumAnswerBytes);
    const Json failed = Json::parse(resource);
    EXPECT_EQ(failed["id"], "r");
    EXPECT_EQ(failed["error"]["code"], -32603);
    const std::string problem = failed["error"]["message"];
    // A resource's refusal carries the size but no advice, as `resources/read` is given nothing
    // here but a URI to ask with.
    EXPECT_EQ(problem, MCPServer::answerTooLargeMessage(std::stoull(problem.substr(problem.find('(') + 1))));
}

// The advice of a refusal names arguments of its own tool only, in
// backquotes, and every tool that takes a `limit` or `max_characters` is
// told to use it.
TEST(McpAdvice, EachToolIsToldOnlyOfItsOwnArguments) {
    // Walks the catalogue itself, so a tool added there is checked without a change to this test.
    for (const Json& described : MCPToolCatalogue::tools()) {
        const std::string name = described["name"];
        SCOPED_TRACE(name);
        const Json& properties = described["inputSchema"]["properties"];
        const std::string advice = MCPServer::askForLessAdvice(name);
        std::vector<std::string> named;
        // Takes the backquotes in pairs. After a name is stored, `open` moves to its closing
        // quote, so the next search starts behind it; otherwise that closing quote would be read
        // as an opening one and the text between two names would count as a name.
        for (std::size_t open = advice.find('`'); open != std::string::npos; open = advice.find('`', open + 1)) {
            const std::size_t close = advice.find('`', open + 1);
            ASSERT_NE(close, std::string::npos);
            named.push_back(advice.substr(open + 1, close - open - 1));
            open = close;
        }
        for (const std::string& argument : named) {
            EXPECT_TRUE(properties.contains(argument)) << argument;
        }
        for (const char* narrowing : {"limit", "max_characters"}) {
            if (properties.contains(narrowing)) {
                EXPECT_NE(std::find(named.begin(), named.end(), narrowing), named.end()) << narrowing;
            }
        }
        // Holds in both directions: advice that names no argument is as wrong as an argument named
        // in empty advice.
        EXPECT_EQ(advice.empty(), named.empty());
    }
}

} // namespace
} // namespace mirvak
