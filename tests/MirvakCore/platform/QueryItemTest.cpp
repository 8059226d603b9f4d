/*
 * Covers splitting a query string into items, building one from items, and the unpadded base64url
 * text used for random tokens. Parsing and encoding are checked against each other as well as
 * against fixed strings, so a value with reserved characters must survive the way out and back.
 * Random tokens have no fixed expected value, so their length and their difference from one
 * another are checked instead.
 */
#include "MirvakCore/platform/QueryItem.h"
#include "MirvakCore/platform/RandomToken.h"
#include "MirvakCore/platform/Url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

TEST(QueryItem, SplitsAndDecodesItems) {
    // Columns: query, items (absent: refused).
    struct Case {
        const char* query;
        // Absence has two levels: no vector means the query was refused, while an item without a
        // value had no "=". So "flag" gives no value and "empty=" gives an empty one.
        std::optional<std::vector<QueryItem>> items;
    };
    // Splitting comes before decoding, and the first "=" ends the name, so "a=1=2" has the value
    // "1=2". A plus stays a plus, and a trailing "&" yields one more item with an empty name.
    const Case cases[] = {
        {"", std::vector<QueryItem>{}},
        {"a=1&b=x%20y", std::vector<QueryItem>{{"a", "1"}, {"b", "x y"}}},
        {"flag&empty=", std::vector<QueryItem>{{"flag", std::nullopt}, {"empty", ""}}},
        {"a=1=2", std::vector<QueryItem>{{"a", "1=2"}}},
        {"plus=a+b&%41=%2f%2F", std::vector<QueryItem>{{"plus", "a+b"}, {"A", "//"}}},
        {"a=1&", std::vector<QueryItem>{{"a", "1"}, {"", std::nullopt}}},
        {"a=%2", std::nullopt},
        {"a=%zz", std::nullopt},
        {"%=1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(QueryItem::parse(c.query), c.items);
    }
}

TEST(QueryItem, EncodedQueryParsesBack) {
    EXPECT_EQ(QueryItem::parse("k=" + percentEncoded("ä ö/+"))->front().value, "ä ö/+");
    // Names in ascending byte order; "&", "=" and "+" inside a pair escaped.
    const std::string query = QueryItem::encodedQuery({{"b", "x&y=z+"}, {"a b", ""}, {"A", "1"}});
    // "A" is 0x41, "a" is 0x61 and "b" is 0x62, so the items come out in the reverse of the order
    // given.
    EXPECT_EQ(query, "A=1&a%20b=&b=x%26y%3Dz%2B");
    EXPECT_EQ(QueryItem::parse(query), (std::vector<QueryItem>{{"A", "1"}, {"a b", ""}, {"b", "x&y=z+"}}));
    EXPECT_EQ(QueryItem::encodedQuery({}), "");
}

TEST(RandomToken, Base64URLOfEveryRemainder) {
    // RFC 4648 §10 vectors, and bytes whose standard form has "+" and "/".
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg"},
        {"fo", "Zm8"},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg"},
        {"fooba", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff", "-_8"},
    };
    // Worked through for the last row: the bits of fb ff split into 62, 63 and, padded with two
    // zero bits, 60, which the URL alphabet writes as "-", "_" and "8".
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64UrlWithoutPadding(bytes), text);
    }
    // 32 bytes take 43 characters without padding: ten groups of three give 40, and the two bytes
    // left over give 3. A missing token counts as length 0 and fails.
    EXPECT_EQ(randomToken().value_or("").size(), 43u);
    EXPECT_NE(randomToken(), randomToken());
}

} // namespace
} // namespace mirvak
