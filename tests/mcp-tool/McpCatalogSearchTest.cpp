// The keyword search narrowed by the catalog's full-text index answers
// exactly what a scan of every meeting answers: the same items in the same
// order with the same texts, also for words the index folds or splits
// differently from the search, and for a catalog that lags behind the
// library.
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/CatalogTokenizer.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/SQLiteDatabase.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/search/HashedSentenceEmbedder.h"
#include "MirvakCore/surfaces/MCPServer.h"
#include "MirvakCore/surfaces/MCPText.h"
#include "tests/mcp-tool/McpLibrary.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <random>
#include <tuple>

namespace mirvak {
namespace {

using Json = nlohmann::json;
using test::McpLibrary;
using test::MeetingSpec;
using test::TemporaryFolder;
namespace fs = std::filesystem;

// Words as people and recognisers write them: case, composed and
// decomposed accents, letters the index keeps whole or splits, full-width
// and ligature forms, punctuation inside and around words, other scripts.
const std::vector<std::string> kWords{
    "budget", "Budget", "BUDGET", "café", "CAFE", "cafe\u0301", "naïve", "Straße",
    "STRASSE", "ẞig", "Ｗ２９", "w29", "ﬁne", "fine", "İstanbul", "øre",
    "ore", "e-mail", "email", "o'clock", "Q3,", "(q3)", "x²y", "x2y",
    "don’t", "don't", "résumé", "RESUME", "Ærø", "日本語", "ｶﾞｷﾞ", "ガギ",
    "ｒｅｐｏｒｔ", "report", "reports", "re-port", "Ǆemal", "ωμέγα", "ΌΜΈΓΑ", "Zürich",
    "Zuerich", "a\u200db", "10:30", "2026-10-20", "#hash", "@user", "ü", "½",
    "ﬀ", "Ⅻ", "①", "ǈubljana", "ʼokina", "ŉ", "ı", "ǰ",
    "ᾳ", "ﬃx", "ℌ", "Å", "Å", "ⓜ", "µ", "ß"};

// Words with a mark at which the index splits them while the search
// drops the mark (or folds it to a letter) and reads one word; a few
// meetings say them.
const std::vector<std::string> kJoinedWords{"bud\u0305get", "α\u0345x", "re\u0337port"};

// Searches that cut across those forms: whole words, prefixes and inner
// parts, other spellings, punctuation, phrases, and words in no meeting.
const std::vector<std::string> kQueries{
    "budget", "BUDGET", "udg", "cafe", "café", "afé", "caf", "strasse", "straße",
    "ss", "ßig", "ssig", "w29", "Ｗ２９", "29", "fine", "ﬁ", "fi",
    "ffi", "ﬃ", "istanbul", "i̇stanbul", "ore", "øre", "e-mail", "mail", "e-",
    "-m", "o'clock", "clock", "'c", "q3", "q3,", "\"(q3)\"", "x2y", "x²",
    "2y", "udget", "αιx", "ιx", "don't", "don’t", "n’t", "resume", "ærø", "aero", "日本",
    "本語", "ガギ", "ｶﾞ", "ｶ", "ｒｅｐ", "rep", "port", "re-port", "ǆemal",
    "dzemal", "ωμεγα", "μεγ", "omega", "zurich", "zürich", "ab", "a\u200db", "10:30",
    "0:3", "2026-10", "#hash", "hash", "@user", "ü", "u", "1/2",
    "ff", "xii", "1", "lj", "ǉubljana", "ʼo", "okina",
    "ŉ", "'n", "ı", "i", "j", "ᾳ", "α", "ℌ", "h",
    "å", "a", "m", "µ", "μ", "ß", "\"report by friday\"",
    "t by fr", "budget café", "zebra", "w29 budget", "\"budget café\""};

std::shared_ptr<const SentenceEmbedder> embedder() {
    return std::make_shared<HashedSentenceEmbedder>();
}

class McpCatalogSearch : public ::testing::Test {
protected:
    McpCatalogSearch() : library(folder.path() / "library"), catalogFile(folder.path() / "catalog.sqlite") {
        library.access(true);
    }

