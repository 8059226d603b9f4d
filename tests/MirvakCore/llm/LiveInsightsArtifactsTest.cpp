/*
 * Checks how live insights are saved to and loaded from live-insights.json in a meeting folder.
 * Each test gets a fresh temporary folder from the fixture, builds documents with `sample` or
 * `insight`, and compares either what `load` gives back or the raw text on disk. Refusals go
 * through `messageOf` and are compared with one of two fixed messages, while a file that cannot be
 * decoded must surface as `json::DecodingError`. The tables of refused documents and files also
 * compare the file before and after, so a refused call that had already written something would
 * fail.
 */
#include "MirvakCore/llm/LiveInsightsArtifacts.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

const std::string invalidFile = "The live insights file is invalid or belongs to another meeting.";
const std::string outside = "The live insights file must remain inside its meeting folder.";

// Gives an empty string when the body throws nothing. That equals neither expected message, so a
// call that is accepted by mistake fails the comparison. Exceptions other than `CatalogError` pass
// through and fail the test.
std::string messageOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const CatalogError& error) {
        return error.description();
    }
    return "";
}

LiveInsight insight(LiveInsightKind kind, const std::string& text, Date at) {
    return LiveInsight::make(kind, text, std::nullopt, std::nullopt, {723, 760}, LiveInsight::Origin::model, at);
}

