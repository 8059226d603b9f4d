#include "MirvakCore/detection/NativeChatClassifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

TEST(NativeChatClassifier, ChatContainers) {
    struct Case {
        std::string role;
        std::string identifier;
        std::string label;
        bool chat;
    };
    // Columns: role, identifier, label, chat list.
    const std::vector<Case> cases{
        {"AXButton", "", "Chat", false},
        {"AXList", "", "Chat", true},
        {"AXGroup", "chat_messages_list", "", true},
        {"AXTable", "chat-send-box", "Type a message to everyone", false},
        {"AXTable", "chat-list", "Type a message to everyone", true},
        {"AXList", "chat", std::string(117, 'x') + " chat", true}, // 122 characters: identifier decides
        {"AXList", "", std::string(115, 'x') + " chat", true},  // 120 characters
        {"AXList", "", std::string(116, 'x') + " chat", false}, // 121: skipped
        {"AXList", "", "Chatter", false},
        {"AXList", "", "Bate-papo", true},
        {"AXList", "", "mensagens", true},
        {"AXList", "bate-papo", "", false},
        {"AXScrollArea", "", "Messages", true},
        {"AXOutline", "", "Mensajes", true},
        {"AXList", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role + " | " + c.identifier + " | " + c.label);
        EXPECT_EQ(NativeChatClassifier::isChatContainer(c.role, c.identifier, c.label), c.chat);
    }
}

TEST(NativeChatClassifier, AtspiRoles) {
    // Columns: AT-SPI role name, container role ("" = none).
    const std::vector<std::pair<std::string, std::string>> cases{
        {"list", "AXList"},
        {"list box", "AXList"},
        {"table", "AXTable"},
        {"tree table", "AXTable"},
        {"tree", "AXOutline"},
        {"scroll pane", "AXScrollArea"},
        {"panel", "AXGroup"},
        {"grouping", "AXGroup"},
        {"section", "AXGroup"},
        {"push button", ""},
        {"List", ""},
    };
    for (const auto& [name, role] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(NativeChatClassifier::containerRole(name).value_or(""), role);
        if (!role.empty()) {
            EXPECT_TRUE(NativeChatClassifier::containerRoles().contains(role));
        }
    }
}

NativeChatRow row(std::vector<std::string> texts, std::optional<std::string> identifier = std::nullopt) {
    return NativeChatRow{std::move(identifier), std::move(texts)};
}

NativeChatObservation message(std::string key, std::optional<std::string> author, std::string text) {
    return NativeChatObservation{std::move(key), std::move(author), std::move(text)};
}

TEST(NativeChatClassifier, Rows) {
    struct Case {
        std::string name;
        std::vector<NativeChatRow> rows;
        std::vector<NativeChatObservation> expected;
    };
    // Columns: name, rows of one call, messages.
    const std::vector<Case> cases{
        {"from header then carried author",
         {row({"From Rita to Everyone:", "Bom dia"}), row({"Tudo bem?"})},
         {message("#0", "Rita", "Bom dia"), message("#0", "Rita", "Tudo bem?")}},
        {"short first line is the author",
         {row({"Alice", "Hello there", "10:42 AM"})},
         {message("10:42 AM#0", "Alice", "Hello there")}},
        {"a sentence is no author",
         {row({"Alice", "Hi"}), row({"Hello there.", "Second line"})},
         {message("#0", "Alice", "Hi"), message("#0", "Alice", "Hello there.\nSecond line")}},
        {"a single line is never an author", {row({"Bob"})}, {message("#0", std::nullopt, "Bob")}},
        {"time stamps and recipients are dropped",
         {row({"To Everyone", "(Privately)", "Para todos", "an alle", "Today", "Yesterday 9:15", "9.05",
               "Today, 10:42 AM", "to Everyone (Privately):", "Now"})},
         {}},
        {"day words that start a message are kept",
         {row({"Now I can hear you"}), row({"Today works for me"}), row({"To me that sounds fine"}),
          row({"a todos les gusta"})},
         {message("#0", std::nullopt, "Now I can hear you"), message("#0", std::nullopt, "Today works for me"),
          message("#0", std::nullopt, "To me that sounds fine"), message("#0", std::nullopt, "a todos les gusta")}},
        {"header as its own row",
         {row({"Rita to everyone (Direct Message):"}), row({"Olá"})},
         {message("#0", "Rita", "Olá")}},
        {"repeated identical rows count up",
         {row({"Alice", "ok", "9:00"}), row({"Alice", "ok", "9:00"})},
         {message("9:00#0", "Alice", "ok"), message("9:00#1", "Alice", "ok")}},
        {"unique identifier is the key",
         {row({"Alice", "ok"}, "msg-1"), row({"Alice", "ok"}, "msg-2")},
         {message("msg-1", "Alice", "ok"), message("msg-2", "Alice", "ok")}},
        {"shared identifier falls back",
         {row({"ok"}, "cell"), row({"ok"}, "cell")},
         {message("#0", std::nullopt, "ok"), message("#1", std::nullopt, "ok")}},
        {"identifier of 181 characters falls back",
         {row({"ok"}, std::string(181, 'i')), row({"fine"}, std::string(180, 'j'))},
         {message("#0", std::nullopt, "ok"), message(std::string(180, 'j'), std::nullopt, "fine")}},
        {"white space collapses",
         {row({"Hello\n  world\t\u00A0again"})},
         {message("#0", std::nullopt, "Hello world again")}},
        {"link line is no author",
         {row({"https://x.example", "see this"})},
         {message("#0", std::nullopt, "https://x.example\nsee this")}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NativeChatClassifier::messages(c.rows), c.expected);
    }
}

TEST(NativeChatClassifier, CountsStartAfreshEachCall) {
    const std::vector<NativeChatRow> rows{row({"Alice", "ok", "9:00"})};
    EXPECT_EQ(NativeChatClassifier::messages(rows)[0].key, "9:00#0");
    EXPECT_EQ(NativeChatClassifier::messages(rows)[0].key, "9:00#0");
}

} // namespace
} // namespace mirvak
