/*
 * Tests the catalog's full-text search in three ways: how a typed query becomes an FTS5 match
 * expression, which hits a small hand-made library gives, and whether ranking agrees with one
 * plain SQL statement over randomly built libraries. CatalogSearch fills three meetings and
 * compares hits as short ids. CatalogSearchOrder writes random transcripts through the catalog,
 * then runs each random query both through the catalog and through referenceHits on the raw
 * connection, and compares rows and order. Its meetings must be added before their sources are
 * indexed, and comparisons are repeated after later writes because the search keeps state between
 * calls.
 */
#include "tests/MirvakCore/archive/catalog/CatalogFixture.h"

#include "MirvakCore/platform/SQLiteStatement.h"

#include <algorithm>
#include <random>

namespace mirvak::test {
namespace {

// Three meetings that start at 1000, 2000 and 3000 and share the word "budget". They are stored in
// another order than they start, so sorting by start and sorting by insertion can be told apart.
// Tests that add utterances to an existing meeting use the source "app", which leaves the "mic"
// rows from the constructor in place.
class CatalogSearch : public CatalogFixture {
protected:
    // The initializers follow the order in which the members are declared at the end of the class.
    CatalogSearch()
        : zoomCall(meeting("Zoom call", 2000, MeetingProvider::zoom)), manual(meeting("Manual", 1000)),
          meetCall(meeting("Meet call", 3000, MeetingProvider::meet)) {
        catalog->upsert(zoomCall, "/library/zoom");
        catalog->upsert(manual, "/library/manual");
        catalog->upsert(meetCall, "/library/meet");
        // The fourth utterance is spelled like FTS5 query syntax. It can be found by typing such
        // text only if the query is quoted and taken as words.
        catalog->index(revision("z1", zoomCall.id(), "mic",
                                {"Please send the Résumé today", "the budget review is next week",
                                 "review the budget again", "NEAR(x y) OR text:odd*"},
                                10));
        catalog->index(revision("m1", manual.id(), "mic", {"budget review notes", "nothing here"}, 10));
        catalog->index(revision("g1", meetCall.id(), "mic", {"budget review at noon"}, 10));
    }

    // The hits as "revision:utterance".
    std::vector<std::string> ids(std::string_view query, std::optional<std::string> provider = std::nullopt,
                                 std::optional<Date> from = std::nullopt, std::optional<Date> through = std::nullopt,
                                 std::optional<Date> before = std::nullopt, std::int64_t limit = 100) {
        std::vector<std::string> result;
        // The order of the search is kept, so tests of ranking can compare the list as it is, and
        // tests that only care about membership sort it themselves.
        for (const TranscriptSearchHit& hit : catalog->search(query, provider, from, through, before, limit)) {
            result.push_back(hit.id());
        }
        return result;
    }

