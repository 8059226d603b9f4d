// The list_meetings and search_meetings tools.
#include "MirvakCore/surfaces/MCPServer.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/surfaces/MCPText.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

namespace mirvak {
namespace {

using Json = nlohmann::json;

// A title match counts as one of these, so such a meeting adds at most four transcript lines.
constexpr std::int64_t maximumHitsPerMeeting = 5;
// In seconds, between the start of a meaning hit and that of a result already listed for the same
// meeting.
constexpr double duplicateDistance = 30;
// Stands in for the start of a title match, which has no time. It lies far enough below zero that
// a hit at 0 seconds is 1000 away, well over duplicateDistance, so a title match does not suppress
// hits from its own meeting.
constexpr double startOfUntimedItems = -1000;
// Read line by line before the catalog is asked to narrow the search.
constexpr std::size_t meetingsScannedBeforeNarrowing = 32;
// Without the catalog, how many meetings ahead the stored texts are read
// at a time: enough to read them side by side, few enough that a search
// whose list fills soon reads little more than it scans.
constexpr std::size_t meetingsNarrowedByTextAtOnce = 512;

// Plain substring search, in any order: "plan" and "bud" are both found in "budget planning". The
// text must already be folded in the same way as the tokens. An empty token list matches
// everything, so both callers deal with that case themselves.
bool containsAll(const std::string& folded, const std::vector<std::string>& tokens) {
    for (const std::string& token : tokens) {
        if (folded.find(token) == std::string::npos) {
            return false;
        }
    }
    return true;
}

// The fields shared by title, keyword and meaning results. Callers with a time add "startSeconds"
// afterwards; meaningSearch relies on its absence to recognise a title match.
Json resultItem(const MCPMeetingEntry& entry, const char* match, std::string_view text,
                std::optional<double> start) {
    const Meeting& meeting = entry.meeting();
    Json item{{"meetingId", meeting.id()},
              {"title", meeting.title()},
              {"startedAt", meeting.startedAt.iso8601()},
              {"match", match},
              {"text", mcp::clipped(text)}};
    if (const auto link = MCPServer::meetingLink(meeting.id(), start)) {
        item["link"] = *link;
    }
    return item;
}

} // namespace

// Narrows the scoped meetings by participant and then by title, so a meeting must pass each filter
// given. "total" counts what is left before the limit applies: with 120 meetings kept and a limit
// of 50, it is 120 and "returned" is 50.
Json MCPServer::listMeetings(const std::vector<MCPMeetingEntry>& entries, const Json& arguments) {
    const std::int64_t limit = mcp::wholeNumber(numberArgument("limit", arguments), 50, 1, 500);
    std::vector<MCPMeetingEntry> kept = scopedEntries(entries, arguments);
    if (const auto participant = stringArgument("participant", arguments)) {
        const std::string wanted = mcp::folded(*participant);
        // Keeps a meeting when one folded name contains the wanted text; a meeting without
        // participants is dropped. This needs the analysed meeting, unlike the title filter, which
        // reads only the entry.
        std::erase_if(kept, [&](const MCPMeetingEntry& entry) {
            for (const std::string& name : reader_.exploreMeeting(entry)->foldedParticipants) {
                if (name.find(wanted) != std::string::npos) {
                    return false;
                }
            }
            return true;
        });
    }
    if (const auto title = stringArgument("title", arguments)) {
        const std::vector<std::string> tokens = MCPArchiveReader::queryTokens(*title);
        std::erase_if(kept, [&](const MCPMeetingEntry& entry) {
            // A title without usable words keeps nothing. Without the first test containsAll would
            // accept every meeting.
            return tokens.empty() || !containsAll(entry.foldedTitle(), tokens);
        });
    }
    Json meetings = Json::array();
    const auto total = static_cast<std::int64_t>(kept.size());
    for (std::int64_t index = 0; index < std::min(total, limit); ++index) {
        meetings.push_back(meetingObject(kept[static_cast<std::size_t>(index)]));
    }
    return Json{{"meetings", std::move(meetings)}, {"total", total}, {"returned", std::min(total, limit)}};
}

// Fills one list in two passes: keyword matches in meeting order, then meaning matches in whatever
// room is left. "keyword" skips the second pass, "semantic" the first, and "auto" runs the second
// only while the list is not full.
Json MCPServer::searchMeetings(const std::vector<MCPMeetingEntry>& entries, const Json& arguments) {
    const std::optional<std::string> query = stringArgument("query", arguments);
    if (!query) {
        throw MCPToolError("`query` is required.");
    }
    const std::string mode = stringArgument("mode", arguments).value_or("auto");
    if (mode != "auto" && mode != "keyword" && mode != "semantic") {
        throw MCPToolError("`mode` must be auto, keyword or semantic.");
    }
    const std::int64_t limit = mcp::wholeNumber(numberArgument("limit", arguments), 20, 1, 100);
    const std::vector<MCPMeetingEntry> scoped = scopedEntries(entries, arguments);

    Json results = Json::array();
    auto full = [&] { return static_cast<std::int64_t>(results.size()) >= limit; };
    if (mode != "semantic") {
        const std::vector<std::string> tokens = MCPArchiveReader::queryTokens(*query);
        // With no tokens, every title and line would count as a match.
        if (tokens.empty()) {
            throw MCPToolError("`query` needs at least one word.");
        }
        // Meetings the catalog's index rules out are matched by title only:
        // none of their lines could hold every token. A common word fills
        // the list from the first meetings, so only a search that gets past
        // them asks the catalog. Without a catalog that can narrow, the
        // stored texts of the meetings ahead are read instead, a stretch at
        // a time, which rules out the same meetings without analysing them.
        std::vector<bool> toScan; // empty: every meeting
        bool byText = false;
        for (std::size_t position = 0; position < scoped.size(); ++position) {
            const MCPMeetingEntry& entry = scoped[position];
            if (full()) {
                break;
            }
            // Reached only when the list is still not full after the first 32 meetings, so a
            // shorter scope never asks the catalog. From here on toScan is indexed by position in
            // scoped.
            if (position == meetingsScannedBeforeNarrowing) {
                if (auto narrowed = catalogFilter_.meetingsToScan(scoped, tokens, reader_.view())) {
                    toScan = std::move(*narrowed);
                } else {
                    // Starts with every meeting marked for scanning; the text reads below then
                    // rule meetings out stretch by stretch.
                    toScan.assign(scoped.size(), true);
                    byText = true;
                }
            }
            // Runs first at position 32, in the same pass that set byText, and then every 512
            // meetings. With 600 meetings the stretches begin at 32 and 544, each before its first
            // meeting is scanned.
            if (byText && (position - meetingsScannedBeforeNarrowing) % meetingsNarrowedByTextAtOnce == 0) {
                reader_.narrowByText(scoped, tokens, toScan, position, position + meetingsNarrowedByTextAtOnce);
            }
            std::int64_t count = 0;
            if (containsAll(entry.foldedTitle(), tokens)) {
                results.push_back(resultItem(entry, "title", entry.meeting().title(), std::nullopt));
                count = 1;
                if (full()) {
                    break;
                }
            }
            // Must stay below the title check: a meeting whose lines are ruled out can still match
            // by its title. It must also stay above exploreMeeting, or the narrowing would save no
            // analysis.
            if (!toScan.empty() && !toScan[position]) {
                continue;
            }
            const auto analysed = reader_.exploreMeeting(entry);
            const std::vector<ExploreUtterance>& lines = analysed->meeting.utterances;
            // The same index is used for the folded lines and the utterances: matching is done on
            // the folded text, while the result shows the original wording.
            for (std::size_t index = 0; index < lines.size() && !full(); ++index) {
                if (!containsAll(analysed->foldedLines[index], tokens)) {
                    continue;
                }
                if (count == maximumHitsPerMeeting) {
                    break;
                }
                Json item = resultItem(entry, "keyword", lines[index].text, lines[index].start);
                item["startSeconds"] = lines[index].start;
                item["endSeconds"] = lines[index].end;
                item["speaker"] = lines[index].speaker;
                results.push_back(std::move(item));
                ++count;
            }
        }
    }
    // Taken before meaningSearch appends to the same list, so the two kinds can be counted apart.
    // In semantic mode it is 0 and the whole limit is passed on.
    const auto keywordMatches = static_cast<std::int64_t>(results.size());
    std::string status = "not requested";
    if (mode == "semantic" || (mode == "auto" && !full())) {
        status = meaningSearch(*query, scoped, limit - keywordMatches, results);
    }
    // Only semantic mode turns a failed meaning search into an error. In auto mode the keyword
    // matches are still returned, with the reason in "meaningSearch".
    if (mode == "semantic" && status != "used") {
        if (status == "not indexed") {
            throw MCPToolError("No meetings are indexed for meaning search yet. Open Mirvak and turn on Search by "
                               "meaning in the archive search field to build the index, or use mode \"keyword\".");
        }
        throw MCPToolError("Meaning search is unavailable on this computer: " + status + ". Use mode \"keyword\".");
    }
    // Worked out before results is moved into the reply below.
    const auto meaningMatches = static_cast<std::int64_t>(results.size()) - keywordMatches;
    return Json{{"query", *query},
                {"results", std::move(results)},
                {"keywordMatches", keywordMatches},
                {"meaningMatches", meaningMatches},
                {"meaningSearch", status}};
}

// Appends hits to results and returns how it went: "used", "not indexed" or the message of a
// caught exception. "used" does not promise any hits, as all of them may have been skipped.
std::string MCPServer::meaningSearch(const std::string& query, const std::vector<MCPMeetingEntry>& entries,
                                     std::int64_t remaining, Json& results) {
    // One listing first, so a library without an index answers without
    // loading the embedder or any index file.
    bool indexed = false;
    for (const std::string& name : MCPArchiveReader::visibleNames(semanticStore_.directory())) {
        // The length test must come first: for a name under five characters, size() - 5 would wrap
        // round and compare would throw.
        indexed = indexed || (name.size() >= 5 && name.compare(name.size() - 5, 5, ".json") == 0);
    }
    if (!indexed) {
        return "not indexed";
    }
    std::map<std::string, std::vector<std::string>> transcriptIDs;
    std::unordered_map<std::string, const MCPMeetingEntry*> byID;
    for (const MCPMeetingEntry& entry : entries) {
        transcriptIDs[entry.meeting().id()] = MCPArchiveReader::visibleNames(entry.directory() / "transcripts");
        // Points into entries, which outlives this map, so nothing is copied.
        byID.emplace(entry.meeting().id(), &entry);
    }
    std::vector<SemanticSearchResult> hits;
    try {
        const std::set<std::string> current = semantic_->currentMeetingIDs(std::move(transcriptIDs)).get();
        if (current.empty()) {
            return "not indexed";
        }
        hits = semantic_->search(query, current, SemanticSearchOptions(remaining, 0.12f, 3, 5.0)).get();
    } catch (const std::exception& error) {
        // The message becomes the status, so a failing index or embedder does not discard keyword
        // matches already found.
        return error.what();
    }
    for (const SemanticSearchResult& hit : hits) {
        const auto entry = byID.find(hit.meetingID);
        const std::optional<double> score = mcp::rounded(hit.score, 3);
        // Skips hits for a meeting outside the searched scope, and those whose score or times
        // cannot be given as ordinary numbers.
        if (entry == byID.end() || !score || !std::isfinite(hit.start) || !std::isfinite(hit.end)) {
            continue;
        }
        // Compares with everything listed so far, including meaning hits added by this loop. With
        // a result at 100 seconds, a hit at 129 in the same meeting is dropped and one at 130 is
        // kept.
        const bool duplicate = std::any_of(results.begin(), results.end(), [&](const Json& item) {
            const double start = item.contains("startSeconds") ? item["startSeconds"].get<double>()
                                                               : startOfUntimedItems;
            return item["meetingId"] == hit.meetingID && std::fabs(start - hit.start) < duplicateDistance;
        });
        if (duplicate) {
            continue;
        }
        Json item = resultItem(*entry->second, "meaning", hit.snippet, hit.start);
        item["startSeconds"] = hit.start;
        item["endSeconds"] = hit.end;
        item["score"] = *score;
        results.push_back(std::move(item));
    }
    return "used";
}

} // namespace mirvak
