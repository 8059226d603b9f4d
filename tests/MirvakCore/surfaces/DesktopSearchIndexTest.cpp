/*
 * Exercises the search index on real SQLite files in a temporary folder, mostly by writing records
 * through one object and checking the outcome by another route. recordOf builds the records, the
 * index stores and searches them, and Reader opens the same file a second time so that rows, the
 * full-text table and the schema can be inspected in plain SQL. Expected orders rest on two rules:
 * a better full-text rank comes first, and equal ranks fall back to the newest start. Some tests
 * also alter the file behind the index, with a trigger, a dropped index or changed permissions,
 * and then open it again.
 */
#include "MirvakCore/surfaces/DesktopSearchIndex.h"

#include "MirvakCore/platform/SQLiteDatabase.h"
#include "MirvakCore/platform/SQLiteError.h"
#include "MirvakCore/platform/SQLiteStatement.h"
#include "MirvakCore/surfaces/DesktopSearchRecordBuilder.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::TemporaryFolder;

// The three differ in the last digit only, so ORDER BY uniqueIdentifier lists them as first,
// second, third.
constexpr const char* first = "0A6B3C1E-1111-4A5B-9C8D-000000000001";
constexpr const char* second = "0A6B3C1E-1111-4A5B-9C8D-000000000002";
constexpr const char* third = "0A6B3C1E-1111-4A5B-9C8D-000000000003";

// The title goes into three columns: title, display name and description. A title word therefore
// matches in all three, while a word passed as text matches in one. The default start of
// 1718028300 gives an end of 1718028390.
DesktopSearchRecord recordOf(std::string id, std::string title, std::string text = {}, double start = 1718028300,
                         std::string domain = std::string(DesktopSearchRecordBuilder::domainIdentifier)) {
    DesktopSearchRecord record;
    record.uniqueIdentifier = std::move(id);
    record.domainIdentifier = std::move(domain);
    record.title = title;
    // The date in this text is fixed and does not follow start, so records with equal titles but
    // different starts have equal words and rank alike.
    record.displayName = title + " \u2014 Jun 10, 2024, 2:05 PM";
    record.contentDescription = "About " + title;
    record.keywords = {"Mirvak", "Zoom"};
    record.duration = 90;
    record.startDate = Date{start};
    record.endDate = Date{start + 90};
    record.textContent = std::move(text);
    return record;
}

// A second connection, as the search provider opens it.
struct Reader {
    explicit Reader(const std::filesystem::path& file) : database(file, SQLITE_OPEN_READONLY) {}

    // Collects the first column of each row as text, in query order. NULL becomes the word NULL,
    // so a missing value can be told from an empty string.
    std::vector<std::string> column(const std::string& sql) {
        SQLiteStatement statement = database.prepare(sql);
        std::vector<std::string> values;
        while (statement.step()) {
            values.push_back(statement.columnIsNull(0) ? "NULL" : statement.columnText(0));
        }
        return values;
    }

    // Open to the tests, because column cannot bind parameters and the ranking test prepares its
    // own statement here.
    SQLiteDatabase database;
};

mode_t modeOf(const std::filesystem::path& path) {
    // Zeroed first, so the result is defined even when stat fails. EXPECT is used because ASSERT
    // cannot leave a function that returns a value.
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky,
    // so a result of 0700 also means that none of those three is set.
    return status.st_mode & 07777;
}