    Meeting zoomCall;
    Meeting manual;
    Meeting meetCall;
};

// Terms are quoted and joined with AND, so OR, NEAR and a trailing star lose their meaning as
// operators and become plain text. A closed pair of quotes keeps its words together as one phrase,
// while an unclosed quote is dropped and its words become separate terms.
TEST_F(CatalogSearch, MatchExpressionQuotesEveryTerm) {
    struct Case {
        std::string query;
        std::string expression;
    };
    // The expression with NEAR(a) needs the raw string delimiter x because it contains a
    // parenthesis followed by a quote, which would end a plain raw string. The long dash between
    // the two words in the UTF-8 case holds no word character, so it gives no term, just as the
    // dots and dashes in the punctuation case give none. The string with U+0000 is built with its
    // length, 15, because a constructor that takes only the pointer would stop at the first zero.
    const Case cases[] = {
        {"budget review", R"("budget" AND "review")"},
        {R"(say "budget review" now)", R"("say" AND "budget review" AND "now")"},
        {R"(open "budget review)", R"("open" AND "budget" AND "review")"},
        {"text:odd* OR NEAR(a)", R"x("text:odd*" AND "OR" AND "NEAR(a)")x"},
        {"... -- !!  \t", ""},
        {"", ""},
        {"caf\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC", "\"caf\xC3\xA9\" AND \"\xE6\x97\xA5\xE6\x9C\xAC\""},
        // U+0000 separates words inside a term as "-" does, and alone is
        // no term.
        {std::string("bud\0get \0 \"a\0b\"", 15), R"("bud get" AND "a b")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Catalog::matchExpression(c.query), c.expression) << c.query;
    }
    // Only the first 2000 characters count.
    std::string longQuery(1999, '.');
    // The 1999 dots and the space fill the 2000 characters, so "beyond" starts at character 2001
    // and is cut off. The dots alone are no term, which leaves the expression empty.
    longQuery += " beyond";
    EXPECT_EQ(Catalog::matchExpression(longQuery), "");
    // Here x is character 2000, the last one that counts, so it is kept and the rest is not.
    EXPECT_EQ(Catalog::matchExpression(std::string(1999, ' ') + "x beyond"), "\"x\"");
}

// The word "noon" stands in one utterance of the library, so the single hit can be checked field
// by field: the title and folder come from the meeting, the rest from the transcript.
TEST_F(CatalogSearch, HitsCarryTheirMeetingAndUtterance) {
    auto hits = catalog->search("noon", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 10);
    // An ASSERT rather than an EXPECT, since reading hits[0] from an empty result would be
    // undefined.
    ASSERT_EQ(hits.size(), 1u);
    const TranscriptSearchHit& hit = hits[0];
    EXPECT_EQ(hit.meetingID, meetCall.id());
    EXPECT_EQ(hit.title, "Meet call");
    EXPECT_EQ(hit.directory, std::filesystem::path("/library/meet"));
    EXPECT_EQ(hit.transcriptID, "g1");
    EXPECT_EQ(hit.sourceID, "mic");
    EXPECT_EQ(hit.utteranceID, "u1");
    EXPECT_EQ(hit.start, 0);
    EXPECT_EQ(hit.end, 0.5);
    EXPECT_EQ(hit.text, "budget review at noon");
    // The id joins transcript and utterance with a colon, the form that ids() collects for the
    // other tests.
    EXPECT_EQ(hit.id(), "g1:u1");
}

TEST_F(CatalogSearch, QueriesMatchWordsAndPhrasesIgnoringCaseAndDiacritics) {
    struct Case {
        std::string query;
        std::vector<std::string> hits;
    };
    // The two closed phrases tell u2, "the budget review", from u3, "review the budget": each
    // matches one of them. The unclosed quote turns into two separate words, so word order no
    // longer matters and u3 is found beside the others. Quoted text with punctuation inside still
    // matches as a phrase, so NEAR(x finds the words "near x" next to each other in u4.
    const Case cases[] = {
        {"resume", {"z1:u1"}},
        {"RÉSUMÉ TODAY", {"z1:u1"}},
        {R"("review the budget")", {"z1:u3"}},
        {R"("the budget review")", {"z1:u2"}},
        {R"("budget review)", {"g1:u1", "z1:u2", "z1:u3", "m1:u1"}},
        {"text:odd*", {"z1:u4"}},
        {"NEAR(x", {"z1:u4"}},
        {"...", {}},
        {"absent", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found = ids(c.query);
        if (c.hits.size() > 1) {
            // Equal scores are ordered by the meeting's start; bm25 decides
            // between utterances of different lengths, so only compare sets.
            std::sort(found.begin(), found.end());
            std::vector<std::string> expected = c.hits;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(found, expected) << c.query;
        } else {
            // With one hit or none there is no order to settle, so the lists are compared
            // directly.
            EXPECT_EQ(found, c.hits) << c.query;
        }
    }
}

// A query holding U+0000 searches as if that character were any other
// character that is not part of a word.
TEST_F(CatalogSearch, NulSeparatesWordsLikeOtherPunctuation) {
    // The hyphen makes a single term of two adjacent words, so this list holds the three "budget
    // review" utterances and not z1:u3, where the words are apart.
    const std::vector<std::string> phrase = ids("budget-review");
    // Without this check the comparisons below would also hold if every query found nothing.
    ASSERT_FALSE(phrase.empty());
    // The lengths are given because the literals contain zeros: 6 + 1 + 6 = 13 characters here,
    // and two more for the quotes on the next line.
    EXPECT_EQ(ids(std::string("budget\0review", 13)), phrase);
    EXPECT_EQ(ids(std::string("\"budget\0review\"", 15)), phrase);
    EXPECT_EQ(ids(std::string("\0budget\0", 8)), ids("budget"));
    EXPECT_TRUE(ids(std::string("\0", 1)).empty());
}

// Every matching utterance is the single word "alpha", so all four have the same bm25 score and
// only the tie-breakers decide. The meeting at 5000 goes before the one at 1000, and within l1 the
// utterances follow their own start.
TEST_F(CatalogSearch, EqualScoresPutTheRecentMeetingThenTheEarlierUtteranceFirst) {
    Meeting later = meeting("Later", 5000);
    catalog->upsert(later, "/library/later");
    catalog->index(revision("l1", later.id(), "mic", {"alpha", "alpha", "alpha"}, 10));
    catalog->index(revision("e1", manual.id(), "app", {"alpha"}, 10));
    EXPECT_EQ(ids("alpha"), (std::vector<std::string>{"l1:u1", "l1:u2", "l1:u3", "e1:u1"}));
}

TEST_F(CatalogSearch, FiltersOnProviderAndStart) {
    // Sorted because the two utterances differ in length, so their order would depend on bm25.
    std::vector<std::string> zoomHits = ids("budget", "zoom");
    std::sort(zoomHits.begin(), zoomHits.end());
    EXPECT_EQ(zoomHits, (std::vector<std::string>{"z1:u2", "z1:u3"}));
    EXPECT_EQ(ids("budget", "teams"), std::vector<std::string>{});
    // The manual meeting has no provider and never matches a provider.
    EXPECT_EQ(ids("notes", "meet"), std::vector<std::string>{});

    // The noon meeting starts at exactly 3000, which shows how each bound treats equality: from
    // and through include it, before leaves it out. Half a second later, from no longer matches.
    EXPECT_EQ(ids("noon", std::nullopt, Date{3000}), std::vector<std::string>{"g1:u1"});
    EXPECT_EQ(ids("noon", std::nullopt, Date{3000.5}), std::vector<std::string>{});
    EXPECT_EQ(ids("noon", std::nullopt, std::nullopt, Date{3000}), std::vector<std::string>{"g1:u1"});
    EXPECT_EQ(ids("noon", std::nullopt, std::nullopt, std::nullopt, Date{3000}), std::vector<std::string>{});
    // Between 1500 and 2500 only the Zoom call at 2000 remains, with its two utterances about the
    // budget.
    EXPECT_EQ(ids("budget", std::nullopt, Date{1500}, std::nullopt, Date{2500}).size(), 2u);
}

// One utterance more than the upper bound is stored, so a result of 1000 shows the clamp at work
// and not the end of the matches. Zero and negative limits become 1. Passed on unchanged, a
// negative LIMIT would mean no limit at all to SQLite.
TEST_F(CatalogSearch, LimitStaysWithinOneToAThousand) {
    std::vector<std::string> many(1001, "repeated word");
    catalog->index(revision("big", manual.id(), "app", many, 10));
    EXPECT_EQ(ids("repeated", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0).size(), 1u);
    EXPECT_EQ(ids("repeated", std::nullopt, std::nullopt, std::nullopt, std::nullopt, -5).size(), 1u);
    EXPECT_EQ(ids("repeated", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 3).size(), 3u);
    EXPECT_EQ(ids("repeated", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 5000).size(), 1000u);
}

// A query without terms is answered with no hits even on a closed catalog, so an empty search
// field raises no error. With a term the database is needed, and the closed catalog reports an
// sqlite error.
TEST_F(CatalogSearch, ClosedCatalogFailsOnlyWhenTheQueryHasTerms) {
    catalog->close();
    EXPECT_TRUE(ids(" \"\" ... ").empty());
    CatalogError error = catalogErrorOf([&] { ids("budget"); });
    EXPECT_EQ(error.kind(), CatalogError::Kind::sqlite);
    EXPECT_EQ(error.message(), "Catalog is closed");
}

// Today's single statement, kept as the reference for the order of hits:
// every match joined to its meeting and sorted whole.
std::vector<std::string> referenceHits(SQLiteDatabase& database, const std::string& query,
                                       const std::optional<std::string>& provider, const std::optional<Date>& from,
                                       const std::optional<Date>& through, const std::optional<Date>& before,
                                       std::int64_t limit) {
    // The catalog's own translation of the query is used here too, so a comparison with the search
    // tests the rows and their order, not the parsing. MatchExpressionQuotesEveryTerm covers the
    // parsing.
    const std::string expression = Catalog::matchExpression(query);
    if (expression.empty()) {
        return {};
    }
    std::string sql = "SELECT u.transcript_id,u.utterance_id FROM utterances u JOIN meetings m ON "
                      "m.id=u.meeting_id WHERE utterances MATCH ?";
    // Values are pushed in the order in which their question marks are added to the SQL: the
    // expression first, then the filters in use, the limit last. A condition and its value must
    // stay together, or every later value binds to the wrong place.
    std::vector<Catalog::Value> values{Catalog::Value::text(expression)};
    if (provider) {
        // A meeting without a provider holds NULL here. The comparison is then not true, so such a
        // meeting drops out whenever a provider is asked for.
        sql += " AND m.provider=?";
        values.push_back(Catalog::Value::text(*provider));
    }
    if (from) {
        sql += " AND m.started>=?";
        values.push_back(Catalog::Value::number(from->secondsSince1970));
    }
    if (through) {
        sql += " AND m.started<=?";
        values.push_back(Catalog::Value::number(through->secondsSince1970));
    }
    if (before) {
        sql += " AND m.started<?";
        values.push_back(Catalog::Value::number(before->secondsSince1970));
    }
    // FTS5's bm25 gives better matches lower numbers, so ascending order puts the best first. The
    // cast makes utterance starts compare as numbers; as text, 10 would come before 9. Rows equal
    // in all three keys have no order named here, yet the tests compare lists exactly, so the
    // search has to give them in the order SQLite happens to yield.
    sql += " ORDER BY bm25(utterances),m.started DESC,CAST(u.start AS REAL) LIMIT ?";
    // Clamped to the same 1 to 1000 that the search applies.
    values.push_back(Catalog::Value::integer(std::clamp<std::int64_t>(limit, 1, 1000)));
    SQLiteStatement statement = database.prepare(sql);
    Catalog::bind(values, statement);
    std::vector<std::string> hits;
    while (statement.step()) {
        // The same "transcript:utterance" text as a hit's id(), so both lists compare directly.
        hits.push_back(statement.columnText(0) + ":" + statement.columnText(1));
    }
    return hits;
}

// A library made for ties: few words, short utterances, meetings that
// share their start, utterances that share theirs, and sources re-indexed
// so that rowids do not follow meetings.
class CatalogSearchOrder : public CatalogFixture {
protected:
    const std::vector<std::string> words = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"};

    // Starts are drawn from the eight values 0, 1000 up to 7000. With 40 or more meetings some
    // must share a start, which forces the later sort keys to decide. The meetings are kept
    // because indexSource looks them up by position.
    void addMeetings(int count) {
        const std::optional<MeetingProvider> providers[] = {std::nullopt, MeetingProvider::zoom, MeetingProvider::meet};
        for (int index = 0; index < count; ++index) {
            meetings.push_back(meeting("Meeting " + std::to_string(index), 1000.0 * static_cast<double>(random() % 8),
                                       providers[random() % std::size(providers)]));
            catalog->upsert(meetings.back(), "/library/" + std::to_string(index));
        }
    }
    // Indexes a revision of `source` of meeting `index` with up to
    // `mostUtterances` utterances of up to `mostWords` words each.
    void indexSource(const std::string& revisionID, std::size_t index, const char* source, int mostUtterances,
                     int mostWords) {
        std::vector<TranscriptUtterance> utterances;
        double start = 0;
        // The added 1 keeps at least one utterance, and below at least one word in each, whatever
        // the random draw.
        const int count = 1 + static_cast<int>(random() % static_cast<unsigned>(mostUtterances));
        for (int u = 0; u < count; ++u) {
            std::string text;
            const int length = 1 + static_cast<int>(random() % static_cast<unsigned>(mostWords));
            for (int w = 0; w < length; ++w) {
                text += (w ? " " : "") + words[random() % words.size()];
            }
            // The start moves on by 0 or 1, so neighbouring utterances often share one and tie on
            // that key as well.
            start += static_cast<double>(random() % 2);
            utterances.push_back({"u" + std::to_string(u), start, start + 0.5, text, std::nullopt, std::nullopt});
        }
        // The id of a revision must name it uniquely across rounds, since hits are compared by
        // revision and utterance number and not by text.
        catalog->index(
            TranscriptDocument(revisionID, meetings[index].id(), source, "base.en", "en", std::move(utterances)));
    }
    // Random queries, filters and limits: the search and the single
    // statement give the same rows in the same order.
    void expectTheSingleStatementsOrder(int trials) {
        const std::optional<std::string> providerFilters[] = {std::nullopt, "zoom", "meet", "teams"};
        // Each date that is set is also a possible start of a meeting, so the difference between
        // an inclusive and an exclusive bound shows up in the results.
        const std::optional<Date> dates[] = {std::nullopt, Date{0}, Date{3000}, Date{5000}, Date{7000}};
        const std::int64_t limits[] = {1, 3, 10, 25, 100, 1000};
        for (int trial = 0; trial < trials; ++trial) {
            std::string query;
            const int terms = 1 + static_cast<int>(random() % 3);
            for (int t = 0; t < terms; ++t) {
                query += (t ? " " : "") + words[random() % words.size()];
            }
            // About one query in five is replaced by a two-word phrase. The others are one to
            // three words joined by AND, and a word may be repeated.
            if (random() % 5 == 0) {
                query = "\"" + words[random() % words.size()] + " " + words[random() % words.size()] + "\"";
            }
            const auto& provider = providerFilters[random() % std::size(providerFilters)];
            // Each date filter is drawn in a third of the trials, and one draw in five then still
            // picks no date. The conditional makes a temporary optional, whose life the const
            // reference extends to the end of the loop body.
            const auto& from = random() % 3 == 0 ? dates[random() % std::size(dates)] : std::nullopt;
            const auto& through = random() % 3 == 0 ? dates[random() % std::size(dates)] : std::nullopt;
            const auto& before = random() % 3 == 0 ? dates[random() % std::size(dates)] : std::nullopt;
            const std::int64_t limit = limits[random() % std::size(limits)];
            std::vector<std::string> found;
            for (const TranscriptSearchHit& hit : catalog->search(query, provider, from, through, before, limit)) {
                found.push_back(hit.id());
            }
            // The first difference ends this run of trials, since later ones would mostly repeat
            // it. An ASSERT returns from this helper alone, so the calling test goes on with its
            // next step.
            ASSERT_EQ(found, referenceHits(*raw, query, provider, from, through, before, limit))
                << query << " provider " << provider.value_or("-") << " limit " << limit;
        }
    }

    // A fixed seed makes each run draw the same libraries and queries, so a failure can be
    // repeated. Adding or removing a draw anywhere shifts all that follow.
    std::mt19937 random{20261218};
    std::vector<Meeting> meetings;
};

TEST_F(CatalogSearchOrder, MatchesTheSingleStatementForEveryQueryFilterAndLimit) {
    addMeetings(40);
    // The second round indexes each source of each meeting again under a new revision id, which
    // replaces the rows of the first round.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t index = 0; index < meetings.size(); ++index) {
            for (const char* source : {"mic", "app"}) {
                indexSource("r" + std::to_string(round) + "-" + std::to_string(index) + source, index, source, 12, 4);
            }
        }
    }
    expectTheSingleStatementsOrder(400);
}

// Common words match thousands of utterances, whose lengths the search
// keeps in memory between searches: they must follow every write,
// including one that gives a deleted row's id to a row of another length.
TEST_F(CatalogSearchOrder, LargeLibrariesKeepTheOrderAcrossLaterWrites) {
    addMeetings(60);
    for (std::size_t index = 0; index < meetings.size(); ++index) {
        for (const char* source : {"mic", "app"}) {
            indexSource("r-" + std::to_string(index) + source, index, source, 60, 8);
        }
    }
    // A search that finds something before any comparison shows that the library is not empty, in
    // which case equal empty lists would prove nothing. It also runs before the later writes, so
    // they meet whatever the search has already kept.
    ASSERT_GT(catalog->search("alpha", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1).size(), 0u);
    expectTheSingleStatementsOrder(60);
    // Each pass compares after both kinds of write, because a replacement and a removal change the
    // stored rows in different ways.
    for (int write = 0; write < 3; ++write) {
        // The newest rows go and new ones take their ids.
        indexSource("again-" + std::to_string(write), meetings.size() - 1, "app", 60, 8);
        expectTheSingleStatementsOrder(30);
        // A meeting's rows go and none come back.
        catalog->index(TranscriptDocument("empty-" + std::to_string(write), meetings[static_cast<std::size_t>(write)].id(),
                                          "mic", "base.en", "en", {}));
        expectTheSingleStatementsOrder(30);
    }
}

// Here every word matches thousands of utterances, so that the search
// answers from the matches it keeps in memory: alone, together, after a
// query that named them beside a rarer phrase, and again after writes that
// change which rows hold them and how often.
TEST_F(CatalogSearchOrder, CommonWordsKeptInMemoryKeepTheOrderAcrossWrites) {
    // The 200 sources below hold about 30 utterances each on average, some 6000 in all. With one
    // to eight words drawn from six, a given word stands in about half of them.
    addMeetings(100);
    for (std::size_t index = 0; index < meetings.size(); ++index) {
        for (const char* source : {"mic", "app"}) {
            indexSource("r-" + std::to_string(index) + source, index, source, 60, 8);
        }
    }
    // Each word is searched alone first, so that the mixed queries afterwards can meet words that
    // were already looked up.
    for (const std::string& word : words) {
        ASSERT_GT(catalog->search(word, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1).size(), 0u);
    }
    expectTheSingleStatementsOrder(120);
    for (int write = 0; write < 2; ++write) {
        // The first pass rewrites the last meeting and the second the one before it, while the
        // removals below take meetings 0 and 1.
        indexSource("again-" + std::to_string(write), meetings.size() - 1 - static_cast<std::size_t>(write), "app",
                    60, 8);
        expectTheSingleStatementsOrder(40);
        catalog->index(TranscriptDocument("empty-" + std::to_string(write), meetings[static_cast<std::size_t>(write)].id(),
                                          "mic", "base.en", "en", {}));
        expectTheSingleStatementsOrder(40);
    }
    // Kept words beside phrases that are too rare to keep, with filters.
    for (const std::string query : {"alpha \"beta gamma\"", "\"delta zeta\" epsilon beta", "\"zeta zeta\" alpha",
                                    "gamma \"alpha beta gamma\""}) {
        // An empty optional means no filter. Four queries, two providers and three limits make 24
        // comparisons, and EXPECT lets all of them report.
        for (const auto& provider : {std::optional<std::string>(), std::optional<std::string>("zoom")}) {
            for (const std::int64_t limit : {1, 10, 1000}) {
                std::vector<std::string> found;
                for (const TranscriptSearchHit& hit :
                     catalog->search(query, provider, std::nullopt, std::nullopt, std::nullopt, limit)) {
                    found.push_back(hit.id());
                }
                EXPECT_EQ(found, referenceHits(*raw, query, provider, std::nullopt, std::nullopt, std::nullopt, limit))
                    << query << " limit " << limit;
            }
        }
    }
    // A word that no utterance holds, beside kept ones, matches nothing.
    for (const std::string query : {"omega alpha", "alpha omega", "alpha \"beta omega\" gamma"}) {
        // Terms are joined with AND, so one missing word empties the result wherever it stands,
        // even inside a phrase.
        EXPECT_TRUE(catalog->search(query, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 10).empty()) << query;
        // The reference must be empty too, which shows that the words really are absent together
        // and that the search did not lose rows.
        EXPECT_TRUE(referenceHits(*raw, query, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 10).empty());
    }
}

// How rare each word is weighs it against the others, and writes change
// it: the same two utterances swap places once one word becomes common.
TEST_F(CatalogSearch, AWordThatBecomesCommonWeighsLessAfterTheWrite) {
    const Meeting other = meeting("Other", 500);
    catalog->upsert(other, "/library/other");
    // The 200 rows without either word keep both alpha and bravo in a minority of the rows, where
    // bm25 weighs rarity clearly.
    std::vector<std::string> filler(200, "filler words only");
    for (int index = 0; index < 30; ++index) {
        filler.push_back("bravo here");
    }
    catalog->index(revision("f1", other.id(), "app", filler, 10));
    // Both utterances have three words, so length cannot separate them: the first has alpha twice,
    // the second bravo twice. At this point alpha stands in 2 rows and bravo in 32, so a second
    // alpha is worth more.
    catalog->index(revision("t1", manual.id(), "app", {"alpha alpha bravo", "alpha bravo bravo"}, 10));
    EXPECT_EQ(ids("alpha bravo", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 2),
              (std::vector<std::string>{"t1:u1", "t1:u2"}))
        << "the rarer alpha counts more";
    // Stored under "mic", so the "app" rows with bravo stay. Alpha now stands in 62 rows against
    // 32 for bravo, which turns the order round.
    catalog->index(revision("f2", other.id(), "mic", std::vector<std::string>(60, "alpha there"), 10));
    EXPECT_EQ(ids("alpha bravo", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 2),
              (std::vector<std::string>{"t1:u2", "t1:u1"}))
        << "now bravo is the rarer word";
}

// The search keeps its statements between searches; none of them may keep
// a read open, or the next search would look at the old snapshot.
TEST_F(CatalogSearch, EachSearchSeesWhatAnotherProcessWroteSinceTheLastOne) {
    EXPECT_EQ(ids("noon"), (std::vector<std::string>{"g1:u1"}));
    // A second catalog on the same file writes through its own connection, as another process
    // would. The search before it has already run, so any statement left in the middle of a read
    // would still pin the older state.
    Catalog elsewhere(file);
    elsewhere.index(revision("m2", manual.id(), "app", {"lunch at noon"}, 20));
    EXPECT_EQ(ids("noon").size(), 2u);
    // An empty revision of the same source takes the place of m2, so the hit it added has to
    // disappear again.
    elsewhere.index(revision("m3", manual.id(), "app", {}, 30));
    EXPECT_EQ(ids("noon"), (std::vector<std::string>{"g1:u1"}));
}

} // namespace
} // namespace mirvak::test
