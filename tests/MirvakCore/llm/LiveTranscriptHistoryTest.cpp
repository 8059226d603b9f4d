#include "MirvakCore/llm/LiveTranscriptHistory.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

LiveTranscriptUpdate row(std::string id, std::string text) { return {std::move(id), "microphone", 0, 1, std::move(text)}; }

TEST(LiveTranscriptHistory, AppendsNewRowsAndReplacesRevisedOnesInPlace) {
    LiveTranscriptHistory history;
    EXPECT_TRUE(history.rows.empty());
    history.append(row("a", "hello"));
    history.append(row("b", "there"));
    history.append(row("a", "hello everyone"));
    ASSERT_EQ(history.rows.size(), 2u);
    EXPECT_EQ(history.rows[0], row("a", "hello everyone"));
    EXPECT_EQ(history.rows[1], row("b", "there"));
}

} // namespace
} // namespace mirvak
