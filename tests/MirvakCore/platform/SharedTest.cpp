// Shared values and lists: copies share one value, and equality holds for
// one shared value and for equal values held apart (a reload of the same
// content is no change), never between a value and none.

#include "MirvakCore/platform/Shared.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak::test {
namespace {

TEST(SharedTest, EqualWhenSharedOrEqualAndNeverAgainstNone) {
    const Shared<std::string> text(std::string("a long revision"));
    const Shared<std::string> copy = text;
    EXPECT_EQ(copy.get(), text.get()) << "a copy shares the value";

    // left, right, equal
    struct Case {
        const char* name;
        Shared<std::string> left;
        Shared<std::string> right;
        bool equal;
    };
    const Case cases[] = {
        {"one value shared", text, copy, true},
        {"equal values apart", text, Shared<std::string>(std::string("a long revision")), true},
        {"other values", text, Shared<std::string>(std::string("another")), false},
        {"a value and none", text, Shared<std::string>(), false},
        {"none and none", Shared<std::string>(), Shared<std::string>(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left == c.right, c.equal);
        EXPECT_EQ(c.right == c.left, c.equal);
    }
}

TEST(SharedTest, AListReadsAsAVectorAndSharesItsElements) {
    SharedList<std::string> none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.begin(), none.end());
    EXPECT_TRUE(none == SharedList<std::string>(std::vector<std::string>())) << "none reads as empty";

    const SharedList<std::string> list{"first", "second"};
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.back(), "second");
    const std::vector<std::string>& read = list;
    EXPECT_EQ(read, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(list == (SharedList<std::string>{"first", "second"})) << "equal lists held apart";
    EXPECT_FALSE(list == (SharedList<std::string>{"first"}));

    Shared<std::string> element = list.share(1);
    EXPECT_EQ(element.get(), &list[1]) << "the element is the list's own, not a copy";
    {
        SharedList<std::string> gone = list;
        element = gone.share(&gone[0]);
    }
    EXPECT_EQ(*element, "first") << "an element keeps the list's storage alive";
}

} // namespace
} // namespace mirvak::test
