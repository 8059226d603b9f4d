#pragma once

#include "MirvakCore/surfaces/MCPMeetingEntry.h"

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class CatalogTokenizer;
class MCPLibraryView;

// Tells the keyword search which meetings cannot hold a transcript line
// with every token, from the full-text index of the library's catalog, so
// that it reads and scans only the others. It narrows and never decides a
// hit: a meeting it keeps is scanned line by line as before, so the answer
// is the one a scan of every meeting gives.
//
// What lets a meeting be passed over:
// 1. The catalog vouches for it: the revision ids it lists for the meeting
//    are exactly those in the meeting's `transcripts` folder, and for each
//    source the searchable utterances are those of the revision the
//    meeting's lines come from (the source's newest, which no other
//    revision corrects). Revisions never change once written, so the
//    index then holds the text of every line the scan would read.
// 2. No indexed utterance of it can contain the tokens. A token is cut into
//    the words the index's tokenizer finds in it; a line whose folded text
//    holds the token has, for each of those pieces, an indexed word whose
//    folded form contains the piece. So the index is asked for the rows
//    that hold, for every piece, one of the words whose folded form
//    contains it; a piece that stands for too many words or rows to look up
//    cheaply is left out, which only keeps more meetings. This holds for
//    every character but those at which the index splits words that the
//    search joins (`isJoiner`); a meeting whose rows hold one is scanned.
//
// The catalog is opened read-only, next to the library as the application
// keeps it; what is read of it (its words, each meeting's revisions) is
// kept while its index and revision table stay unchanged. A missing or
// unreadable catalog narrows nothing.
//
// Not safe for concurrent use; the MCP server handles one request at a
// time.
class MCPCatalogFilter {
public:
    explicit MCPCatalogFilter(std::filesystem::path catalogFile);
    ~MCPCatalogFilter();
    MCPCatalogFilter(const MCPCatalogFilter&) = delete;
    MCPCatalogFilter& operator=(const MCPCatalogFilter&) = delete;

    // For each entry, whether its transcript lines must be scanned for the
    // folded `tokens`; none when the catalog cannot narrow the search (it is
    // missing or unreadable, or no piece of the tokens can be looked up).
    // Never throws.
    std::optional<std::vector<bool>> meetingsToScan(const std::vector<MCPMeetingEntry>& entries,
                                                    const std::vector<std::string>& tokens,
                                                    const MCPLibraryView& view);

    // Starts reading the catalog in the background when nothing of it is
    // kept yet, so that the first search reads it while the library is
    // listed; the next `meetingsToScan` waits for it. Never throws.
    void prefetch();

    // The most index words, and the most indexed rows of those words, that
    // one piece is looked up with.
    static constexpr std::size_t maximumWordsPerPiece = 64;
    static constexpr std::int64_t maximumRowsPerPiece = 20'000;

    // Whether the index splits words at `character` where the search joins
    // them: the search drops it (a combining mark the index does not take
    // for an accent) or folds it to a letter. Text with such a character
    // may match a query across index words, so the meetings whose
    // utterances hold one are always scanned.
    static bool isJoiner(const CatalogTokenizer& tokenizer, char32_t character);

    // `isJoiner` for the characters of texts, each answered once.
    class Joiners {
    public:
        explicit Joiners(const CatalogTokenizer& tokenizer);
        bool anyIn(std::string_view text);

    private:
        bool joins(char32_t character);
        const CatalogTokenizer& tokenizer_;
        std::vector<std::int8_t> known_; // by code point: 0 unknown, 1 joins, -1 does not
    };

    // What is kept of the catalog between calls (defined with the code).
    struct Snapshot;

private:
    struct Connection;

    // Opens the catalog and reads what is kept of it, unless what is kept
    // is current; inside a read transaction.
    void refreshSnapshot();
    // `open` and `refreshSnapshot`, dropping the connection on failure.
    void readAhead() noexcept;
    // The meeting ids whose rows hold every looked-up piece, or none when
    // no piece can be looked up.
    std::optional<std::vector<std::string>> matchingMeetings(const std::vector<std::string>& tokens);
    bool vouchesFor(const MCPMeetingEntry& entry, const MCPLibraryView& view) const;
    void open();

    std::filesystem::path catalogFile_;
    std::unique_ptr<Connection> connection_;
    std::shared_ptr<Snapshot> snapshot_;
    // A `readAhead` under way; last, so that it ends before the rest goes.
    std::future<void> pending_;
};

} // namespace mirvak