// The second request repeats one identifier. The row must be replaced whole and not merged, so the
// text given the first time disappears when the new record has none.
TEST(DesktopSearchIndexTest, ReplacesByIdentifierAndStoresEveryAttribute) {
    TemporaryFolder folder;
    const auto file = DesktopSearchIndex::location(folder.path());
    auto index = DesktopSearchIndex::openForWriting(file);
    index->index({recordOf(first, "Budget review", "we agreed on the budget"), recordOf(second, "Hiring")});
    index->index({recordOf(first, "Budget review v2")});

    Reader reader(file);
    // Three records were sent, but two of them share an identifier, so two rows remain.
    EXPECT_EQ(reader.column("SELECT uniqueIdentifier FROM items ORDER BY uniqueIdentifier"),
              (std::vector<std::string>{first, second}));
    EXPECT_EQ(reader.column("SELECT title FROM items ORDER BY uniqueIdentifier"),
              (std::vector<std::string>{"Budget review v2", "Hiring"}));
    // An empty text content is no text content.
    EXPECT_EQ(reader.column("SELECT textContent FROM items ORDER BY uniqueIdentifier"),
              (std::vector<std::string>{"NULL", "NULL"}));
    // Keywords are kept in one column as a JSON array, in the order given.
    EXPECT_EQ(reader.column("SELECT keywords FROM items WHERE uniqueIdentifier = '" + std::string(second) + "'"),
              std::vector<std::string>{R"(["Mirvak","Zoom"])"});
    // Creation and modification are the meeting's start; the end is its own.
    EXPECT_EQ(reader.column("SELECT printf('%.0f %.0f %.0f %.0f %.0f', duration, startDate, contentCreationDate,"
                            " contentModificationDate, endDate) FROM items WHERE uniqueIdentifier = '"
                            + std::string(second) + "'"),
              std::vector<std::string>{"90 1718028300 1718028300 1718028300 1718028390"});
    // The replaced row's old words left the full-text index with it.
    EXPECT_EQ(index->search({"agreed"}), std::vector<std::string>{});
    // This word occurs in the new title alone, which shows that the words of the replacement were
    // indexed.
    EXPECT_EQ(index->search({"v2"}), std::vector<std::string>{first});
    // The word stands in several columns of the first row, but MATCH yields rows, so the count is
    // 1. An entry left over under another rowid would raise it.
    EXPECT_EQ(reader.column("SELECT count(*) FROM items_fts WHERE items_fts MATCH 'budget'"),
              std::vector<std::string>{"1"});
}

// Covers both ways of deleting. The fourth record belongs to another domain and must survive both,
// without turning up in the search between them.
TEST(DesktopSearchIndexTest, DeletesByIdentifierAndOnlyItsOwnDomain) {
    TemporaryFolder folder;
    const auto file = DesktopSearchIndex::location(folder.path());
    auto index = DesktopSearchIndex::openForWriting(file);
    index->index({recordOf(first, "Budget"), recordOf(second, "Budget two"), recordOf(third, "Budget three"),
                  recordOf("other-item", "Budget elsewhere", {}, 1718028300, "another.domain")});
    // An unknown identifier in the list is skipped, and the known one beside it is still deleted.
    index->deleteIdentifiers({second, "not-there"});
    // All starts are equal, so rank decides: the first record has the same hits as the third in
    // fewer words, and bm25 favours the shorter row.
    EXPECT_EQ(index->search({"budget"}), (std::vector<std::string>{first, third}));

    index->deleteAll(std::string(DesktopSearchRecordBuilder::domainIdentifier));
    Reader reader(file);
    EXPECT_EQ(reader.column("SELECT uniqueIdentifier FROM items"), std::vector<std::string>{"other-item"});
    // The full-text entry of the foreign row has to stay as well. Its title holds the searched
    // word, so one match remains.
    EXPECT_EQ(reader.column("SELECT count(*) FROM items_fts WHERE items_fts MATCH 'budget'"),
              std::vector<std::string>{"1"});
    // Empty requests are no requests, and deleting from an empty domain is
    // no error.
    index->index({});
    index->deleteIdentifiers({});
    index->deleteAll(std::string(DesktopSearchRecordBuilder::domainIdentifier));
}

