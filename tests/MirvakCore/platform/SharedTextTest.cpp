#include "MirvakCore/platform/SharedText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace mirvak {
namespace {

// A shared text must compare, order and hash exactly as the std::string of
// its characters: moments are sorted and looked up by these fields, and
// their ids and boards must not change with the type that holds them.
TEST(SharedText, ComparesOrdersAndHashesAsItsCharacters) {
    struct Case {
        const char* name;
        std::string a;
        std::string b;
    };
    const std::vector<Case> cases = {
        // name                      a                    b
        {"equal", "meeting-1", "meeting-1"},
        {"prefix", "meeting", "meeting-1"},
        {"longer first", "meeting-10", "meeting-1"},
        {"empty and some", "", "a"},
        {"both empty", "", ""},
        {"upper before lower", "Zoom", "apple"},
        {"bytes above 0x7f", "caf\xC3\xA9", "cafe"},
        {"embedded NUL", std::string("a\0b", 3), std::string("a\0c", 3)},
        {"long (heap) texts", std::string(40, 'x') + "1", std::string(40, 'x') + "2"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const SharedText a(item.a);
        const SharedText b(item.b);
        EXPECT_EQ(a.str(), item.a);
        EXPECT_EQ(a == b, item.a == item.b);
        EXPECT_EQ(a == item.b, item.a == item.b);
        EXPECT_EQ(item.b == a, item.a == item.b);
        EXPECT_EQ(a != std::string_view(item.b), item.a != item.b);
        EXPECT_EQ((a <=> b), (item.a <=> item.b));
        EXPECT_EQ((a <=> item.b), (item.a <=> item.b));
        EXPECT_EQ((item.b <=> a), (item.b <=> item.a));
        EXPECT_EQ(a < b, item.a < item.b);
        EXPECT_EQ(std::hash<SharedText>{}(a), std::hash<std::string>{}(item.a));
        EXPECT_EQ(a + "@" + b, item.a + "@" + item.b);
        EXPECT_EQ("<" + a, "<" + item.a);
    }
    EXPECT_TRUE(SharedText("abc") == "abc");
    EXPECT_TRUE("abc" == SharedText("abc"));
    EXPECT_FALSE(SharedText("abc") == "abd");
}

// Copies share one buffer; a text given anew, even with the same
// characters, has its own; the empty text has none, however made.
TEST(SharedText, CopiesShareOneBufferUntilAssignedAnew) {
    const SharedText original(std::string("application_audio"));
    SharedText copy = original;
    EXPECT_TRUE(copy.sharesWith(original));
    EXPECT_EQ(&copy.str(), &original.str());

    SharedText moved = std::move(copy);
    EXPECT_TRUE(moved.sharesWith(original));
    EXPECT_TRUE(copy.empty()) << "a moved-from text is empty";

    SharedText same(std::string("application_audio"));
    EXPECT_EQ(same, original);
    EXPECT_FALSE(same.sharesWith(original));

    moved = std::string("microphone");
    EXPECT_EQ(moved, "microphone");
    EXPECT_EQ(original, "application_audio") << "assigning a copy leaves the others as they were";
    const SharedText& itself = moved;
    moved = itself;
    EXPECT_EQ(moved, "microphone");

    EXPECT_TRUE(SharedText().sharesWith(SharedText(std::string())));
    EXPECT_TRUE(SharedText().empty());
    EXPECT_EQ(SharedText().str(), "");
    EXPECT_EQ(SharedText().c_str()[0], '\0');
}

// As a key and as a text read by code written for std::string.
TEST(SharedText, ServesWhereAStdStringIsRead) {
    const SharedText id("meeting-7");
    std::map<std::string, int> counts;
    ++counts[id];
    EXPECT_EQ(counts.count(id), 1u);
    std::unordered_set<SharedText> seen{id, SharedText("meeting-7"), SharedText("meeting-8")};
    EXPECT_EQ(seen.size(), 2u);
    const std::string& asString = id;
    const std::string_view asView = id;
    EXPECT_EQ(asString, "meeting-7");
    EXPECT_EQ(asView, "meeting-7");
    EXPECT_EQ(id.find('-'), 7u);
    EXPECT_EQ(id.substr(8), "7");
    EXPECT_TRUE(id.starts_with("meeting"));
    std::vector<SharedText> sorted{"b", "c", "a", "", "ab"};
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<SharedText>{"", "a", "ab", "b", "c"}));
}

// The moments of one meeting are made, copied and let go on many threads
// at once; the count of holders must keep the buffer alive exactly as long
// as one of them is.
TEST(SharedText, CopiesMadeAndDroppedOnManyThreadsKeepTheText) {
    const SharedText shared(std::string(64, 'm'));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&shared] {
            for (int round = 0; round < 2'000; ++round) {
                std::vector<SharedText> copies(16, shared);
                SharedText last = copies.back();
                copies.clear();
                if (last != shared || !last.sharesWith(shared)) {
                    ADD_FAILURE() << "a copy lost its text";
                    return;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(shared.str(), std::string(64, 'm'));
}

} // namespace
} // namespace mirvak