    // A meeting with one revision per source, of lines drawn from the words.
    void addMeeting(int index, std::mt19937& random, int lines) {
        const std::string id = "m" + std::to_string(index);
        const fs::path meetingFolder =
            library.add({.id = id,
                         .title = index % 7 == 0 ? "Budget café " + std::to_string(index) : "Sync " + std::to_string(index),
                         .startedAt = Date{1'790'000'000.0 + index * 3600.0}.iso8601()});
        for (const std::string source : {"mic", "app"}) {
            std::vector<TranscriptUtterance> utterances;
            for (int line = 0; line < lines; ++line) {
                std::string text = line % 9 == 4 ? "I will send the report by Friday" : "";
                if (index % 5 == 0 && line == 2) {
                    text = kJoinedWords[static_cast<std::size_t>(index / 5) % kJoinedWords.size()];
                }
                for (int word = 0, count = 1 + static_cast<int>(random() % 6); word < count; ++word) {
                    text += (text.empty() ? "" : (random() % 4 == 0 ? ", " : " ")) + kWords[random() % kWords.size()];
                }
                utterances.push_back(McpLibrary::line("u" + std::to_string(line), line * 4.0, line * 4.0 + 3, text,
                                                      "Speaker " + std::to_string(line % 2)));
            }
            McpLibrary::transcript(meetingFolder, id, source, "r" + std::to_string(index) + source,
                                   std::move(utterances));
        }
    }

    void buildCatalog() { Catalog(catalogFile).rebuild(Archive(library.root())); }

    Json search(MCPServer& server, const std::string& query, std::int64_t limit = 100) {
        const Json result = server.callTool("search_meetings", {{"query", query}, {"mode", "keyword"}, {"limit", limit}});
        EXPECT_FALSE(result.contains("isError")) << query << ": " << result.dump();
        return result["structuredContent"];
    }

    // The answer of a scan of every meeting: a server without the catalog
    // that has analysed every meeting (as the participant filter does), so
    // that nothing but the meetings' own lines decides.
    Json scanned(const std::string& query, std::int64_t limit = 100) {
        const fs::path aside = folder.path() / "catalog.aside";
        fs::rename(catalogFile, aside);
        Json answer = search(*scanner(), query, limit);
        fs::rename(aside, catalogFile);
        return answer;
    }
    std::unique_ptr<MCPServer> scanner() {
        std::unique_ptr<MCPServer> made = server();
        made->callTool("list_meetings", {{"participant", "nobody"}});
        return made;
    }

    std::unique_ptr<MCPServer> server() {
        return std::make_unique<MCPServer>(library.root(), "test", std::nullopt, embedder);
    }

    TemporaryFolder folder;
    McpLibrary library;
    fs::path catalogFile;
};

TEST_F(McpCatalogSearch, NarrowedAnswersEqualTheFullScanOnAGeneratedLibrary) {
    std::mt19937 random(20261020);
    constexpr int kMeetings = 60;
    for (int index = 0; index < kMeetings; ++index) {
        addMeeting(index, random, 12);
    }
    buildCatalog();
    const std::vector<std::int64_t> limits{100, 3};
    // The full scan's answers first, from one server that finds no catalog.
    std::vector<Json> expected;
    {
        const fs::path aside = folder.path() / "catalog.aside";
        fs::rename(catalogFile, aside);
        std::unique_ptr<MCPServer> scanner = this->scanner();
        for (const std::string& query : kQueries) {
            for (const std::int64_t limit : limits) {
                expected.push_back(search(*scanner, query, limit));
            }
        }
        fs::rename(aside, catalogFile);
    }
    std::unique_ptr<MCPServer> narrowed = server();
    std::int64_t narrowedSearches = 0;
    std::size_t next = 0;
    for (const std::string& query : kQueries) {
        SCOPED_TRACE(query);
        for (const std::int64_t limit : limits) {
            const std::int64_t loadsBefore = narrowed->reader().exploreLoadCount();
            EXPECT_EQ(search(*narrowed, query, limit), expected[next++]) << "limit " << limit;
            narrowedSearches += narrowed->reader().exploreLoadCount() - loadsBefore < kMeetings ? 1 : 0;
        }
    }
    // The comparison means something only when meetings were passed over.
    EXPECT_GT(narrowedSearches, 20);
    EXPECT_EQ(search(*narrowed, "zebra")["keywordMatches"], 0);
}

TEST_F(McpCatalogSearch, MeetingsTheCatalogDoesNotKnowAsTheyAreOnDiskAreScanned) {
    // Enough meetings that the changed ones (the oldest) are past those the
    // search reads before it asks the catalog.
    std::mt19937 random(7);
    for (int index = 0; index < 40; ++index) {
        addMeeting(index, random, 5);
    }
    const TranscriptUtterance zebra = McpLibrary::line("z1", 1, 2, "A zebra crossed the call");
    buildCatalog();
    // One server throughout, so that what it keeps of the catalog and of
    // the folders has to follow the changes.
    std::unique_ptr<MCPServer> narrowed = server();
    EXPECT_EQ(search(*narrowed, "zebra")["keywordMatches"], 0);
    const auto folderOf = [&](const std::string& id) {
        for (const auto& entry : fs::recursive_directory_iterator(library.root())) {
            if (entry.path().filename() == "manifest.json" && Archive::read(entry.path().parent_path()).id() == id) {
                return entry.path().parent_path();
            }
        }
        return fs::path();
    };

    // m3's application track corrected, then its original indexed again:
    // the searchable rows are older than the newest revision.
    TranscriptDocument newer("r3fix", "m3", "app", "test-model", "en", {zebra});
    newer.createdAt = Date{2'000'000'000};
    newer.parentVersionID = "r3app";
    TranscriptArtifacts::save(newer, folderOf("m3"));
    {
        Catalog catalog(catalogFile);
        catalog.refresh(Archive(library.root()));
        for (const TranscriptDocument& revision : TranscriptArtifacts::loadAll(folderOf("m3"))) {
            if (revision.id == "r3app") {
                catalog.index(revision);
            }
        }
    }
    // After that refresh: a correction of m1's microphone, and a meeting
    // the catalog never saw.
    TranscriptDocument correction("r1fix", "m1", "mic", "test-model", "en", {zebra});
    correction.createdAt = Date{2'000'000'000};
    correction.parentVersionID = "r1mic";
    TranscriptArtifacts::save(correction, folderOf("m1"));
    const fs::path late = library.add({.id = "late", .title = "Late", .startedAt = "2026-01-01T09:00:00Z"});
    McpLibrary::transcript(late, "late", "app", "rlate", {zebra});

    const Json answer = search(*narrowed, "zebra");
    EXPECT_EQ(answer, scanned("zebra"));
    std::vector<std::string> meetings;
    for (const Json& item : answer["results"]) {
        meetings.push_back(item["meetingId"]);
    }
    EXPECT_THAT(meetings, ::testing::ElementsAre("m3", "m1", "late"));
}

// Without a catalog that can narrow (none yet, or an unreadable one), the
// first search of a fresh server rules meetings out by their stored texts:
// for every query it answers what the scan of every meeting answers, while
// it analyses only the meetings it reads before narrowing and those that
// may hold a hit.
TEST_F(McpCatalogSearch, AFirstSearchWithoutTheCatalogAnswersAsTheFullScan) {
    std::mt19937 random(20261021);
    constexpr int kMeetings = 60;
    for (int index = 0; index < kMeetings; ++index) {
        addMeeting(index, random, 12);
    }
    // Lines whose stored text the document escapes.
    const fs::path escaped = library.add({.id = "escaped", .title = "Escapes", .startedAt = "2020-01-01T09:00:00Z"});
    McpLibrary::transcript(escaped, "escaped", "app", "rescaped",
                           {McpLibrary::line("e1", 0, 1, "she said \"zebu\" twice"),
                            McpLibrary::line("e2", 1, 2, "saved in C:\\temp\\zebu.txt"),
                            McpLibrary::line("e3", 2, 3, "tab\there and a\u0001control"),
                            McpLibrary::line("e4", 3, 4, "Ünïcode 𝒵ebu 😀 zebu/slash")});
    const std::vector<std::string> escapedQueries{"zebu", "\"said \"zebu\"", "c:\\temp\\zebu", "zebu.txt",
                                                  "tab\there", "\u0001control", "unicode", "𝒵ebu", "ebu 😀",
                                                  "zebu/slash", "zebu zebu"};
    for (const auto& [name, file] : std::vector<std::pair<std::string, fs::path>>{{"unreadable", catalogFile},
                                                                                  {"none", fs::path()}}) {
        SCOPED_TRACE(name);
        if (!file.empty()) {
            std::ofstream(file) << "not a database";
        }
        std::vector<std::string> queries = kQueries;
        queries.insert(queries.end(), escapedQueries.begin(), escapedQueries.end());
        std::unique_ptr<MCPServer> full = scanner();
        std::int64_t narrowed = 0;
        for (const std::string& query : queries) {
            SCOPED_TRACE(query);
            std::unique_ptr<MCPServer> fresh = server();
            EXPECT_EQ(search(*fresh, query), search(*full, query));
            narrowed += fresh->reader().exploreLoadCount() < kMeetings + 1 ? 1 : 0;
            EXPECT_GT(fresh->reader().textReadCount() + fresh->reader().exploreLoadCount(), 0);
        }
        // The comparison means something only when meetings were passed over.
        EXPECT_GT(narrowed, 20);
        std::unique_ptr<MCPServer> fresh = server();
        EXPECT_EQ(search(*fresh, "zebra")["keywordMatches"], 0);
        EXPECT_EQ(fresh->reader().exploreLoadCount(), 32) << "the meetings read before narrowing";
        fs::remove(catalogFile);
    }
}

// The table that folds Latin texts character by character folds every
// text it takes as the search folds it whole: each of its characters alone,
// between letters, next to each of the others that may combine with it,
// and in texts drawn at random from them; it takes no text with a
// character outside its blocks.
TEST(McpTextNarrowing, LatinTextsFoldCharacterByCharacterAsWhole) {
    std::vector<std::string> characters;
    for (const auto& [first, last] : std::vector<std::pair<char32_t, char32_t>>{
             {0x80, 0x24F}, {0x1E00, 0x1EFF}, {0x2000, 0x206F}}) {
        for (char32_t code = first; code <= last; ++code) {
            characters.push_back(text::utf8(std::u32string(1, code)));
        }
    }
    auto agrees = [](const std::string& sample) {
        std::string fast;
        return MCPArchiveReader::appendLatinFolded(sample, fast) && fast == mcp::folded(sample);
    };
    for (const std::string& character : characters) {
        SCOPED_TRACE(character);
        EXPECT_TRUE(agrees(character));
        EXPECT_TRUE(agrees("Ab" + character + "Cd"));
        EXPECT_TRUE(agrees(character + character + "E"));
    }
    std::mt19937 random(1234);
    for (int sample = 0; sample < 20'000; ++sample) {
        std::string text;
        for (int length = 1 + static_cast<int>(random() % 8); length > 0; --length) {
            text += random() % 3 == 0 ? std::string(1, static_cast<char>(' ' + random() % 95))
                                      : characters[random() % characters.size()];
        }
        ASSERT_TRUE(agrees(text)) << text;
    }
    for (const char* outside : {"cafe\u0301", "日本", "ｗ", "ᾳ", "ﬁ", "\xC3", "\xC0\x80", "Ω"}) {
        SCOPED_TRACE(outside);
        std::string untouched = "kept";
        EXPECT_FALSE(MCPArchiveReader::appendLatinFolded(outside, untouched));
        EXPECT_EQ(untouched, "kept");
    }
}

// The stored text of a revision as the text narrowing reads it: every
// "text" member, its escapes read and folded, and nothing it cannot follow
// taken as read.
TEST(McpTextNarrowing, ReadsTheTextMembersOfADocument) {
    // Columns: document, what is appended (NUL after each text), readable.
    const std::vector<std::tuple<std::string, std::string, bool>> cases{
        {R"({"id": "u1", "text": "Budget Café", "speaker": "Ana"})", std::string("budget cafe") + '\0', true},
        {R"({"te\u0078t":"A\"B\\C\/D\tE\u00C9\ud83d\ude00"})", std::string("a\"b\\c/d\tee") + "😀" + '\0', true},
        {R"({"text": 3, "other": "budget"})", "", true},
        {R"([{"text" : "one"}, {"text":"two"}])", std::string("one") + '\0' + "two" + '\0', true},
        {R"({"text": "ｗ２９ ﬁne"})", std::string("w29 fine") + '\0', true},
        {R"({"text": "cut)", "", false},
        {R"({"text": "bad \q escape"})", "", false},
        {R"({"text": "lone \ud83d surrogate"})", "", false},
    };
    for (const auto& [document, expected, readable] : cases) {
        SCOPED_TRACE(document);
        std::string folded;
        EXPECT_EQ(MCPArchiveReader::appendFoldedTexts(document, folded), readable);
        if (readable) {
            EXPECT_EQ(folded, expected);
        }
    }
}

// What lets a piece of a query stand for index words: every character
// folds in the index to a form that the search folds as it folds the
// character itself, and a character at which the index splits words is
// one the search keeps, as a character at which the index splits too;
// the filter knows every character for which that fails as a joiner.
TEST(McpCatalogFolding, EveryCharacterFoldsInTheIndexAsTheSearchFoldsIt) {
    SQLiteDatabase database(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
    const CatalogTokenizer tokenizer(database);
    const auto splits = [&](const std::string& character) {
        const auto tokens = tokenizer.tokens("q" + character + "q");
        return tokens.size() == 2;
    };
    std::vector<std::string> disagreements;
    for (char32_t code = 1; code <= 0x10FFFF; ++code) {
        if ((code >= 0xD800 && code <= 0xDFFF) || (code >= 0x40000 && code < 0xE0000)) {
            continue; // surrogates, and planes with nothing assigned
        }
        const std::string character = text::utf8(std::u32string(1, code));
        const std::string folded = mcp::folded(character);
        const std::vector<CatalogTokenizer::Token> tokens = tokenizer.tokens("q" + character + "q");
        bool agrees = true;
        if (tokens.size() == 1 && tokens[0].text.size() >= 2) {
            const std::string kept = tokens[0].text.substr(1, tokens[0].text.size() - 2);
            const auto again = tokenizer.tokens(tokens[0].text);
            agrees = mcp::folded(kept) == folded && again.size() == 1 && again[0].text == tokens[0].text;
        } else if (tokens.size() == 2) {
            agrees = !folded.empty();
            for (const char32_t part : text::codePoints(folded)) {
                agrees = agrees && splits(text::utf8(std::u32string(1, part)));
            }
        } else {
            agrees = false;
        }
        if (!agrees && !MCPCatalogFilter::isJoiner(tokenizer, code) && disagreements.size() < 200) {
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
            disagreements.push_back(name);
        }
    }
    EXPECT_THAT(disagreements, ::testing::IsEmpty());
}

} // namespace
} // namespace mirvak
