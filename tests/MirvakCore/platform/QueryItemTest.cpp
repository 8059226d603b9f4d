#include "MirvakCore/platform/QueryItem.h"
#include "MirvakCore/platform/RandomToken.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

TEST(QueryItem, SplitsAndDecodesItems) {
    // Columns: query, items (absent: refused).
    struct Case {
        const char* query;
        std::optional<std::vector<QueryItem>> items;
    };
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

TEST(QueryItem, PercentEncodesAllButTheUnreservedSet) {
    EXPECT_EQ(percentEncodedUnreserved("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(percentEncodedUnreserved("a b/c+d?&=%"), "a%20b%2Fc%2Bd%3F%26%3D%25");
    EXPECT_EQ(percentEncodedUnreserved("é\n"), "%C3%A9%0A");
    EXPECT_EQ(QueryItem::parse("k=" + percentEncodedUnreserved("ä ö/+"))->front().value, "ä ö/+");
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
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64UrlWithoutPadding(bytes), text);
    }
    EXPECT_EQ(randomToken().value_or("").size(), 43u);
    EXPECT_NE(randomToken(), randomToken());
}

} // namespace
} // namespace mirvak
