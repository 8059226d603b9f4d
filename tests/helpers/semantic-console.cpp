// A console over meaning search, for end-to-end tests and for trying the
// index by hand. Never installed.
//
//   semantic-console add-transcript LIBRARY [--meeting FOLDER] [--source ID]
//                    [--language TAG] TEXT
//       Writes a transcript revision with the real writers (a new meeting
//       in LIBRARY unless --meeting names one): one utterance per sentence,
//       three seconds each. Prints {"meetingID","folder","revisionID"}.
//   semantic-console update LIBRARY
//       Indexes every meeting of the library; prints one progress line per
//       report ("progress C T E") and the report as JSON.
//   semantic-console search LIBRARY QUERY [--meeting ID]...
//       Prints the results as one JSON array.
//   semantic-console serve LIBRARY --read-only
//       A read-only engine, as the MCP server keeps one: prints "ready",
//       then answers each query line of standard input with one JSON array
//       line, until end of input.
//
// The index lives where the application keeps it for LIBRARY. Exit status 0
// on success, 2 on a usage error, 1 on a failure.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/search/HashedSentenceEmbedder.h"
#include "MirvakCore/search/SemanticSearchEngine.h"

#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using namespace mirvak;
namespace fs = std::filesystem;

namespace {

int usage() {
    std::cerr << "usage: semantic-console add-transcript|update|search|serve LIBRARY ...\n";
    return 2;
}

SemanticSearchEngine makeEngine(const fs::path& library, bool readOnly) {
    return SemanticSearchEngine(SemanticIndexStore(SemanticIndexStore::defaultDirectory(library)),
                                SemanticPassageChunker(25, 60, 20), readOnly,
                                [] { return std::make_shared<HashedSentenceEmbedder>(); });
}

const SemanticSearchOptions searchOptions(30, 0.12f, 3, 5);

nlohmann::json resultsJSON(const std::vector<SemanticSearchResult>& results) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& result : results) {
        array.push_back({{"meetingID", result.meetingID},
                         {"sourceID", result.sourceID},
                         {"transcriptID", result.transcriptID},
                         {"start", result.start},
                         {"end", result.end},
                         {"snippet", result.snippet},
                         {"score", result.score},
                         {"language", std::string(toString(result.language))}});
    }
    return array;
}

std::vector<std::string> sentences(const std::string& text) {
    std::vector<std::string> result;
    std::string current;
    for (char c : text) {
        current += c;
        if (c == '.' || c == '?' || c == '!') {
            result.push_back(current);
            current.clear();
        }
    }
    if (current.find_first_not_of(' ') != std::string::npos) {
        result.push_back(current);
    }
    return result;
}

int addTranscript(const fs::path& library, const std::vector<std::string>& arguments) {
    std::optional<fs::path> folder;
    std::string source = "microphone";
    std::string language = "en";
    std::optional<std::string> text;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if ((argument == "--meeting" || argument == "--source" || argument == "--language") &&
            i + 1 < arguments.size()) {
            const std::string& value = arguments[++i];
            if (argument == "--meeting") {
                folder = value;
            } else if (argument == "--source") {
                source = value;
            } else {
                language = value;
            }
        } else if (!text) {
            text = argument;
        } else {
            return usage();
        }
    }
    if (!text) {
        return usage();
    }
    std::string meetingID;
    if (folder) {
        meetingID = Archive::read(*folder).id();
    } else {
        const Meeting meeting("Meeting", 0, {});
        folder = Archive(library).create(meeting);
        meetingID = meeting.id();
    }
    std::vector<TranscriptUtterance> utterances;
    double start = 0;
    for (const std::string& sentence : sentences(*text)) {
        TranscriptUtterance utterance;
        utterance.id = "u" + std::to_string(utterances.size());
        utterance.start = start;
        utterance.end = start + 3;
        utterance.text = sentence;
        utterances.push_back(std::move(utterance));
        start += 3.5;
    }
    const std::string revisionID = Uuid::random().text();
    TranscriptArtifacts::save(TranscriptDocument(revisionID, meetingID, source, "test", language, std::move(utterances)),
                              *folder);
    std::cout << nlohmann::json{{"meetingID", meetingID}, {"folder", folder->string()}, {"revisionID", revisionID}}.dump()
              << std::endl;
    return 0;
}

int update(const fs::path& library) {
    std::vector<SemanticIndexCandidate> candidates;
    for (const auto& [folder, meeting] : Archive(library).sessions()) {
        candidates.push_back({meeting.id(), folder});
    }
    SemanticSearchEngine engine = makeEngine(library, false);
    const SemanticIndexReport report = engine
                                           .update(candidates,
                                                   [](const SemanticIndexProgress& progress) {
                                                       std::cout << "progress " << progress.completed << ' '
                                                                 << progress.total << ' ' << progress.embedded
                                                                 << std::endl;
                                                       return std::future<void>();
                                                   })
                                           .get();
    nlohmann::json languages = nlohmann::json::array();
    for (auto language : report.availableLanguages) {
        languages.push_back(std::string(toString(language)));
    }
    std::cout << nlohmann::json{{"availableLanguages", languages},
                                {"meetingCount", report.meetingCount},
                                {"indexedMeetingCount", report.indexedMeetingCount},
                                {"passageCount", report.passageCount},
                                {"reusedMeetingCount", report.reusedMeetingCount},
                                {"rebuiltMeetingCount", report.rebuiltMeetingCount},
                                {"problems", report.problems}}
                     .dump()
              << std::endl;
    return 0;
}

int search(const fs::path& library, const std::vector<std::string>& arguments) {
    std::optional<std::string> query;
    std::optional<std::set<std::string>> meetings;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--meeting" && i + 1 < arguments.size()) {
            if (!meetings) {
                meetings.emplace();
            }
            meetings->insert(arguments[++i]);
        } else if (!query) {
            query = arguments[i];
        } else {
            return usage();
        }
    }
    if (!query) {
        return usage();
    }
    SemanticSearchEngine engine = makeEngine(library, true);
    std::cout << resultsJSON(engine.search(*query, meetings, searchOptions).get()).dump() << std::endl;
    return 0;
}

int serve(const fs::path& library, const std::vector<std::string>& arguments) {
    if (arguments != std::vector<std::string>{"--read-only"}) {
        return usage();
    }
    SemanticSearchEngine engine = makeEngine(library, true);
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::cout << resultsJSON(engine.search(line, std::nullopt, searchOptions).get()).dump() << std::endl;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return usage();
    }
    const std::string command = argv[1];
    const fs::path library = argv[2];
    const std::vector<std::string> arguments(argv + 3, argv + argc);
    try {
        if (command == "add-transcript") {
            return addTranscript(library, arguments);
        }
        if (command == "update" && arguments.empty()) {
            return update(library);
        }
        if (command == "search") {
            return search(library, arguments);
        }
        if (command == "serve") {
            return serve(library, arguments);
        }
        return usage();
    } catch (const Error& error) {
        std::cerr << "semantic-console: " << error.description() << '\n';
    } catch (const std::exception& error) {
        std::cerr << "semantic-console: " << error.what() << '\n';
    }
    return 1;
}
