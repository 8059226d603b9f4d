/*
 * Checks how ChatArtifacts::load reads a sidecar: the order it returns, the damage and limits it
 * refuses, and the kinds of file and path it will not open. Tests write the file directly, mostly
 * from lines built by record(), so that load is tested without append. One test feeds many forms
 * of a single line to both load and the JSON parser and demands the same outcome. Refusals are
 * compared by their description, which makes the wording part of what is tested.
 */
#include "MirvakCore/detection/ChatArtifacts.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

const std::string meetingA = "6F9619FF-8B86-4011-B42D-00C04FC964FF";
const std::string meetingB = "11111111-1111-4111-8111-111111111111";

std::string record(const std::string& meeting, double offset, const std::string& text) {
    // The text also serves as the key, so records with different texts differ in both.
    const auto message = ChatMessage::make(meeting, offset, "Ann", text, text, MeetingProvider::meet,
                                           ChatMessageSource::extension, false);
    return json::compact(message->toJSON(), json::SlashStyle::unescaped) + "\n";
}

std::vector<std::string> texts(const std::vector<ChatMessage>& messages) {
    std::vector<std::string> result;
    for (const ChatMessage& message : messages) {
        result.push_back(message.text);
    }
    return result;
}

class ChatArtifactsTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(meeting); }
    fs::path sidecar() const { return meeting / ChatArtifacts::filename; }
    // "loaded" stands for no exception, so a refusal that fails to come shows up as a plain
    // difference of strings.
    std::string refusal() const {
        try {
            ChatArtifacts::load(meeting);
        } catch (const Error& error) {
            return error.description();
        }
        return "loaded";
    }

    // Declared before meeting, which is built from its path.
    test::TemporaryFolder temporary;
    fs::path meeting = temporary.path() / "Library" / "2024" / "meeting";
};

TEST_F(ChatArtifactsTest, NoSidecarIsNoMessagesAndCreatesNothing) {
    EXPECT_TRUE(ChatArtifacts::load(meeting).empty());
    EXPECT_FALSE(fs::exists(sidecar()));
}

TEST_F(ChatArtifactsTest, SortsByOffsetKeepingFileOrderForEqualOffsetsAndIgnoresAPartialTail) {
    // The offsets stand in the file as 9, 2, 5, 2, so the two at 2 s show whether sorting keeps
    // file order. The line of meetingB comes back as well: unlike append, load accepts lines of
    // different meetings. The last piece has no newline and is a partial tail.
    test::writeFile(sidecar(), record(meetingA, 9, "late") + record(meetingA, 2, "first at two") +
                                   record(meetingB, 5, "other meeting") + record(meetingA, 2, "second at two") +
                                   R"({"author":"Ann","backf)");
    EXPECT_EQ(texts(ChatArtifacts::load(meeting)),
              (std::vector<std::string>{"first at two", "second at two", "other meeting", "late"}));
}

TEST_F(ChatArtifactsTest, DamagedFilesAreRefused) {
    // name, file content, expected description
    const struct {
        const char* name;
        std::string content;
        std::string expected;
    } cases[] = {
        {"an empty line", record(meetingA, 1, "a") + "\n" + record(meetingA, 2, "b"), "Invalid chat record size"},
        {"a partial tail over 32,768 bytes", record(meetingA, 1, "a") + std::string(32'769, 'x'),
         "Oversized partial chat record"},
        {"a record that breaks the rules", R"({"backfilled":false,"id":"x","meetingID":")" + meetingA + R"(","offset":1,"provider":"meet","schemaVersion":1,"source":"extension","text":"a"})"
                                                                                                        "\n",
         "Invalid chat message"},
    };
    // The empty line stands between two sound records, and the tail follows one, so a single
    // damaged place refuses the whole file instead of returning the good lines.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        test::writeFile(sidecar(), row.content);
        EXPECT_EQ(refusal(), row.expected);
    }
}

