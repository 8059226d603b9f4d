#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/search/SemanticResultGroup.h"
#include "MirvakCore/search/SemanticLanguage.h"
#include "MirvakCore/search/SemanticSearchEngine.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mirvak {

class UserDefaults;

// How the archive's search text is matched: by its words (exact) or by
// meaning. The raw values ("exact", "meaning") are what the settings keep.
enum class ArchiveSearchMode { exact,
                               meaning };

std::string_view toString(ArchiveSearchMode mode);

// The state of the meaning index, one of five cases; only the fields of
// the case carry meaning (the others stay 0 or empty), so two states are
// equal when they are the same case with equal values.
struct SemanticIndexState {
    enum class Kind { idle,
                      preparing,
                      ready,
                      failed,
                      unavailable };

    Kind kind = Kind::idle;
    std::int64_t completed = 0;       // preparing
    std::int64_t total = 0;           // preparing
    std::int64_t indexedMeetings = 0; // ready
    std::int64_t passages = 0;        // ready
    std::string message;              // failed: the error's description

    static SemanticIndexState idle() { return {}; }
    static SemanticIndexState preparing(std::int64_t completed, std::int64_t total);
    static SemanticIndexState ready(std::int64_t indexedMeetings, std::int64_t passages);
    static SemanticIndexState failed(std::string message);
    static SemanticIndexState unavailable();

    bool operator==(const SemanticIndexState&) const = default;
};

// The model behind search by meaning in the archive: the user's choice
// between exact and meaning search (kept under "semanticSearch.mode"), the
// preparation of the library's meaning index with its progress, and
// debounced meaning searches over the meetings in scope, grouped by
// meeting.
//
// Threading: a GUI-thread object; every field is read and written there.
// The engine does its work on its own thread; its futures come back with a
// queued call that holds the model weakly, so a model destroyed meanwhile
// is left alone. `changed()` is emitted once per operation step in which an
// observed field took a different value, never for an equal one.
//
// Superseded work: every search takes a generation (`searchGeneration`);
// what an older search returns or fails with changes nothing. A search or
// a preparation also takes a stop token owned by the view that runs it:
// a stop ends the debounce wait at once and the engine at its next check;
// the reports and the result of a stopped preparation are not applied, so
// a replaced run never overwrites the progress of the one replacing it.
class SemanticSearchModel : public QObject {
    Q_OBJECT

public:
    using IndexState = SemanticIndexState;
    // Called on the GUI thread when the operation has ended, whatever its
    // outcome (not at all when the model is destroyed first).
    using Done = std::function<void()>;

    static constexpr std::string_view modeKey = "semanticSearch.mode";
    static constexpr std::string_view untitledMeeting = "Untitled meeting";
    static constexpr std::string_view searchFailedPrefix = "Meaning search failed: ";
    // The options every search of the archive asks the engine for.
    static const SemanticSearchOptions searchOptions;

    // Builds the default engine (`makeEngine`) when none is given, and
    // reads the mode (`initialMode`). `defaults` must not be null.
    SemanticSearchModel(const std::filesystem::path& archiveRoot, std::shared_ptr<SemanticSearchEngine> engine,
                        std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);
    ~SemanticSearchModel() override;

    // The library's engine: the index files under the support folder's
    // "SemanticIndex/v1", passages of 25 to 60 words never joined across
    // more than 20 s of silence, writable, embedding English and
    // Portuguese.
    static std::shared_ptr<SemanticSearchEngine> makeEngine(const std::filesystem::path& archiveRoot);
    // Exact, without reading the key, for the standard settings file while
    // `runningTests` is "1"; otherwise meaning when exactly "meaning" is
    // stored and exact for anything else or nothing.
    static ArchiveSearchMode initialMode(const UserDefaults& defaults, bool standardStore, const char* runningTests);

    ArchiveSearchMode mode() const { return mode_; }
    // A different mode is stored at once (a failed write is logged, the
    // mode still changes); the same mode again writes nothing.
    void setMode(ArchiveSearchMode mode);
    // The mode is meaning and the query, trimmed of white space and line
    // breaks, is not empty.
    bool usesMeaningSearch(std::string_view query) const;

    const IndexState& indexState() const { return indexState_; }
    const std::vector<SemanticLanguage>& availableLanguages() const { return availableLanguages_; }
    const std::vector<std::string>& problems() const { return problems_; }
    const std::vector<SemanticResultGroup>& groups() const { return groups_; }
    std::int64_t resultCount() const { return resultCount_; }
    bool isSearching() const { return isSearching_; }
    const std::optional<std::string>& searchedQuery() const { return searchedQuery_; }
    std::int64_t indexGeneration() const { return indexGeneration_; }
    std::int64_t searchGeneration() const { return searchGeneration_; }
    SemanticSearchEngine& engine() const { return *engine_; }
    UserDefaults& defaults() const { return *defaults_; }

    // Brings the index in line with the finished meetings among `entries`
    // (recording and paused ones are left out), newest first. A ready index
    // stays ready while it refreshes; otherwise the state shows the
    // progress. Never fails towards the caller: the outcome is in the
    // observed fields.
    void prepare(const std::vector<ArchiveEntry>& entries, std::stop_token stop = {}, Done done = {});
    // One progress report of the engine, applied on the GUI thread: on a
    // ready index a report without embedded meetings is ignored; a report
    // that completes more meetings and embeds more raises
    // `indexGeneration`; every other report shows the progress.
    void applyProgress(const SemanticIndexProgress& progress);

    // Waits `debounce`, then searches the trimmed query within the scope's
    // meetings. A blank query or exact mode clears the results at once
    // without asking the engine. Never fails towards the caller.
    void search(std::string query, std::vector<ArchiveEntry> scope, std::chrono::milliseconds debounce,
                std::stop_token stop = {}, Done done = {});

    // The scope by meeting id; of two entries with one id the first wins.
    static std::unordered_map<std::string, const ArchiveEntry*> entriesByID(const std::vector<ArchiveEntry>& scope);
    // The results by meeting, each meeting where its best-ranked result
    // stands, each list in engine order; results of meetings outside the
    // scope are dropped.
    static std::vector<SemanticResultGroup>
    groupResults(const std::vector<SemanticSearchResult>& results,
                 const std::unordered_map<std::string, const ArchiveEntry*>& entriesByID);

signals:
    void changed();
    // Emitted with `changed()` when the mode changed.
    void modeChanged();

private:
    struct SearchRun;
    template <class T>
    bool assign(T& field, T value);
    void runSearch(const std::shared_ptr<SearchRun>& run);
    void finishSearch(const std::shared_ptr<SearchRun>& run, std::future<std::vector<SemanticSearchResult>> future);
    void endCancelled(const std::shared_ptr<SearchRun>& run);
    void finishPreparation(std::future<SemanticIndexReport> future, const std::stop_token& stop);

    ArchiveSearchMode mode_ = ArchiveSearchMode::exact;
    IndexState indexState_;
    std::vector<SemanticLanguage> availableLanguages_;
    std::vector<std::string> problems_;
    std::vector<SemanticResultGroup> groups_;
    std::int64_t resultCount_ = 0;
    bool isSearching_ = false;
    std::optional<std::string> searchedQuery_;
    std::int64_t indexGeneration_ = 0;
    std::shared_ptr<SemanticSearchEngine> engine_;
    std::shared_ptr<UserDefaults> defaults_;
    std::int64_t searchGeneration_ = 0;
    std::int64_t lastEmbedded_ = 0;
    std::int64_t lastCompleted_ = 0;
};

} // namespace mirvak
