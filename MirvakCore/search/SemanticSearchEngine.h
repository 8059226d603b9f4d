#pragma once

#include "MirvakCore/platform/Error.h"
#include "MirvakCore/search/SemanticIndexStore.h"
#include "MirvakCore/search/SemanticMeetingIndex.h"
#include "MirvakCore/search/SemanticPassageChunker.h"
#include "MirvakCore/search/SemanticSearchValues.h"
#include "MirvakCore/search/SentenceEmbedder.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

// A meeting to index: its id (the key of its index) and its folder.
struct SemanticIndexCandidate {
    std::string meetingID;
    std::filesystem::path directory;

    bool operator==(const SemanticIndexCandidate&) const = default;
};

// Progress of an update: candidates finished, candidates in all, and
// meetings rebuilt so far (the one being rebuilt already counted).
struct SemanticIndexProgress {
    std::int64_t completed = 0;
    std::int64_t total = 0;
    std::int64_t embedded = 0;

    bool operator==(const SemanticIndexProgress&) const = default;
};

struct SemanticIndexReport {
    std::vector<SemanticLanguage> availableLanguages;
    std::int64_t meetingCount = 0;        // candidates given, duplicates counted
    std::int64_t indexedMeetingCount = 0; // distinct candidates whose index holds a chunk
    std::int64_t passageCount = 0;        // chunks of those indexes
    std::int64_t reusedMeetingCount = 0;
    std::int64_t rebuiltMeetingCount = 0;
    std::vector<std::string> problems; // user-facing, in the order they happened

    bool operator==(const SemanticIndexReport&) const = default;
};

class SemanticSearchError : public Error {
public:
    enum class Kind {
        unavailable,
        readOnly,
    };

    static SemanticSearchError unavailable();
    static SemanticSearchError readOnly();

    Kind kind() const noexcept { return kind_; }
    bool operator==(const SemanticSearchError& other) const noexcept { return kind_ == other.kind_; }

private:
    SemanticSearchError(Kind kind, std::string description);
    Kind kind_;
};

// The one object through which the system uses meaning search over a
// library. It owns the in-memory index, brings it in line with the library's
// meetings (chunking, language detection, embedding), writes and deletes the
// index files as it goes, tells which meetings are current, and answers
// searches.
//
// Threading: a serialised executor. Every operation runs on the engine's
// own worker thread, one at a time, and returns a future. An update is not
// one long task but a chain of tasks (one per candidate check and one per
// passage embedded), and it waits for each progress report's future without
// holding the executor: searches and other calls queued meanwhile run
// between two links of the chain and see the meetings updated so far with
// the old entries of the rest. Do not wait on one of the engine's futures
// from inside a progress handler (the handler runs on the engine's thread
// and would wait for itself); return a future instead.
//
// A read-only engine (the MCP server's) never writes or deletes a file.
// Before it answers `currentMeetingIDs` or `search` it rereads the files
// that changed since it last looked and forgets removed ones, so a
// long-running reader sees meetings the application indexes later.
//
// Cancellation: `update` and `search` take a stop token, checked before
// each candidate, each passage, after each rebuilt meeting and before each
// query language; a stop ends them with `CancellationError`. Meetings
// finished before that stay updated in memory and on disk; the meeting under
// way keeps its previous state. Destroying the engine cancels what is still
// queued.
class SemanticSearchEngine {
public:
    using EmbedderFactory = std::function<std::shared_ptr<const SentenceEmbedder>()>;
    // Called on the engine's thread with each progress report; the update
    // goes on when the returned future is ready (an invalid future counts as
    // ready). An exception from the handler or its future ends the update
    // with that exception.
    using ProgressHandler = std::function<std::future<void>(const SemanticIndexProgress&)>;

    // The factory is called at most once, when the embedder is first needed.
    SemanticSearchEngine(SemanticIndexStore store, SemanticPassageChunker chunker, bool readOnly,
                         EmbedderFactory makeEmbedder);
    ~SemanticSearchEngine();
    SemanticSearchEngine(const SemanticSearchEngine&) = delete;
    SemanticSearchEngine& operator=(const SemanticSearchEngine&) = delete;

    std::future<std::vector<SemanticLanguage>> availableLanguages();
    // What is in memory; neither reads the index files.
    std::future<std::set<std::string>> indexedMeetingIDs();
    std::future<std::optional<SemanticMeetingIndex>> meetingIndex(std::string meetingID);
    // The meetings whose stored index holds a chunk, was made by the current
    // model and chunking rules, and matches the given transcript revision
    // ids. Meetings absent from the map are not considered.
    std::future<std::set<std::string>> currentMeetingIDs(std::map<std::string, std::vector<std::string>> transcriptIDs);
    // Makes the index hold exactly the candidates, each current. Throws
    // `SemanticSearchError::readOnly` on a read-only engine and
    // `CancellationError` when stopped; every other failure is a problem in
    // the report.
    std::future<SemanticIndexReport> update(std::vector<SemanticIndexCandidate> candidates, ProgressHandler progress,
                                            std::stop_token stop = {});
    // Meaning search over all meetings (no set) or the given ones. Throws
    // `SemanticSearchError::unavailable` when nothing can be embedded and
    // `CancellationError` when stopped.
    std::future<std::vector<SemanticSearchResult>> search(std::string query,
                                                          std::optional<std::set<std::string>> meetingIDs,
                                                          SemanticSearchOptions options, std::stop_token stop = {});

    // The identity stored with every meeting index: the embedder's identity,
    // ";chunker=" and the chunking rules' version.
    static std::string modelIdentity(const SentenceEmbedder& embedder);

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace mirvak