// A stored line is read without the JSON parser when it stands as the
// writer writes it. Whatever its form, a line must read (or be refused)
// exactly as the parser reads it.
TEST_F(ChatArtifactsTest, EachStoredLineReadsAsTheJSONParserReadsIt) {
    // The defaults give a line as the writer writes it, and a case names just the pieces it
    // changes. The pieces are raw JSON text, not values: author brings its own comma and text its
    // own quotes, so a case can drop a member or break the syntax.
    struct Parts {
        std::string author = R"("author":"Ann",)";
        std::string offset = "1.5";
        std::string provider = "meet";
        std::string text = R"("a b")";
        std::string end = "}";
    };
    // Members stand in alphabetical order, as the writer puts them, so a case leaves the writer's
    // form at the changed piece alone. The provider is placed between quotes here, unlike the
    // text.
    const auto line = [](const Parts& parts) {
        return "{" + parts.author + R"("backfilled":false,"id":"0123456789abcdef0123456789abcdef","meetingID":")" +
               meetingA + R"(","offset":)" + parts.offset + R"(,"provider":")" + parts.provider +
               R"(","schemaVersion":1,"source":"extension","text":)" + parts.text + parts.end;
    };
    // No case says whether its line is valid; the parser decides that below. The raw NUL needs the
    // explicit length 5 (quote, a, NUL, b, quote), since the string would otherwise end at the
    // NUL.
    const struct {
        const char* name;
        Parts parts;
    } cases[] = {
        {"as written", {}},
        {"no author", {.author = ""}},
        {"a null author", {.author = R"("author":null,)"}},
        {"an author that is a number", {.author = R"("author":7,)"}},
        {"white space before the first member", {.author = R"( "author":"Ann",)"}},
        {"an integer offset", {.offset = "2"}},
        {"an exponent", {.offset = "2.5E-1"}},
        {"an exponent with a sign", {.offset = "1e+2"}},
        {"an offset too large for a double", {.offset = "1e400"}},
        {"a negative zero", {.offset = "-0"}},
        {"a leading zero", {.offset = "01"}},
        {"a fraction without digits", {.offset = "1."}},
        {"an exponent without digits", {.offset = "1e"}},
        {"an offset given as a string", {.offset = R"("1")"}},
        {"an unknown provider", {.provider = "fax"}},
        {"two-byte letters", {.text = "\"caf\xC3\xA9\""}},
        {"three- and four-byte letters", {.text = "\"\xE2\x82\xAC \xF0\x9F\x98\x80\""}},
        {"escapes", {.text = R"("a\u0020b\n\"c\"")"}},
        {"an overlong slash", {.text = "\"\xC0\xAF\""}},
        {"an overlong three-byte form", {.text = "\"\xE0\x80\xAF\""}},
        {"a surrogate", {.text = "\"\xED\xA0\x80\""}},
        {"past the last scalar", {.text = "\"\xF4\x90\x80\x80\""}},
        {"a byte no UTF-8 holds", {.text = "\"\xF5\x80\x80\x80\""}},
        {"a lone continuation byte", {.text = "\"a\x80\""}},
        {"a sequence cut by the quote", {.text = "\"a\xC3\""}},
        {"a raw tab", {.text = "\"a\tb\""}},
        {"a raw NUL", {.text = std::string("\"a\0b\"", 5)}},
        {"an unterminated text", {.text = R"("a b)", .end = ""}},
        {"a repeated member", {.end = R"(,"text":"again"})"}},
        {"an unknown member", {.end = R"(,"zzz":1})"}},
        {"white space after the object", {.end = "} "}},
        {"something after the object", {.end = "}x"}},
        {"a second object", {.end = "}{}"}},
    };
    // Brings both endings into one string: the message as compact JSON, or the refusal with its
    // description. One comparison then covers values, acceptance and the error text.
    const auto outcome = [](const std::function<ChatMessage()>& read) -> std::string {
        try {
            return json::compact(read().toJSON(), json::SlashStyle::unescaped);
        } catch (const Error& error) {
            return "refused: " + error.description();
        }
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string stored = line(row.parts);
        test::writeFile(sidecar(), stored + "\n");
        // The reference result: the same bytes without the newline, through the parser, the
        // conversion and the rules for a valid message.
        const std::string expected = outcome([&] {
            ChatMessage message = ChatMessage::fromJSON(json::parse(stored));
            message.validate();
            return message;
        });
        const std::string loaded = outcome([&] {
            const std::vector<ChatMessage> messages = ChatArtifacts::load(meeting);
            // ASSERT_EQ cannot be used in a lambda that returns a value. at() throws on an empty
            // list, where an index would read past its end.
            EXPECT_EQ(messages.size(), 1u);
            return messages.at(0);
        });
        EXPECT_EQ(loaded, expected);
    }
}

TEST_F(ChatArtifactsTest, MoreThanTheMostMessagesIsRefused) {
    std::string content;
    const std::string line = record(meetingA, 1, "a");
    // The same line every time, so all records share one id. load returns them all, which shows
    // that it counts lines and does not drop repeats.
    for (int i = 0; i < ChatArtifacts::maximumMessages; ++i) {
        content += line;
    }
    test::writeFile(sidecar(), content);
    EXPECT_EQ(ChatArtifacts::load(meeting).size(), static_cast<std::size_t>(ChatArtifacts::maximumMessages));
    test::writeFile(sidecar(), content + line);
    EXPECT_EQ(refusal(), "Too many chat messages");
}

TEST_F(ChatArtifactsTest, LinksHardLinksAndPipesAreRefused) {
    const fs::path elsewhere = temporary.path() / "elsewhere.jsonl";
    // The target holds a sound record, so a load that followed the link would succeed and
    // refusal() would return "loaded".
    test::writeFile(elsewhere, record(meetingA, 1, "planted"));

    fs::create_symlink(elsewhere, sidecar());
    EXPECT_NE(refusal().find("open chat sidecar for read"), std::string::npos) << refusal();
    fs::remove(sidecar());

    // To an open call a second name for a file is an ordinary file, so here the refusal has
    // another description than for the symbolic link.
    fs::create_hard_link(elsewhere, sidecar());
    EXPECT_EQ(refusal(), "Chat sidecar must be a bounded regular file with no hard links");
    fs::remove(sidecar());

    test::makeNamedPipe(sidecar());
    // Opening a named pipe for reading normally blocks until a writer comes. The load therefore
    // runs inside a helper that reports whether it returned without waiting.
    EXPECT_TRUE(test::returnsWithoutWaitingOnPipe(sidecar(), [&] {
        EXPECT_EQ(refusal(), "Chat sidecar must be a bounded regular file with no hard links");
    }));
}

TEST_F(ChatArtifactsTest, ALinkOnTheWayIsRefusedButALinkedParentIsNot) {
    // With a real sidecar in place, the refusals below cannot be mistaken for a missing file.
    test::writeFile(sidecar(), record(meetingA, 1, "hello"));

    // A home or videos folder that is itself a link still reaches the chat.
    const fs::path linkedHome = temporary.path() / "home";
    fs::create_directory_symlink(temporary.path() / "Library", linkedHome);
    EXPECT_EQ(texts(ChatArtifacts::load(linkedHome / "2024" / "meeting")), std::vector<std::string>{"hello"});

    // The meeting folder itself may not be a link.
    const fs::path linkedMeeting = meeting.parent_path() / "linked";
    fs::create_directory_symlink(meeting, linkedMeeting);
    try {
        // The link is the last component of the path here, while above it stood in front of the
        // year folder.
        ChatArtifacts::load(linkedMeeting);
        ADD_FAILURE() << "a linked meeting folder was followed";
    } catch (const PosixError& error) {
        EXPECT_NE(error.description().find("open directory component linked"), std::string::npos);
    }

    // Takes the folder as a parameter, as refusal() always loads meeting. It catches CatalogError
    // alone, so another kind of exception fails the test. The explicit std::string gives both
    // returns the same type, which the deduced return type needs.
    const auto described = [](const fs::path& folder) {
        try {
            ChatArtifacts::load(folder);
        } catch (const CatalogError& error) {
            return error.description();
        }
        return std::string("loaded");
    };
    // This path leads to an existing folder with a good sidecar, yet ".." is refused rather than
    // resolved.
    EXPECT_EQ(described(meeting / ".." / "meeting"), "Invalid archive directory component");
    EXPECT_EQ(described("relative/meeting"), "Chat messages need a local archive directory");
}

} // namespace
} // namespace mirvak
