#include "MirvakCore/surfaces/MCPCatalogFilter.h"

#include "MirvakCore/archive/catalog/CatalogTokenizer.h"
#include "MirvakCore/archive/catalog/UtteranceRanking.h"
#include "MirvakCore/platform/SQLiteDatabase.h"
#include "MirvakCore/platform/SQLiteError.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/surfaces/MCPLibraryView.h"
#include "MirvakCore/surfaces/MCPText.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <map>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <sys/stat.h>
#include <unicode/utf8.h>

namespace mirvak {

namespace {

constexpr auto kBusyTimeout = std::chrono::milliseconds(1000);
// A fresh server lists the revisions of every meeting: a thread per this
// many meetings, at most `maximumListers`.
constexpr std::size_t meetingsPerLister = 500;
constexpr std::size_t maximumListers = 6;

std::string_view columnView(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int length = sqlite3_column_bytes(statement, column);
    return text == nullptr ? std::string_view() : std::string_view(text, static_cast<std::size_t>(length));
}

// Changes whenever the utterance index or the revision table is written.
std::string stateKey(SQLiteDatabase& database) {
    std::string key = utteranceIndexState(database);
    SQLiteStatement last = database.prepare("SELECT max(id) FROM utterances_content");
    key += '|' + std::to_string(last.step() ? last.columnInt64(0) : 0);
    SQLiteStatement revisions = database.prepare("SELECT count(*),max(rowid) FROM transcripts");
    if (revisions.step()) {
        key += '|' + std::to_string(revisions.columnInt64(0)) + '|' + std::to_string(revisions.columnInt64(1));
    }
    return key;
}

// FTS5 string: nothing inside is syntax; a double quote is written twice.
std::string fullTextString(std::string_view word) {
    std::string result = "\"";
    for (const char c : word) {
        result += c;
        if (c == '"') {
            result += '"';
        }
    }
    return result + '"';
}

struct Revision {
    std::string id;
    std::string source;
    double created = 0;
    std::optional<std::string> parent;
};

} // namespace

struct MCPCatalogFilter::Connection {
    SQLiteDatabase database;
    CatalogTokenizer tokenizer;
    Joiners joiners{tokenizer};
    dev_t device = 0;
    ino_t inode = 0;

    Connection(const std::filesystem::path& file, const struct stat& status)
        : database(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW), tokenizer(database), device(status.st_dev),
          inode(status.st_ino) {
        database.setBusyTimeout(kBusyTimeout);
        // The index's words with the number of rows that hold each; a
        // temporary table, so nothing is written to the catalog.
        database.execute("CREATE VIRTUAL TABLE IF NOT EXISTS temp.mcp_catalog_words USING "
                         "fts5vocab(main, utterances, row)");
    }
};

struct MCPCatalogFilter::Snapshot {
    std::string key;
    std::vector<std::int64_t> wordRows; // rows holding each word
    std::vector<std::string> words;     // as the index holds them
    // Each word folded as the search folds lines, followed by U+0000, and
    // where each begins.
    std::string foldedWords;
    std::vector<std::size_t> foldedStarts;

