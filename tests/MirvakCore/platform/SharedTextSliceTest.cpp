#include "MirvakCore/platform/SharedTextSlice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace mirvak {
namespace {

// A slice must compare, order and hash exactly as the std::string of its
// characters, wherever its bytes lie: moment ids are hashes of these texts,
// and boards sort and look up moments by them. Each case is checked with
// texts of their own and with the same texts cut out of one block.
TEST(SharedTextSlice, ComparesOrdersAndHashesAsItsCharactersWhereverItLies) {
    struct Case {
        const char* name;
        std::string a;
        std::string b;
    };
    const std::vector<Case> cases = {
        // name                  a                    b
        {"equal", "We agreed.", "We agreed."},
        {"prefix", "We agreed", "We agreed."},
        {"empty and some", "", "a"},
        {"both empty", "", ""},
        {"upper before lower", "Zoom", "apple"},
        {"bytes above 0x7f", "caf\xC3\xA9", "cafe"},
        {"embedded NUL", std::string("a\0b", 3), std::string("a\0c", 3)},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // The block holds other bytes before, between and after the two.
        const std::string block = "<" + item.a + "|" + item.b + ">";
        const SharedTextSlice whole(block);
        const std::vector<std::pair<SharedTextSlice, SharedTextSlice>> forms = {
            {SharedTextSlice(item.a), SharedTextSlice(item.b)},
            {whole.slice(1, item.a.size()), whole.slice(2 + item.a.size(), item.b.size())},
        };
        for (const auto& [a, b] : forms) {
            EXPECT_EQ(std::string(a), item.a);
            EXPECT_EQ(a.view(), item.a);
            EXPECT_EQ(a.size(), item.a.size());
            EXPECT_EQ(a == b, item.a == item.b);
            EXPECT_EQ(a == item.b, item.a == item.b);
            EXPECT_EQ(item.b == a, item.a == item.b);
            EXPECT_EQ((a <=> b), (item.a <=> item.b));
            EXPECT_EQ((a <=> item.b), (item.a <=> item.b));
            EXPECT_EQ(std::hash<SharedTextSlice>{}(a), std::hash<std::string>{}(item.a));
            EXPECT_EQ(a + "@" + b, item.a + "@" + item.b);
            EXPECT_EQ("<" + a, "<" + item.a);
        }
    }
}

// Texts put in one block read back in order, share that block, and keep
// it for as long as one of them, or a part of one, is held; an empty text
// holds nothing.
TEST(SharedTextSlice, TextsInOneBlockShareItAsLongAsOneIsHeld) {
    const std::vector<std::string> texts = {"application_audio-0", "Can we ship it?", "", "Sim. Vamos lançar."};
    std::vector<std::string_view> views(texts.begin(), texts.end());
    std::vector<SharedTextSlice> slices = SharedTextSlice::inOneBlock(views);
    ASSERT_EQ(slices.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(slices[i], texts[i]) << i;
    }
    EXPECT_TRUE(slices[0].sameBlockAs(slices[1]));
    EXPECT_TRUE(slices[1].sameBlockAs(slices[3]));
    EXPECT_FALSE(slices[1].sharesWith(slices[3]));
    EXPECT_TRUE(slices[2].sameBlockAs(SharedTextSlice())) << "an empty text holds no block";
    EXPECT_FALSE(SharedTextSlice(texts[1]).sameBlockAs(slices[1])) << "a text given anew has a block of its own";

    // A sentence cut out of a line, kept after every line is let go.
    const SharedTextSlice sentence = slices[3].slice(5);
    EXPECT_TRUE(sentence.sameBlockAs(slices[3]));
    slices.clear();
    EXPECT_EQ(sentence, "Vamos lançar.");

    EXPECT_TRUE(SharedTextSlice::inOneBlock(std::vector<std::string_view>{"", ""})[1].empty());
    EXPECT_TRUE(SharedTextSlice::inOneBlock({}).empty());
}

// A part is clamped to the text's end, as std::string::substr clamps; a
// start past the end is refused. A part looked up by its text shares the
// block only where it occurs.
TEST(SharedTextSlice, PartsAreClampedToTheEndOrLookedUp) {
    const SharedTextSlice text("one two");
    EXPECT_EQ(text.slice(4), "two");
    EXPECT_EQ(text.slice(4, 100), "two");
    EXPECT_EQ(text.slice(0, 3), "one");
    EXPECT_TRUE(text.slice(7).empty());
    EXPECT_TRUE(text.slice(7).sameBlockAs(SharedTextSlice()));
    EXPECT_EQ(text.slice(4).slice(1, 1), "w");
    EXPECT_THROW(text.slice(8), std::out_of_range);

    EXPECT_EQ(text.partOrCopy("two"), "two");
    EXPECT_TRUE(text.partOrCopy("two").sameBlockAs(text));
    EXPECT_TRUE(text.partOrCopy("o").sharesWith(text.slice(0, 1))) << "the first occurrence";
    EXPECT_EQ(text.partOrCopy("three"), "three");
    EXPECT_FALSE(text.partOrCopy("three").sameBlockAs(text));
    EXPECT_TRUE(text.partOrCopy("").empty());
}

// Copies, moves and assignments: the text stays with whoever holds it.
TEST(SharedTextSlice, CopiesMovesAndAssignmentsKeepTheirTexts) {
    const SharedTextSlice original("microphone-12");
    SharedTextSlice copy = original;
    EXPECT_TRUE(copy.sharesWith(original));
    SharedTextSlice moved = std::move(copy);
    EXPECT_TRUE(moved.sharesWith(original));
    EXPECT_TRUE(copy.empty()) << "a moved-from text is empty";
    moved = std::string("Others");
    EXPECT_EQ(moved, "Others");
    EXPECT_EQ(original, "microphone-12");
    const SharedTextSlice& itself = moved;
    moved = itself;
    EXPECT_EQ(moved, "Others");
    std::unordered_set<SharedTextSlice> seen{original, original.slice(0), SharedTextSlice("Others")};
    EXPECT_EQ(seen.size(), 2u);
    std::vector<SharedTextSlice> sorted{"b", "", "ab", original.slice(0, 1)};
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<SharedTextSlice>{"", "ab", "b", "m"}));
}

// The lines of one meeting and their moments are copied and let go on many
// threads at once; the count of holders must keep the block alive exactly
// as long as one of them is.
TEST(SharedTextSlice, CopiesMadeAndDroppedOnManyThreadsKeepTheBlock) {
    std::vector<SharedTextSlice> lines =
        SharedTextSlice::inOneBlock(std::vector<std::string_view>{std::string_view("first line"), "second line"});
    const SharedTextSlice kept = lines[1].slice(7);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&lines] {
            for (int round = 0; round < 2'000; ++round) {
                std::vector<SharedTextSlice> copies(16, lines[round % 2]);
                SharedTextSlice last = copies.back().slice(0, 5);
                copies.clear();
                if (last != (round % 2 == 0 ? "first" : "secon")) {
                    ADD_FAILURE() << "a copy lost its text";
                    return;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    lines.clear();
    EXPECT_EQ(kept, "line");
}

} // namespace
} // namespace mirvak