TEST(DesktopSearchIndexTest, AReadOnlyConnectionSeesEachCommittedRequest) {
    TemporaryFolder folder;
    const auto file = DesktopSearchIndex::location(folder.path());
    auto writer = DesktopSearchIndex::openForWriting(file);
    // Opened before anything is written, so the searches below show that one open reader picks up
    // each commit without being opened again.
    auto reader = DesktopSearchIndex::openForReading(file);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->search({"budget"}), std::vector<std::string>{});
    writer->index({recordOf(first, "Budget")});
    EXPECT_EQ(reader->search({"budget"}), std::vector<std::string>{first});
    // One hour newer than the first record. The check after it looks at the number of results, not
    // at their order.
    writer->index({recordOf(second, "Budget again", {}, 1718028300 + 3600)});
    EXPECT_EQ(reader->search({"budget"}).size(), 2u);
    writer->deleteIdentifiers({first});
    EXPECT_EQ(reader->search({"budget"}), std::vector<std::string>{second});
    // A reader changes nothing.
    EXPECT_ANY_THROW(reader->index({recordOf(third, "Budget")}));

    // A missing file gives a reader nullptr and not an exception, so a caller has to test the
    // result before using it.
    EXPECT_EQ(DesktopSearchIndex::openForReading(folder.path() / "missing.sqlite"), nullptr);
}

TEST(DesktopSearchIndexTest, KeepsItsFolderAndFilesPrivate) {
    TemporaryFolder folder;
    const auto file = DesktopSearchIndex::location(folder.path());
    // Pins the folder and file name under the given root. With another path the code would look
    // elsewhere for files already written.
    EXPECT_EQ(file, folder.path() / "DesktopSearch" / "local.mirvak.recorder.meetings.sqlite");
    {
        // The modes are checked while the index is open, because SQLite normally removes the -wal
        // file when the last connection closes.
        auto index = DesktopSearchIndex::openForWriting(file);
        index->index({recordOf(first, "Budget", "said in confidence")});
        EXPECT_EQ(modeOf(file.parent_path()), 0700u);
        EXPECT_EQ(modeOf(file), 0600u);
        // The write-ahead log holds freshly written pages, the meeting's text among them, so it
        // needs the same mode as the main file.
        EXPECT_EQ(modeOf(file.string() + "-wal"), 0600u);
    }
    // A folder and file made open by someone else are tightened on opening.
    ASSERT_EQ(::chmod(file.parent_path().c_str(), 0755), 0);
    // With 0644 here and 0755 on the folder other accounts could read the file. The next opening
    // must bring back 0600 and 0700.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    auto index = DesktopSearchIndex::openForWriting(file);
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    // The words written before the reopening are still found, so the modes were tightened on the
    // existing file and no new one took its place.
    EXPECT_EQ(index->search({"confidence"}), std::vector<std::string>{first});
}

TEST(DesktopSearchIndexTest, RefusesALinkInPlaceOfTheFile) {
    TemporaryFolder folder;
    const auto file = DesktopSearchIndex::location(folder.path());
    // Nothing has opened the index yet, so the test makes the folder itself to have a place for
    // the link.
    std::filesystem::create_directories(file.parent_path());
    // The target of the link does not exist. An opening that followed the link would create it,
    // which the last check would notice.
    std::filesystem::create_symlink(folder.path() / "elsewhere.sqlite", file);
    EXPECT_ANY_THROW(DesktopSearchIndex::openForWriting(file));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "elsewhere.sqlite"));
}

// How the user's words become a query. Columns: case name, terms, expected
// FTS5 expression.
struct MatchCase {
    const char* name;
    std::vector<std::string> terms;
    std::string expression;
};