// The question leaves its optional fields absent, while the follow-up fills them and moves status
// and origin away from their starting values, so one round trip covers both forms. The dates are
// whole seconds because a fraction would not survive saving, and the loaded document would then
// differ.
LiveInsightsDocument sample() {
    LiveInsightsDocument document = LiveInsightsDocument::make("M");
    LiveInsight question = insight(LiveInsightKind::question, "What is the budget?", Date{1'700'000'000});
    LiveInsight followUp = insight(LiveInsightKind::followUp, "Send the deck by Friday", Date{1'700'000'005});
    followUp.owner = "Me";
    followUp.detail = "For the board";
    followUp.status = LiveInsight::Status::done;
    followUp.origin = LiveInsight::Origin::cues;
    document.board.items = {question, followUp};
    document.refreshedAt = Date{1'700'000'010};
    document.engine = "Action-item cues";
    return document;
}

class LiveInsightsArtifactsTest : public ::testing::Test {
protected:
    fs::path file() const { return folder.path() / "live-insights.json"; }
    // Gives an empty string when the file cannot be opened.
    std::string read() const {
        std::ifstream stream(file());
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next load. Earlier content is replaced.
    void write(const std::string& text) const { std::ofstream(file()) << text; }
    test::TemporaryFolder folder;
};

TEST_F(LiveInsightsArtifactsTest, MissingFileGivesAnEmptyDocumentAndCreatesNothing) {
    EXPECT_EQ(LiveInsightsArtifacts::load(folder.path(), "M"), LiveInsightsDocument::make("M"));
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(LiveInsightsArtifactsTest, RoundTripWithSortedKeysAndAbsentFieldsLeftOut) {
    const LiveInsightsDocument document = sample();
    LiveInsightsArtifacts::save(document, folder.path());
    EXPECT_EQ(LiveInsightsArtifacts::load(folder.path(), "M"), document);

    const nlohmann::json stored = json::parse(read());
    EXPECT_EQ(stored.at("engine"), "Action-item cues");
    // 1'700'000'000 is 22:13:20 UTC on this day, and the sample was refreshed ten seconds later.
    EXPECT_EQ(stored.at("refreshedAt"), "2023-11-14T22:13:30Z");
    EXPECT_EQ(stored.at("schemaVersion"), 1);
    const nlohmann::json& question = stored.at("board").at("items").at(0);
    EXPECT_FALSE(question.contains("detail"));
    EXPECT_FALSE(question.contains("owner"));
    EXPECT_EQ(question.at("timestamps"), nlohmann::json::array({723, 760}));
    const std::string text = read();
    EXPECT_LT(text.find("\"board\""), text.find("\"engine\""));
    EXPECT_LT(text.find("\"createdAt\""), text.find("\"detail\""));

    // Saved over the fuller document, so keys left from it would show. An absent date or engine
    // has no key at all, rather than a null value.
    LiveInsightsDocument bare = LiveInsightsDocument::make("M");
    LiveInsightsArtifacts::save(bare, folder.path());
    const nlohmann::json empty = json::parse(read());
    EXPECT_FALSE(empty.contains("refreshedAt"));
    EXPECT_FALSE(empty.contains("engine"));
    EXPECT_EQ(LiveInsightsArtifacts::load(folder.path(), "M"), bare);
}

TEST_F(LiveInsightsArtifactsTest, DatesAreKeptToWholeSeconds) {
    LiveInsightsDocument document = sample();
    // The fraction is dropped, not rounded: 10.75 comes back as 10, where rounding would give 11.
    document.refreshedAt = Date{1'700'000'010.75};
    LiveInsightsArtifacts::save(document, folder.path());
    const LiveInsightsDocument loaded = LiveInsightsArtifacts::load(folder.path(), "M");
    EXPECT_NE(loaded, document);
    EXPECT_EQ(loaded.refreshedAt, Date{1'700'000'010});
}

TEST_F(LiveInsightsArtifactsTest, RefusedDocumentsLeaveTheFileUntouched) {
    const LiveInsightsDocument good = sample();
    // Identifiers come from kind and text, so the number in each text keeps them distinct. With
    // equal texts the document would be refused for its duplicates, and the count would go
    // untested.
    const auto withItems = [](std::size_t count) {
        LiveInsightsDocument document = LiveInsightsDocument::make("M");
        for (std::size_t index = 0; index < count; ++index) {
            document.board.items.push_back(
                insight(LiveInsightKind::followUp, "Item " + std::to_string(index), Date{1'700'000'000}));
        }
        return document;
    };
    // Columns: name, document to save.
    struct Case {
        const char* name;
        std::function<LiveInsightsDocument()> make;
    };
    // Apart from the first, each entry copies `good` and spoils one thing, so the refusal has a
    // single possible cause.
    const std::vector<Case> cases{
        {"376 items", [&] { return withItems(376); }},
        {"schema version 2",
         [&] {
             LiveInsightsDocument document = good;
             document.schemaVersion = 2;
             return document;
         }},
        {"empty meeting id",
         [&] {
             LiveInsightsDocument document = good;
             document.meetingID.clear();
             return document;
         }},
        {"duplicate identifiers",
         [&] {
             LiveInsightsDocument document = good;
             document.board.items.push_back(document.board.items.front());
             return document;
         }},
        {"item without identifier",
         [&] {
             LiveInsightsDocument document = good;
             document.board.items[0].id.clear();
             return document;
         }},
        {"text over 4000 bytes",
         [&] {
             LiveInsightsDocument document = good;
             document.board.items[0].text = std::string(4001, 'x');
             return document;
         }},
        {"infinite time",
         [&] {
             LiveInsightsDocument document = good;
             // JSON has no infinity, and nlohmann::json writes one as null, so this time could not
             // be read back as a number.
             document.board.items[0].timestamps = {std::numeric_limits<double>::infinity()};
             return document;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a valid file, so `before` is real content that a partial write
        // would change.
        LiveInsightsArtifacts::save(good, folder.path());
        const std::string before = read();
        EXPECT_EQ(messageOf([&] { LiveInsightsArtifacts::save(c.make(), folder.path()); }), invalidFile);
        EXPECT_EQ(read(), before);
    }
    // 375 items, the most a merged board can hold, are fine.
    EXPECT_NO_THROW(LiveInsightsArtifacts::save(withItems(375), folder.path()));
    EXPECT_EQ(LiveInsightsArtifacts::load(folder.path(), "M").board.items.size(), 375u);
    // A text of exactly 4000 bytes is fine.
    LiveInsightsDocument longest = good;
    // The item keeps the key and identifier of its old text, so this also shows that saving does
    // not compare them with the text.
    longest.board.items[0].text = std::string(4000, 'x');
    EXPECT_NO_THROW(LiveInsightsArtifacts::save(longest, folder.path()));
}

TEST_F(LiveInsightsArtifactsTest, RefusedFilesOnLoad) {
    LiveInsightsDocument many = LiveInsightsDocument::make("M");
    for (int index = 0; index < 376; ++index) {
        many.board.items.push_back(
            insight(LiveInsightKind::followUp, "Item " + std::to_string(index), Date{1'700'000'000}));
    }
    // Turned into text without `save`, which refuses such a document and so could not put this
    // file on disk.
    const std::string manyText = json::pretty(many.toJSON());
    nlohmann::json version2 = sample().toJSON();
    version2["schemaVersion"] = 2;
    // Columns: name, file text, meeting the caller expects.
    struct Case {
        const char* name;
        std::string text;
        std::string meetingID;
    };
    const std::vector<Case> cases{
        {"another meeting", json::pretty(sample().toJSON()), "B"},
        {"schema version 2", json::pretty(version2), "M"},
        {"376 items", manyText, "M"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        // The first file is valid in itself and is refused because the caller expects meeting B,
        // not M.
        EXPECT_EQ(messageOf([&] { LiveInsightsArtifacts::load(folder.path(), c.meetingID); }), invalidFile);
        EXPECT_EQ(read(), c.text);
    }
    // Decoding failures are the reader's own errors.
    for (const std::string& text : {std::string("{"), std::string("{\"schemaVersion\":1,\"meetingID\":\"M\"}")}) {
        SCOPED_TRACE(text);
        // The first text is broken JSON. The second parses and has an accepted version and
        // meeting, but lacks the board.
        write(text);
        EXPECT_THROW(LiveInsightsArtifacts::load(folder.path(), "M"), json::DecodingError);
    }
    nlohmann::json unknownKind = sample().toJSON();
    // One unknown kind in one item makes the whole load fail; the item is not skipped.
    unknownKind["board"]["items"][0]["kind"] = "idea";
    write(json::pretty(unknownKind));
    EXPECT_THROW(LiveInsightsArtifacts::load(folder.path(), "M"), json::DecodingError);
}

TEST_F(LiveInsightsArtifactsTest, SymbolicLinkIsRefusedEvenIntoTheFolder) {
    const fs::path target = folder.path() / "real.json";
    LiveInsightsArtifacts::save(sample(), folder.path());
    // The target holds a properly saved document and lies in the folder, so the link itself is the
    // one reason left to refuse it.
    fs::rename(file(), target);
    fs::create_symlink(target, file());
    const std::string before = [&] {
        std::ifstream stream(target);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }();
    EXPECT_EQ(messageOf([&] { LiveInsightsArtifacts::load(folder.path(), "M"); }), outside);
    EXPECT_EQ(messageOf([&] { LiveInsightsArtifacts::save(sample(), folder.path()); }), outside);
    // A save that renamed a new file over this path would replace the link and leave the target as
    // it was, so link and target are checked separately.
    EXPECT_TRUE(fs::is_symlink(file()));
    std::ifstream stream(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), {}), before);
}

} // namespace
} // namespace mirvak
