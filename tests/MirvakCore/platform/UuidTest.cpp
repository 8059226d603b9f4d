#include "MirvakCore/platform/Uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace mirvak {
namespace {

// 8-4-4-4-12 upper-case hexadecimal digits, version 4, RFC 4122 variant.
bool isCanonicalVersion4(const std::string& text) {
    if (text.size() != 36 || text[14] != '4' || std::string("89AB").find(text[19]) == std::string::npos) {
        return false;
    }
    for (std::size_t index = 0; index < text.size(); ++index) {
        const bool hyphen = index == 8 || index == 13 || index == 18 || index == 23;
        const char character = text[index];
        const bool hex = (character >= '0' && character <= '9') || (character >= 'A' && character <= 'F');
        if (hyphen ? character != '-' : !hex) {
            return false;
        }
    }
    return true;
}

TEST(Uuid, RandomIsUpperCaseVersion4) {
    std::set<std::string> seen;
    for (int index = 0; index < 200; ++index) {
        const Uuid uuid = Uuid::random();
        EXPECT_TRUE(isCanonicalVersion4(uuid.text())) << uuid.text();
        seen.insert(uuid.text());
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Uuid, ParsesEitherCaseIntoUpperCase) {
    const auto lower = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    const auto upper = Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    const auto mixed = Uuid::parse("E621e1F8-c36C-495a-93Fc-0C247a3E6e5F");
    ASSERT_TRUE(lower && upper && mixed);
    EXPECT_EQ(lower->text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(*lower, *upper);
    EXPECT_EQ(*mixed, *upper);

    const Uuid random = Uuid::random();
    EXPECT_EQ(Uuid::parse(random.text()), random);
}

TEST(Uuid, RefusesOtherForms) {
    for (const char* text : {
             "",
             "E621E1F8C36C495A93FC0C247A3E6E5F",
             "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0",
             "E621E1F8-C36C-495A-93FC_0C247A3E6E5F",
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5 ",
             "E621E1F-8C36C-495A-93FC-0C247A3E6E5F",
         }) {
        EXPECT_FALSE(Uuid::parse(text).has_value()) << text;
    }
}

} // namespace
} // namespace mirvak
