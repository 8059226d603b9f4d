#include "MirvakCore/platform/Url.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

TEST(Url, PartsAndDecodedPath) {
    const std::optional<Url> url = Url::parse("HTTPS://Teams.Microsoft.com/l/meetup-join/19%3ameeting_XYZ%40thread/0?x=1#f");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->host(), "Teams.Microsoft.com");
    EXPECT_EQ(url->path(), "/l/meetup-join/19%3ameeting_XYZ%40thread/0");
    EXPECT_EQ(url->decodedPath(), "/l/meetup-join/19:meeting_XYZ@thread/0");
    EXPECT_EQ(url->query(), "x=1");
    EXPECT_EQ(url->fragment(), "f");

    // An escaped NUL byte does not decode.
    const std::optional<Url> nul = Url::parse("https://example.com/a%00b");
    ASSERT_TRUE(nul);
    EXPECT_EQ(nul->decodedPath(), std::nullopt);

    EXPECT_EQ(Url::parse("not a url"), std::nullopt);
}

TEST(Url, PercentEncodesAllButTheUnreservedSet) {
    EXPECT_EQ(percentEncoded("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(percentEncoded("a b/c+d?&=%"), "a%20b%2Fc%2Bd%3F%26%3D%25");
    EXPECT_EQ(percentEncoded("é\n"), "%C3%A9%0A");
}

} // namespace
} // namespace mirvak
