#pragma once

#include "MirvakCore/platform/SQLiteDatabase.h"
#include "MirvakCore/surfaces/DesktopSearchIndexing.h"

#include <cstddef>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The desktop's searchable index of meetings, kept by Mirvak itself: one
// SQLite database per user ("DesktopSearch/local.mirvak.recorder.meetings.sqlite"
// in the application-support folder) that the application writes and the
// desktop's search provider reads.
//
// Tables: `items`, one row per entry keyed by its unique identifier, with
// the domain identifier and every attribute of the entry (title, display
// name, content description, keywords as a JSON array of texts, duration,
// start, creation, modification and end dates as seconds since 1970, and
// the text content, NULL when there is none); `items_fts`, an FTS5 table
// over title, display name, description, keywords and text content whose
// content is `items` (kept in step by every write request), tokenised by
// `unicode61 remove_diacritics 2` so that "orcamento" finds "Orçamento";
// `items_found`, an index of what a search reads of each matching row.
//
// The file holds transcript text: its folder is made 0700 and the file (and
// SQLite's -wal and -shm files, which copy its mode) 0600. The database
// runs in WAL mode with a busy timeout, so a reader sees every committed
// request while the application writes.
//
// Every request is one transaction: it is applied whole or not at all, and
// a failure throws `SQLiteError`. One connection per object; calls on one
// object are serialised by its own lock, so any thread may call.
class DesktopSearchIndex final : public DesktopSearchIndexing {
public:
    // The index's name, also the meetings' domain identifier.
    static constexpr std::string_view name = "local.mirvak.recorder.meetings";
    // Results of one query at most.
    static constexpr std::size_t maximumResults = 20;
    // Terms of one query at most: the desktop shell sends the few words a
    // user typed, and the query's cost grows fast with every term.
    static constexpr std::size_t maximumTerms = 16;
    // How long one query may run before it is abandoned, so that a hostile
    // call cannot hold the provider's only thread.
    static constexpr std::chrono::milliseconds maximumSearchTime{2000};

    // `supportRoot`/DesktopSearch/local.mirvak.recorder.meetings.sqlite.
    static std::filesystem::path location(const std::filesystem::path& supportRoot);

    // What a result shows: its title and a description (the content
    // description, else the display name).
    struct Meta {
        std::string id;
        std::string name;
        std::string description;
        bool operator==(const Meta&) const = default;
    };

    // Opens the database for writing, creating the folder, the file and the
    // tables when missing, and tightening the modes of an existing folder
    // and file. Throws `PosixError` or `SQLiteError`.
    static std::unique_ptr<DesktopSearchIndex> openForWriting(const std::filesystem::path& file);
    // Opens an existing database read-only; none when there is no file.
    // Throws `SQLiteError` when the file is there but cannot be read.
    static std::unique_ptr<DesktopSearchIndex> openForReading(const std::filesystem::path& file);

    ~DesktopSearchIndex() override;

    void index(const std::vector<DesktopSearchRecord>& records) override;
    void deleteIdentifiers(const std::vector<std::string>& identifiers) override;
    void deleteAll(const std::string& domainIdentifier) override;

    // The identifiers of the meetings' domain whose entries hold every term
    // as a word prefix, in any indexed column, best first (bm25 with the
    // title weighing most, then the newest start), at most
    // `maximumResults`. With `within`, only those identifiers are
    // considered. Terms are the user's words: each goes into the query as
    // a quoted phrase, never as query syntax; terms with no letter or digit
    // are left out, and no term left gives no result. Only the first
    // `maximumTerms` kept terms count; a query still running after
    // `timeLimit` is interrupted and throws `SQLiteError` (SQLITE_INTERRUPT).
    std::vector<std::string> search(const std::vector<std::string>& terms,
                                    const std::optional<std::vector<std::string>>& within = std::nullopt,
                                    std::chrono::milliseconds timeLimit = maximumSearchTime);
    // The metas of the identifiers that are entries of the meetings'
    // domain, in the given order; unknown identifiers are left out.
    std::vector<Meta> metas(const std::vector<std::string>& identifiers);

    // The FTS5 query of `search`: each kept term as `"term" *` (inner
    // quotes doubled), joined by " AND ", of the first `maximumTerms` kept
    // terms; empty when no term is kept.
    static std::string matchExpression(const std::vector<std::string>& terms);

private:
    class Writer;

    explicit DesktopSearchIndex(SQLiteDatabase database);
    // Frees the pages the connection caches; called after each write request.
    void releaseCache() noexcept;

    std::mutex mutex_;
    SQLiteDatabase database_;
    bool hasFoundIndex_ = false;
};

} // namespace mirvak