    struct Meeting {
        std::vector<std::string> revisionIDs; // sorted
        // The searchable rows of every source are its newest revision's.
        bool searchable = false;
    };
    // A walk of every indexed row: made beside the reading of the words, or
    // on the connection itself once a query needs them.
    std::optional<std::unordered_map<std::string, Meeting>> meetings;
};

namespace {

using Snapshot = MCPCatalogFilter::Snapshot;

// Which revision each source's searchable rows belong to, by meeting and
// source, and the meetings whose rows hold a character that joins index
// words. The rows of one revision are written together, so a walk in row
// order meets each revision's rows in one run.
struct SearchableRows {
    std::unordered_map<std::string, std::map<std::string, std::set<std::string>>> revisions;
    std::unordered_set<std::string> joined;
};

SearchableRows searchableRows(SQLiteDatabase& database, MCPCatalogFilter::Joiners& joiners) {
    SearchableRows result;
    SQLiteStatement rows = database.prepare("SELECT c1,c2,c3,c0 FROM utterances_content");
    std::string meeting;
    std::string source;
    std::string revision;
    bool first = true;
    while (rows.step()) {
        const std::string_view rowMeeting = columnView(rows.handle(), 0);
        const std::string_view rowSource = columnView(rows.handle(), 1);
        const std::string_view rowRevision = columnView(rows.handle(), 2);
        if (first || rowMeeting != meeting || rowSource != source || rowRevision != revision) {
            first = false;
            meeting = rowMeeting;
            source = rowSource;
            revision = rowRevision;
            result.revisions[meeting][source].insert(revision);
        }
        if (joiners.anyIn(columnView(rows.handle(), 3))) {
            result.joined.insert(meeting);
        }
    }
    return result;
}

std::unordered_map<std::string, std::vector<Revision>> catalogedRevisions(SQLiteDatabase& database) {
    std::unordered_map<std::string, std::vector<Revision>> result;
    SQLiteStatement rows = database.prepare("SELECT meeting_id,id,source_id,created,parent_id FROM transcripts");
    while (rows.step()) {
        Revision revision{rows.columnText(1), rows.columnText(2), rows.columnDouble(3), std::nullopt};
        if (!rows.columnIsNull(4)) {
            revision.parent = rows.columnText(4);
        }
        result[rows.columnText(0)].push_back(std::move(revision));
    }
    return result;
}

// Whether the searchable rows of each source are those of the revision its
// lines are read from: the last one in lineage order, which is the newest
// (by creation, then id) when no other revision names it as its parent.
bool searchesNewest(const std::vector<Revision>& revisions,
                    const std::map<std::string, std::set<std::string>>* searchable) {
    if (searchable == nullptr) {
        return false;
    }
    std::map<std::string, const Revision*> newest;
    std::set<std::string> parents;
    for (const Revision& revision : revisions) {
        if (!std::isfinite(revision.created)) {
            return false;
        }
        const Revision*& kept = newest[revision.source];
        if (kept == nullptr || std::tie(revision.created, revision.id) > std::tie(kept->created, kept->id)) {
            kept = &revision;
        }
        if (revision.parent) {
            parents.insert(*revision.parent);
        }
    }
    for (const auto& [source, revision] : newest) {
        const auto rows = searchable->find(source);
        if (parents.contains(revision->id) || rows == searchable->end() || rows->second.size() != 1 ||
            *rows->second.begin() != revision->id) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<Snapshot> readWords(SQLiteDatabase& database, std::string key) {
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->key = std::move(key);
    SQLiteStatement words = database.prepare("SELECT term,doc FROM temp.mcp_catalog_words");
    while (words.step()) {
        const std::string_view word = columnView(words.handle(), 0);
        snapshot->words.emplace_back(word);
        snapshot->wordRows.push_back(words.columnInt64(1));
        snapshot->foldedStarts.push_back(snapshot->foldedWords.size());
        snapshot->foldedWords += mcp::folded(word);
        snapshot->foldedWords += '\0';
    }
    return snapshot;
}

using Meetings = std::unordered_map<std::string, Snapshot::Meeting>;

Meetings readMeetings(SQLiteDatabase& database, MCPCatalogFilter::Joiners& joiners) {
    const SearchableRows rows = searchableRows(database, joiners);
    const auto& searchable = rows.revisions;
    std::unordered_map<std::string, Snapshot::Meeting> meetings;
    for (auto& [meetingID, revisions] : catalogedRevisions(database)) {
        Snapshot::Meeting& meeting = meetings[meetingID];
        for (const Revision& revision : revisions) {
            meeting.revisionIDs.push_back(revision.id);
        }
        std::sort(meeting.revisionIDs.begin(), meeting.revisionIDs.end());
        const auto found = searchable.find(meetingID);
        meeting.searchable = !rows.joined.contains(meetingID) &&
                             searchesNewest(revisions, found == searchable.end() ? nullptr : &found->second);
    }
    return meetings;
}

// The indices of the words whose folded form contains `piece`, stopping
// once there are more than `limit`.
std::vector<std::size_t> wordsContaining(const Snapshot& snapshot, std::string_view piece, std::size_t limit) {
    std::vector<std::size_t> found;
    const std::string_view all(snapshot.foldedWords);
    for (std::size_t at = all.find(piece); at != std::string_view::npos && found.size() <= limit;) {
        const auto next = std::upper_bound(snapshot.foldedStarts.begin(), snapshot.foldedStarts.end(), at);
        found.push_back(static_cast<std::size_t>(next - snapshot.foldedStarts.begin()) - 1);
        if (next == snapshot.foldedStarts.end()) {
            break;
        }
        at = all.find(piece, *next);
    }
    return found;
}

// Ends the read transaction however the reading ends.
class ReadTransaction {
public:
    explicit ReadTransaction(SQLiteDatabase& database) : database_(database) { database_.execute("BEGIN"); }
    ~ReadTransaction() {
        try {
            database_.execute("ROLLBACK");
        } catch (const SQLiteError&) {
            // Nothing was written; the connection is dropped on failure.
        }
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    SQLiteDatabase& database_;
};

} // namespace

MCPCatalogFilter::Joiners::Joiners(const CatalogTokenizer& tokenizer) : tokenizer_(tokenizer) {}

bool MCPCatalogFilter::Joiners::joins(char32_t character) {
    if (character < 0x80) {
        return false; // every ASCII character folds and splits alike in both
    }
    if (known_.empty()) {
        known_.assign(0x110000, 0);
    }
    if (character >= known_.size()) {
        return false;
    }
    std::int8_t& known = known_[character];
    if (known == 0) {
        known = isJoiner(tokenizer_, character) ? 1 : -1;
    }
    return known > 0;
}

bool MCPCatalogFilter::Joiners::anyIn(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) {
        ++at;
    }
    const auto length = static_cast<std::int32_t>(text.size());
    for (auto index = static_cast<std::int32_t>(at); index < length;) {
        UChar32 character = 0;
        U8_NEXT(text.data(), index, length, character);
        if (character >= 0 && joins(static_cast<char32_t>(character))) {
            return true;
        }
    }
    return false;
}

bool MCPCatalogFilter::isJoiner(const CatalogTokenizer& tokenizer, char32_t character) {
    const auto splitsAt = [&](std::string_view piece) {
        return tokenizer.tokens("q" + std::string(piece) + "q").size() == 2;
    };
    const std::string written = text::utf8(std::u32string(1, character));
    if (!splitsAt(written)) {
        return false;
    }
    const std::string folded = mcp::folded(written);
    if (folded.empty()) {
        return true;
    }
    for (const char32_t part : text::codePoints(folded)) {
        if (!splitsAt(text::utf8(std::u32string(1, part)))) {
            return true;
        }
    }
    return false;
}

MCPCatalogFilter::MCPCatalogFilter(std::filesystem::path catalogFile) : catalogFile_(std::move(catalogFile)) {}

MCPCatalogFilter::~MCPCatalogFilter() = default;

void MCPCatalogFilter::open() {
    struct stat status {};
    if (::lstat(catalogFile_.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        throw SQLiteError(SQLITE_CANTOPEN, "No catalog");
    }
    if (connection_ && connection_->device == status.st_dev && connection_->inode == status.st_ino) {
        return;
    }
    connection_.reset();
    snapshot_.reset();
    connection_ = std::make_unique<Connection>(catalogFile_, status);
}

void MCPCatalogFilter::prefetch() {
    if (pending_.valid() || snapshot_) {
        return;
    }
    try {
        pending_ = std::async(std::launch::async, [this] { readAhead(); });
    } catch (const std::system_error&) {
        // No thread to spare: the search reads the catalog itself.
    }
}

void MCPCatalogFilter::readAhead() noexcept {
    try {
        open();
        ReadTransaction transaction(connection_->database);
        refreshSnapshot();
    } catch (const std::exception&) {
        connection_.reset();
        snapshot_.reset();
    }
}

void MCPCatalogFilter::refreshSnapshot() {
    SQLiteDatabase& database = connection_->database;
    std::string key = stateKey(database);
    if (!snapshot_ || snapshot_->key != key) {
        // Reading the rows of every meeting takes about as long as reading
        // the words: a second connection reads them meanwhile, and they are
        // kept only when it saw the same catalog.
        std::future<std::optional<Meetings>> meetings =
            std::async(std::launch::async, [file = catalogFile_, key]() -> std::optional<Meetings> {
                Connection second(file, {});
                ReadTransaction transaction(second.database);
                if (stateKey(second.database) != key) {
                    return std::nullopt;
                }
                return readMeetings(second.database, second.joiners);
            });
        snapshot_ = readWords(database, key);
        try {
            if (std::optional<Meetings> read = meetings.get()) {
                snapshot_->meetings = std::move(*read);
            }
        } catch (const std::exception&) {
            // Read on this connection once a query needs them.
        }
    }
}

std::optional<std::vector<std::string>> MCPCatalogFilter::matchingMeetings(const std::vector<std::string>& tokens) {
    SQLiteDatabase& database = connection_->database;
    refreshSnapshot();
    std::string expression;
    for (const std::string& token : tokens) {
        for (const CatalogTokenizer::Token& word : connection_->tokenizer.tokens(token)) {
            const std::string_view piece = std::string_view(token).substr(word.begin, word.end - word.begin);
            const std::vector<std::size_t> found = wordsContaining(*snapshot_, piece, maximumWordsPerPiece);
            if (found.empty()) {
                // No indexed line can hold this piece.
                if (!snapshot_->meetings) {
                    snapshot_->meetings = readMeetings(database, connection_->joiners);
                }
                return std::vector<std::string>();
            }
            std::int64_t rows = 0;
            for (const std::size_t index : found) {
                rows += snapshot_->wordRows[index];
            }
            if (found.size() > maximumWordsPerPiece || rows > maximumRowsPerPiece) {
                continue;
            }
            std::string clause;
            for (const std::size_t index : found) {
                clause += (clause.empty() ? "(" : " OR ") + fullTextString(snapshot_->words[index]);
            }
            expression += (expression.empty() ? "" : " AND ") + clause + ")";
        }
    }
    if (expression.empty()) {
        return std::nullopt;
    }
    if (!snapshot_->meetings) {
        snapshot_->meetings = readMeetings(database, connection_->joiners);
    }
    SQLiteStatement rows = database.prepare("SELECT DISTINCT c1 FROM utterances_content WHERE id IN "
                                            "(SELECT rowid FROM utterances WHERE utterances MATCH ?1)");
    rows.bindText(1, expression);
    std::vector<std::string> meetings;
    while (rows.step()) {
        meetings.push_back(rows.columnText(0));
    }
    return meetings;
}

bool MCPCatalogFilter::vouchesFor(const MCPMeetingEntry& entry, const MCPLibraryView& view) const {
    const std::vector<std::string>* onDisk = view.revisionIDs(*entry.stored);
    if (onDisk == nullptr) {
        return false;
    }
    if (onDisk->empty()) {
        return true; // no revision, no line
    }
    const auto catalogued = snapshot_->meetings->find(entry.meeting().id());
    return catalogued != snapshot_->meetings->end() && catalogued->second.searchable &&
           catalogued->second.revisionIDs == *onDisk;
}

std::optional<std::vector<bool>> MCPCatalogFilter::meetingsToScan(const std::vector<MCPMeetingEntry>& entries,
                                                                  const std::vector<std::string>& tokens,
                                                                  const MCPLibraryView& view) {
    // The revisions of the meetings whose folders were not listed yet (on
    // the first call, every one) are listed while the catalog is read, on
    // a few threads when there are many: each listing touches only its own
    // meeting's record, which nothing else reads until all have finished.
    std::vector<const MCPStoredMeeting*> unlisted;
    for (const MCPMeetingEntry& entry : entries) {
        if (!entry.stored->revisionIDs) {
            unlisted.push_back(entry.stored.get());
        }
    }
    std::atomic<std::size_t> nextUnlisted{0};
    const auto listRevisions = [&] {
        for (std::size_t index = nextUnlisted++; index < unlisted.size(); index = nextUnlisted++) {
            view.revisionIDs(*unlisted[index]);
        }
    };
    std::vector<std::jthread> listers;
    const std::size_t listerCount =
        std::min<std::size_t>((unlisted.size() + meetingsPerLister - 1) / meetingsPerLister, maximumListers);
    for (std::size_t lister = 0; lister < listerCount; ++lister) {
        listers.emplace_back(listRevisions);
    }
    if (pending_.valid()) {
        pending_.get();
    }
    std::optional<std::vector<std::string>> matching;
    try {
        open();
        ReadTransaction transaction(connection_->database);
        matching = matchingMeetings(tokens);
    } catch (const std::exception&) {
        // The catalog only speeds the search up: without it every meeting
        // is scanned.
        connection_.reset();
        snapshot_.reset();
        return std::nullopt;
    }
    listers.clear(); // joined
    if (!matching) {
        return std::nullopt;
    }
    const std::unordered_set<std::string> hits(matching->begin(), matching->end());
    std::vector<bool> scan;
    scan.reserve(entries.size());
    for (const MCPMeetingEntry& entry : entries) {
        scan.push_back(hits.contains(entry.meeting().id()) || !vouchesFor(entry, view));
    }
    return scan;
}

} // namespace mirvak