TEST(DesktopSearchIndexTest, QuotesEveryTermAsAPrefixPhrase) {
    // Three cases traced: say"hi becomes "say""hi" *, since FTS5 writes a quote inside a string by
    // doubling it. A list of only a quote, a star and blanks leaves no term and gives the empty
    // expression. In the last case the leading star is dropped without using up a place, so a to p
    // make the sixteen, and q and r fall away.
    const MatchCase cases[] = {
        {"one word", {"budg"}, R"("budg" *)"},
        {"all terms must match", {"budget", "q3"}, R"("budget" * AND "q3" *)"},
        {"inner quotes doubled", {R"(say"hi)"}, R"("say""hi" *)"},
        {"query syntax stays text", {"NEAR(", "a*", "OR"}, R"("NEAR(" * AND "a*" * AND "OR" *)"},
        {"no word character is no term", {"\"", "*", " ", "", "budget"}, R"("budget" *)"},
        {"nothing left", {"\"", "*", "  "}, ""},
        {"the first sixteen kept terms",
         {"*", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r"},
         R"("a" * AND "b" * AND "c" * AND "d" * AND "e" * AND "f" * AND "g" * AND "h" * AND "i" * AND "j" * AND )"
         R"("k" * AND "l" * AND "m" * AND "n" * AND "o" * AND "p" *)"},
    };
    for (const MatchCase& item : cases) {
        // Names the case in a failure message, since all the cases fail on the same source line.
        SCOPED_TRACE(item.name);
        EXPECT_EQ(DesktopSearchIndex::matchExpression(item.terms), item.expression);
    }
}

TEST(DesktopSearchIndexTest, FindsByPrefixInAnyColumnBestFirst) {
    TemporaryFolder folder;
    auto index = DesktopSearchIndex::openForWriting(DesktopSearchIndex::location(folder.path()));
    // The record with the word in its transcript is two days newer than the one with it in the
    // title. The title match must still come first, which shows that rank goes before date.
    index->index({
        recordOf(first, "Orçamento trimestral", "revisão do orçamento", 1718028300),
        recordOf(second, "Weekly sync", "the budget for Q3 was agreed", 1718028300 + 86400),
        recordOf(third, "Budget planning", "numbers", 1718028300 - 86400),
    });
    // Columns: case name, terms, expected identifiers in order.
    struct Case {
        const char* name;
        std::vector<std::string> terms;
        std::vector<std::string> ids;
    };
    // NEAR( has letters, so it is searched as plain text and finds nothing here. A quote, a star
    // or blanks leave no term at all, and the empty expression must return no rows rather than
    // every row.
    const Case cases[] = {
        {"a title word ranks before a transcript word", {"budget"}, {third, second}},
        {"a prefix", {"budg"}, {third, second}},
        {"without diacritics", {"orcamento"}, {first}},
        {"with diacritics in the query", {"ORÇAMENTO"}, {first}},
        {"every term must match", {"budget", "agreed"}, {second}},
        {"a description word", {"about", "weekly"}, {second}},
        {"a quote alone", {"\""}, {}},
        {"query syntax alone", {"NEAR("}, {}},
        {"a star alone", {"*"}, {}},
        {"a blank term", {"   "}, {}},
        {"no terms", {}, {}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(index->search(item.terms), item.ids);
    }
    // A keyword every entry has finds them all.
    EXPECT_EQ(index->search({"zoom"}).size(), 3u);
    // A subsearch keeps to the earlier results.
    EXPECT_EQ(index->search({"budget"}, std::vector<std::string>{second, first}), std::vector<std::string>{second});
    // An empty list of earlier results permits nothing, unlike an absent list, which sets no
    // restriction. In the call above, third matches but is not in the list, and first is in the
    // list but does not match, so second alone is left.
    EXPECT_EQ(index->search({"budget"}, std::vector<std::string>{}), std::vector<std::string>{});
}

TEST(DesktopSearchIndexTest, GivesAtMostTwentyResults) {
    TemporaryFolder folder;
    auto index = DesktopSearchIndex::openForWriting(DesktopSearchIndex::location(folder.path()));
    std::vector<DesktopSearchRecord> records;
    // 25 is more than the limit. The records differ only in identifier and start, so they rank
    // alike and the date decides both the order and which ones are cut.
    for (int i = 0; i < 25; ++i) {
        char id[64];
        // Padding to twelve digits keeps the usual 36-character shape, which fits the buffer with
        // its terminator.
        std::snprintf(id, sizeof id, "0A6B3C1E-1111-4A5B-9C8D-%012d", i);
        records.push_back(recordOf(id, "Standup", {}, 1718028300 + i));
    }
    index->index(records);
    const auto found = index->search({"standup"});
    // ASSERT stops the test on a wrong size, because front() on an empty list is undefined.
    ASSERT_EQ(found.size(), DesktopSearchIndex::maximumResults);
    // Equal relevance: the newest first.
    EXPECT_EQ(found.front(), records.back().uniqueIdentifier);
}

// A call cannot hold the provider's thread: terms past the bound are left
// out, so a huge call costs what a short one does, and a query past its time
// is interrupted while the index goes on answering.
TEST(DesktopSearchIndexTest, BoundsTheTermsAndTheTimeOfOneSearch) {
    TemporaryFolder folder;
    auto index = DesktopSearchIndex::openForWriting(DesktopSearchIndex::location(folder.path()));
    std::vector<DesktopSearchRecord> records;
    // All 200 records have the same words, so a search that matches them all must give the same
    // list each time: the newest ones, newest first.
    for (int i = 0; i < 200; ++i) {
        char id[64];
        std::snprintf(id, sizeof id, "0A6B3C1E-1111-4A5B-9C8D-%012d", i);
        records.push_back(recordOf(id, "Standup", "the budget was agreed", 1718028300 + i));
    }
    index->index(records);
    const auto expected = index->search({"standup"});
    ASSERT_EQ(expected.size(), DesktopSearchIndex::maximumResults);

    std::vector<std::string> terms(DesktopSearchIndex::maximumTerms, "standup");
    // This term lies one past the bound. No record has it, so counting it would empty the result,
    // since terms are joined with AND.
    terms.push_back("nowhere");
    EXPECT_EQ(index->search(terms), expected);
    std::vector<std::string> many(100'000, "budget");
    // Both words occur in every record, so whichever terms are kept match them all, and the equal
    // ranks leave the order as before.
    many.front() = "standup";
    EXPECT_EQ(index->search(many), expected);

    try {
        // A limit of zero has run out from the start. nullopt means no subsearch and is there only
        // to reach the third argument.
        index->search({"standup"}, std::nullopt, std::chrono::milliseconds(0));
        ADD_FAILURE() << "a search past its time was not interrupted";
    } catch (const SQLiteError& error) {
        // The interruption must arrive as SQLite's own code, so that a caller can tell it from
        // other database errors.
        EXPECT_EQ(error.primaryCode(), SQLITE_INTERRUPT);
    }
    // The same object searches again: an interruption ends one query and must not carry over to
    // the next.
    EXPECT_EQ(index->search({"standup"}), expected);
}

// The index ranks with a function of its own; it must order as the
// full-text table's bm25 with the same weights does, on texts whose
// prefixes occur in several columns and far into long texts (several-byte
// positions), with accents, case and terms that meet in one meeting only.
TEST(DesktopSearchIndexTest, RanksAsTheFullTextTablesOwnBm25) {
    TemporaryFolder folder;
    const auto file = DesktopSearchIndex::location(folder.path());
    auto index = DesktopSearchIndex::openForWriting(file);
    // Fourteen words, which is the bound passed to next wherever a word is picked. Several share a
    // prefix, and some have accents or capitals, so one term can hit different words.
    static const char* words[] = {"budget", "Budapest", "orçamento", "Orca", "plan", "planning", "zebra",
                                  "ÉTÉ", "été", "kalo", "kami", "lomi", "mika", "q3"};
    // A fixed seed makes the texts repeat from run to run, so a failure can be reproduced.
    std::uint32_t seed = 11;
    const auto next = [&seed](std::uint32_t bound) {
        // The generator depends on unsigned arithmetic wrapping at 2^32, so the type must stay 32
        // bits wide and unsigned.
        seed = seed * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat after a few steps, so they are shifted out
        // before the remainder is taken. A bound of 14 gives 0 to 13.
        return (seed >> 8) % bound;
    };
    std::vector<DesktopSearchRecord> records;
    for (int i = 0; i < 60; ++i) {
        char id[64];
        std::snprintf(id, sizeof id, "0A6B3C1E-2222-4A5B-9C8D-%012d", i);
        std::string text;
        // Records 0, 7, 14 and so on get 20,000 words, which pushes positions into several bytes.
        // The others get 0 to 299 words, so a text may be empty.
        const std::uint32_t length = i % 7 == 0 ? 20000 : next(300);
        for (std::uint32_t w = 0; w < length; ++w) {
            text += words[next(14)];
            text += w % 13 == 0 ? ". " : " ";
        }
        DesktopSearchRecord record = recordOf(id, std::string(words[next(14)]) + " " + words[next(14)], text,
                                          1718028300 + 3600.0 * next(5));
        // The second keyword is in every record, so a query for it has more matches than the limit
        // and tests where the list is cut.
        record.keywords = {words[next(14)], "Zoom"};
        records.push_back(std::move(record));
    }
    // Instances 126 positions apart: the step is written in two bytes,
    // 0x81 0x00, the first of which must not be taken for the marker of a
    // column change; 127 apart ends in the marker's byte, 0x81 0x01;
    // 20,000 apart takes three bytes.
    std::string apart = "budget";
    // In the finished text the word stands at token positions 0, 126, 253 and 20,254. FTS5 writes
    // each step plus two: 126 gives 128, 127 gives 129, and the last step gives 20,003, more than
    // the 16,383 that two seven-bit groups can hold.
    for (int w = 0; w < 125; ++w) {
        apart += " filler";
    }
    apart += " budget";
    for (int w = 0; w < 126; ++w) {
        apart += " filler";
    }
    apart += " budget";
    for (int w = 0; w < 20000; ++w) {
        apart += " filler";
    }
    apart += " budget";
    records[9].textContent = apart;
    // The only meeting where these three meet.
    records[17].title = "Zanzibar quokka";
    // Appended, so the record keeps its other words. The title holds the other two terms, so the
    // three meet across two columns.
    records[17].textContent += " xylophone";
    index->index(records);
    // A changed and a removed meeting leave nothing of their old words.
    records[3].textContent = "nothing of before";
    // The same identifier replaces the row. bm25 uses the number of rows and their average length,
    // so leftovers would shift the rank of other rows as well.
    index->index({records[3]});
    index->deleteIdentifiers({records[4].uniqueIdentifier});

    Reader reader(file);
    // Answers the same query with FTS5's own bm25 over a separate connection. It uses
    // matchExpression too, so a difference comes from the ranking and not from how the terms were
    // read.
    const auto reference = [&reader](const std::vector<std::string>& terms) {
        const std::string expression = DesktopSearchIndex::matchExpression(terms);
        // The weights go by column: title, displayName, contentDescription, keywords, textContent.
        // bm25 returns lower numbers for better matches, so ascending order puts the best first.
        // The limit has to equal maximumResults, or the lists would differ in length.
        SQLiteStatement query = reader.database.prepare(
            "SELECT items.uniqueIdentifier FROM items_fts JOIN items ON items.rowid = items_fts.rowid"
            " WHERE items_fts MATCH ?1 ORDER BY bm25(items_fts, 10.0, 2.0, 4.0, 4.0, 1.0), items.startDate DESC"
            " LIMIT 20");
        query.bindText(1, expression);
        std::vector<std::string> ids;
        while (query.step()) {
            ids.push_back(query.columnText(0));
        }
        return ids;
    };
    const std::vector<std::vector<std::string>> queries = {
        {"budget"},
        {"bud"},
        {"b"},
        {"orca"},
        {"ORÇ"},
        {"ete"},
        {"Été"},
        {"plan"},
        {"zoom"},
        {"ka", "lo", "mi"},
        {"zan", "quo", "xyl"},
        {"q3", "pl"},
        {"kal", "zeb", "bud", "orc"},
    };
    for (const auto& terms : queries) {
        SCOPED_TRACE(DesktopSearchIndex::matchExpression(terms));
        const std::vector<std::string> expected = reference(terms);
        // Two empty lists would be equal and prove nothing, so every query has to find something.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(index->search(terms), expected);
    }
    EXPECT_EQ(index->search({"zan", "quo", "xyl"}), std::vector<std::string>{records[17].uniqueIdentifier});
    EXPECT_EQ(index->search({"before", "nothing"}), std::vector<std::string>{records[3].uniqueIdentifier});
    const std::string removed = records[4].uniqueIdentifier;
    for (const auto& terms : queries) {
        const auto found = index->search(terms);
        EXPECT_EQ(std::find(found.begin(), found.end(), removed), found.end());
    }
}

// The full-text table matches the rows after every kind of write, also in
// a file whose full-text rows were kept by the triggers of earlier
// versions (the triggers go, or each row would be indexed twice).
TEST(DesktopSearchIndexTest, KeepsTheFullTextTableInStepWithTheRows) {
    TemporaryFolder folder;
    const auto file = DesktopSearchIndex::location(folder.path());
    {
        auto index = DesktopSearchIndex::openForWriting(file);
        // Opening for writing has created the tables. This second connection adds the trigger and
        // a row by hand.
        SQLiteDatabase old(file, SQLITE_OPEN_READWRITE);
        old.execute("CREATE TRIGGER items_inserted AFTER INSERT ON items BEGIN"
                    " INSERT INTO items_fts(rowid, title, displayName, contentDescription, keywords, textContent)"
                    " VALUES (new.rowid, new.title, new.displayName, new.contentDescription, new.keywords,"
                    " new.textContent); END");
        // The insert fires the trigger, which puts the row into items_fts as well. The index
        // object takes no part in it.
        old.execute("INSERT INTO items(uniqueIdentifier, domainIdentifier, title, displayName, contentDescription,"
                    " keywords, duration, startDate, contentCreationDate, contentModificationDate, endDate,"
                    " textContent) VALUES ('" +
                    std::string(first) + "', '" + std::string(DesktopSearchRecordBuilder::domainIdentifier) + "', 'Budget', 'Budget', 'About', '[]', 1, 1, 1, 1, 2, 'old words')");
    }
    auto index = DesktopSearchIndex::openForWriting(file);
    // FTS5 takes its integrity check as an INSERT into the column named after the table, so the
    // connection must be writable although no row is added. The command raises an error when the
    // full-text index is inconsistent.
    const auto check = [&file](const char* step) {
        SCOPED_TRACE(step);
        SQLiteDatabase database(file, SQLITE_OPEN_READWRITE);
        EXPECT_NO_THROW(database.execute("INSERT INTO items_fts(items_fts) VALUES ('integrity-check')"));
    };
    check("opened");
    // One request mixes a replacement of the row indexed by the trigger, a new row and a row of
    // another domain.
    index->index({recordOf(first, "Budget", "new words"), recordOf(second, "Hiring", "plans"),
                  recordOf(third, "Elsewhere", "x", 1718028300, "another.domain")});
    check("replaced and added");
    EXPECT_EQ(index->search({"old"}), std::vector<std::string>{});
    EXPECT_EQ(index->search({"new"}), std::vector<std::string>{first});
    index->deleteIdentifiers({second, "not-there"});
    check("deleted");
    index->deleteAll(std::string(DesktopSearchRecordBuilder::domainIdentifier));
    check("domain deleted beside another");
    EXPECT_EQ(index->search({"budget"}), std::vector<std::string>{});
    // Filled again so that both domains hold a row, and each of the two deletions that follow has
    // something to remove.
    index->index({recordOf(first, "Budget", "again")});
    index->deleteAll("another.domain");
    index->deleteAll(std::string(DesktopSearchRecordBuilder::domainIdentifier));
    check("everything deleted");
    Reader reader(file);
    EXPECT_EQ(reader.column("SELECT count(*) FROM items"), std::vector<std::string>{"0"});
    // Counts the triggers left in the schema: 0 means that opening the file removed the old one
    // and no later write brought one back.
    EXPECT_EQ(reader.column("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"),
              std::vector<std::string>{"0"});
}

// Searches read the matching rows through an index of their own. A file
// written before that index was added is searched as it is by a reader (the
// provider may open it before the application does), and gains the index
// when the application opens it, with the same results either way.
TEST(DesktopSearchIndexTest, SearchesAFileMadeBeforeTheRowLookupIndex) {
    TemporaryFolder folder;
    const auto file = DesktopSearchIndex::location(folder.path());
    const auto hasIndex = [&file] {
        // Each call opens a new connection, so the answer describes the file as it is at that
        // moment.
        const auto count = Reader(file).column("SELECT count(*) FROM sqlite_master WHERE name = 'items_found'");
        return count == std::vector<std::string>{"1"};
    };
    {
        auto index = DesktopSearchIndex::openForWriting(file);
        index->index({recordOf(first, "Budget", "numbers", 1718028300),
                      recordOf(second, "Weekly sync", "the budget was agreed", 1718028300 + 86400),
                      recordOf(third, "Budget elsewhere", "budget", 1718028300, "another.domain")});
        EXPECT_TRUE(hasIndex());
        // Imitates the older file by removing the lookup index alone. The rows and the full-text
        // table stay.
        SQLiteDatabase(file, SQLITE_OPEN_READWRITE).execute("DROP INDEX items_found");
    }
    // first has the word in its title and second in its text, so first leads although it is a day
    // older. third belongs to another domain and is in neither list, even when the earlier results
    // name it.
    const std::vector<std::string> expected{first, second};
    const std::vector<std::string> within{second};
    // Columns: the step, whether it opens the file for writing, whether the
    // file has the index afterwards.
    struct Step {
        const char* name;
        bool writing;
        bool indexed;
    };
    // The order matters, as each step works on the file left by the one before: the first reader
    // must not add the index, the writer must, and the last reader must find it there.
    const Step steps[] = {
        {"read before the application opened the file", false, false},
        {"opened by the application", true, true},
        {"read after the application opened the file", false, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        auto index = step.writing ? DesktopSearchIndex::openForWriting(file) : DesktopSearchIndex::openForReading(file);
        ASSERT_NE(index, nullptr);
        EXPECT_EQ(index->search({"budget"}), expected);
        EXPECT_EQ(index->search({"budget"}, std::vector<std::string>{second, third}), within);
        EXPECT_EQ(hasIndex(), step.indexed);
    }
}

TEST(DesktopSearchIndexTest, MetasNameAndDescribeKnownItemsOnly) {
    TemporaryFolder folder;
    auto index = DesktopSearchIndex::openForWriting(DesktopSearchIndex::location(folder.path()));
    DesktopSearchRecord bare = recordOf(second, "Hiring");
    // Without a description the entry falls back to the display name, as the first expected item
    // shows beside the second.
    bare.contentDescription.clear();
    index->index({recordOf(first, "Budget"), bare,
                  recordOf(third, "Elsewhere", {}, 1718028300, "another.domain")});
    // Results follow the order of the request, second before first. The unknown identifier and
    // third, which is in another domain, are left out without an error.
    const std::vector<DesktopSearchIndex::Meta> expected{
        {second, "Hiring", "Hiring \u2014 Jun 10, 2024, 2:05 PM"},
        {first, "Budget", "About Budget"},
    };
    EXPECT_EQ(index->metas({second, "unknown", first, third}), expected);
}

} // namespace
} // namespace mirvak
