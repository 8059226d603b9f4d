/*
 * Covers the assistant document kept for a meeting, both in memory and as assistant.json in the
 * meeting folder. The helpers build exchanges and translations with fixed times, and fullDocument
 * combines them into a valid document that the file tests save, compare or damage. The in-memory
 * tests pin how upsert replaces, orders, cuts and drops entries. The file tests pin the round
 * trip, the repair of pending exchanges, and the refusal of bad content and symbolic links without
 * touching what is on disk.
 */
#include "MirvakCore/llm/LiveAssistantArtifacts.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"
#include "tests/MirvakCore/llm/LiveRows.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::liveRow;

// CatalogError descriptions are compared with these two texts word for word, so a change of
// wording has to be made here as well.
constexpr const char* invalidFile = "The assistant file is invalid or belongs to another meeting.";
constexpr const char* outsideFolder = "The assistant file must remain inside its meeting folder.";

LiveAssistantExchange exchange(std::string id, std::string answer = "An answer.") {
    // The context is padded on purpose, so that NewValues can see it trimmed. The times are fixed,
    // which lets documents built separately compare equal.
    LiveAssistantExchange result("", Date{1'780'000'000}, {LiveAssistantAction::explain, "  context  ", {"de"}, 2},
                                 LiveAssistantTranscriptWindow({liveRow("r", 10, 12)}, LiveAssistantScope::whole(), 100),
                                 "OpenAI \u00b7 gpt");
    // The id is set after construction, which gives the tests ids they can predict and repeat.
    result.id = std::move(id);
    result.answer = std::move(answer);
    return result;
}

LiveAssistantTranslation translation(std::string lineID, std::string language, std::string text = "Hallo") {
    return {liveRow(std::move(lineID), 1, 2, "hello"), std::move(language), std::move(text), "OpenAI \u00b7 gpt",
            Date{1'780'000'100}};
}

// Neither exchange is pending, because load turns a pending one into a failed one and the round
// trip would no longer compare equal. RefusedFiles edits the entries by position: E1 is exchange
// 0, E2 is exchange 1, and r1 is translation 0.
LiveAssistantDocument fullDocument() {
    LiveAssistantDocument document("M1");
    document.consent = LiveAssistantConsent{Date{1'780'000'000}, "OpenAI \u00b7 gpt"};
    LiveAssistantExchange answered = exchange("E1");
    answered.status = LiveAssistantExchange::Status::answered;
    answered.completedAt = Date{1'780'000'005};
    document.upsert(answered);
    LiveAssistantExchange failed = exchange("E2", "");
    failed.status = LiveAssistantExchange::Status::failed;
    failed.failure = "The provider returned an empty answer.";
    failed.completedAt = Date{1'780'000'009};
    document.upsert(failed);
    document.upsert(translation("r1", "de"));
    return document;
}

TEST(LiveAssistantDocument, NewValues) {
    const LiveAssistantExchange made = exchange("E1");
    EXPECT_EQ(made.question, "context");
    EXPECT_EQ(made.action, LiveAssistantAction::explain);
    EXPECT_EQ(made.language, "de");
    // The window times and the line count come from the single row of the transcript window, which
    // runs from 10 to 12.
    EXPECT_EQ(made.windowStart, 10);
    EXPECT_EQ(made.windowEnd, 12);
    EXPECT_EQ(made.lineCount, 1);
    EXPECT_FALSE(made.truncated);
    EXPECT_EQ(made.status, LiveAssistantExchange::Status::pending);
    EXPECT_EQ(made.failure, std::nullopt);
    EXPECT_EQ(made.completedAt, std::nullopt);

    const LiveAssistantTranslation line = translation("r1", "de");
    EXPECT_EQ(line.sourceText, "hello");
    // No source is passed to liveRow for this line, so "microphone" is the one it fills in.
    EXPECT_EQ(line.sourceID, "microphone");
    EXPECT_EQ(line.start, 1);
    EXPECT_EQ(line.end, 2);
}

TEST(LiveAssistantDocument, UpsertingExchanges) {
    LiveAssistantDocument document("M1");
    document.upsert(exchange("A"));
    document.upsert(exchange("B"));
    document.upsert(exchange("A", "revised"));
    ASSERT_EQ(document.exchanges.size(), 2u);
    // An exchange with a known id is replaced where it stands: A keeps position 0 with its new
    // answer, and B stays at 1.
    EXPECT_EQ(document.exchanges[0].answer, "revised");
    EXPECT_EQ(document.exchanges[1].id, "B");

    // The two exchanges A and B and these 1998 make 2000, the most a document keeps. One more
    // drops the oldest from the front, which is A, so B becomes the first.
    for (int index = 0; index < 1998; ++index) {
        document.upsert(exchange("X" + std::to_string(index)));
    }
    ASSERT_EQ(document.exchanges.size(), 2000u);
    document.upsert(exchange("2001st"));
    ASSERT_EQ(document.exchanges.size(), 2000u);
    EXPECT_EQ(document.exchanges.front().id, "B");
    EXPECT_EQ(document.exchanges.back().id, "2001st");
}

// An answer keeps at most 200,000 bytes but never part of a character. With a leading "a" the text
// has 1 + 3 × 66,667 = 200,002 bytes; a cut at 200,000 would split a "€", so it falls back to 1 +
// 3 × 66,666 = 199,999.
TEST(LiveAssistantDocument, LongAnswersAreCutOnACodePoint) {
    // answer, stored size
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {std::string(200000, 'a'), 200000},
        {std::string(200001, 'a'), 200000},
        // "€" has three bytes: 66667 of them are 200001 bytes; 66666 fit.
        {[] {
             std::string text;
             for (int index = 0; index < 66667; ++index)
                 text += "\u20ac";
             return text;
         }(),
         199998},
        {"a" + [] {
             std::string text;
             for (int index = 0; index < 66667; ++index)
                 text += "\u20ac";
             return text;
         }(),
         199999},
    };
    for (const auto& [answer, size] : cases) {
        SCOPED_TRACE(size);
        LiveAssistantDocument document("M1");
        document.upsert(exchange("A", answer));
        EXPECT_EQ(document.exchanges[0].answer.size(), size);
        // The stored answer must be an unchanged prefix, with no mark added where it was cut.
        EXPECT_EQ(document.exchanges[0].answer, answer.substr(0, size));
        // A cut answer has to pass validation, since the same limit makes load refuse an answer of
        // 200,001 bytes.
        EXPECT_NO_THROW(document.validate("M1"));
    }
}

TEST(LiveAssistantDocument, UpsertingTranslations) {
    LiveAssistantDocument document("M1");
    document.upsert(translation("r1", "de", "Hallo"));
    document.upsert(translation("r2", "de", "Welt"));
    document.upsert(translation("r1", "fr", "Bonjour"));
    document.upsert(translation("r1", "de", "Hallo!"));
    // Line id and language together identify a translation, so r1 in French stays beside r1 in
    // German. Unlike an exchange, a replaced translation moves to the end: the order is now r2/de,
    // r1/fr, r1/de.
    ASSERT_EQ(document.translations.size(), 3u);
    EXPECT_EQ(document.translations[0].lineID, "r2");
    EXPECT_EQ(document.translations[1].language, "fr");
    EXPECT_EQ(document.translations[2].text, "Hallo!");

    LiveAssistantDocument full("M1");
    for (int index = 0; index < 20000; ++index) {
        full.upsert(translation("line" + std::to_string(index), "de"));
    }
    // The limit is 20,000 translations. This one pushes out the oldest, line0, so line1 becomes
    // the first.
    full.upsert(translation("20001st", "de"));
    ASSERT_EQ(full.translations.size(), 20000u);
    EXPECT_EQ(full.translations.front().lineID, "line1");
    EXPECT_EQ(full.translations.back().lineID, "20001st");
}

TEST(LiveAssistantArtifacts, RoundTripAndTheFileForm) {
    test::TemporaryFolder folder;
    const LiveAssistantDocument document = fullDocument();
    LiveAssistantArtifacts::save(document, folder.path());
    EXPECT_EQ(LiveAssistantArtifacts::load(folder.path(), "M1"), document);

    const nlohmann::json stored = json::parse(test::readFile(folder.path() / "assistant.json"));
    EXPECT_EQ(stored.at("schemaVersion"), 1);
    // This is 1,780,000,000 seconds after the start of 1970, written as UTC text and not as a
    // number.
    EXPECT_EQ(stored.at("consent").at("grantedAt"), "2026-05-28T20:26:40Z");
    // E1 was answered and has no failure, so the key is missing rather than null. E2 carries its
    // message.
    EXPECT_FALSE(stored.at("exchanges")[0].contains("failure"));
    EXPECT_EQ(stored.at("exchanges")[1].at("failure"), "The provider returned an empty answer.");
    EXPECT_EQ(stored.at("translations")[0].at("sourceText"), "hello");

    // Without consent the key is left out.
    LiveAssistantArtifacts::save(LiveAssistantDocument("M1"), folder.path());
    EXPECT_FALSE(json::parse(test::readFile(folder.path() / "assistant.json")).contains("consent"));
}

TEST(LiveAssistantArtifacts, MissingFileIsAnEmptyDocumentAndWritesNothing) {
    test::TemporaryFolder folder;
    const LiveAssistantDocument loaded = LiveAssistantArtifacts::load(folder.path(), "M1");
    EXPECT_EQ(loaded, LiveAssistantDocument("M1"));
    EXPECT_EQ(loaded.schemaVersion, 1);
    // Loading must not create the file: the empty document exists only in memory until something
    // saves it.
    EXPECT_FALSE(fs::exists(folder.path() / "assistant.json"));
}

TEST(LiveAssistantArtifacts, PendingExchangesComeBackInterrupted) {
    test::TemporaryFolder folder;
    LiveAssistantDocument document("M1");
    // exchange leaves the status pending, as if the program had stopped while the answer was still
    // arriving.
    document.upsert(exchange("P", "half an ans"));
    LiveAssistantArtifacts::save(document, folder.path());
    const std::string before = test::readFile(folder.path() / "assistant.json");

    const LiveAssistantExchange loaded = LiveAssistantArtifacts::load(folder.path(), "M1").exchanges.at(0);
    EXPECT_EQ(loaded.status, LiveAssistantExchange::Status::failed);
    // The partial answer is dropped, not kept beside the failure text, and completedAt stays empty
    // because the exchange did not finish.
    EXPECT_EQ(loaded.answer, "");
    EXPECT_EQ(loaded.failure, "Interrupted before the answer finished.");
    EXPECT_EQ(loaded.completedAt, std::nullopt);
    // The change to failed happens only in the loaded copy; the file still says pending, and a
    // later load makes the same change again.
    EXPECT_EQ(test::readFile(folder.path() / "assistant.json"), before);
}

// Each row puts one kind of bad file in place; reading it must fail with
// the exact message (or a decoding error) and leave the file as it was.
TEST(LiveAssistantArtifacts, RefusedFiles) {
    const auto withFile = [](std::function<void(nlohmann::json&)> change) {
        // The edit is captured by value, because the returned function runs later in the loop,
        // when the parameter of withFile is gone. Working on raw JSON allows content that a
        // document object could not hold, such as an unknown status.
        return [change](const fs::path& folder) {
            nlohmann::json stored = fullDocument().toJSON();
            change(stored);
            test::writeFile(folder / "assistant.json", json::pretty(stored));
        };
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> arrange;
        const char* message; // nullptr: a decoding error
    };
    // Each JSON row spoils one thing in an otherwise valid file. Content that decodes but breaks a
    // rule gives the invalid-file message, while an unknown name, a missing key or a wrong type is
    // a decoding error.
    const std::vector<Case> cases = {
        {"version 2", withFile([](nlohmann::json& j) { j["schemaVersion"] = 2; }), invalidFile},
        {"another meeting", withFile([](nlohmann::json& j) { j["meetingID"] = "M2"; }), invalidFile},
        {"empty meeting id", withFile([](nlohmann::json& j) { j["meetingID"] = ""; }), invalidFile},
        {"duplicate exchange ids", withFile([](nlohmann::json& j) { j["exchanges"][1]["id"] = "E1"; }), invalidFile},
        {"empty exchange id", withFile([](nlohmann::json& j) { j["exchanges"][0]["id"] = ""; }), invalidFile},
        {"200001-byte answer",
         withFile([](nlohmann::json& j) { j["exchanges"][0]["answer"] = std::string(200001, 'a'); }), invalidFile},
        {"empty line id", withFile([](nlohmann::json& j) { j["translations"][0]["lineID"] = ""; }), invalidFile},
        {"32001-byte translation",
         withFile([](nlohmann::json& j) { j["translations"][0]["text"] = std::string(32001, 't'); }), invalidFile},
        {"unknown action", withFile([](nlohmann::json& j) { j["exchanges"][0]["action"] = "shout"; }), nullptr},
        {"unknown status", withFile([](nlohmann::json& j) { j["exchanges"][0]["status"] = "done"; }), nullptr},
        {"missing answer", withFile([](nlohmann::json& j) { j["exchanges"][0].erase("answer"); }), nullptr},
        {"truncated as text", withFile([](nlohmann::json& j) { j["exchanges"][0]["truncated"] = "no"; }), nullptr},
        {"symbolic link",
         [](const fs::path& folder) {
             // The link leads to a valid document in the same folder, so the refusal can only come
             // from the link itself and not from its content or target folder.
             test::writeFile(folder / "elsewhere.json", json::pretty(fullDocument().toJSON()));
             fs::create_symlink(folder / "elsewhere.json", folder / "assistant.json");
         },
         outsideFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder folder;
        c.arrange(folder.path());
        const std::string before = test::readFile(folder.path() / "assistant.json");
        if (c.message) {
            try {
                LiveAssistantArtifacts::load(folder.path(), "M1");
                // ADD_FAILURE does not return, so the check of the file below and the remaining
                // rows still run.
                ADD_FAILURE() << "read";
            } catch (const CatalogError& error) {
                EXPECT_EQ(error.description(), c.message);
            }
        } else {
            EXPECT_THROW(LiveAssistantArtifacts::load(folder.path(), "M1"), json::DecodingError);
        }
        // A refused file is neither repaired nor removed, which leaves its content available to
        // whoever has to look into it.
        EXPECT_EQ(test::readFile(folder.path() / "assistant.json"), before);
    }
}

TEST(LiveAssistantArtifacts, RefusedSaves) {
    // A 32000-byte translation is still accepted.
    {
        test::TemporaryFolder folder;
        LiveAssistantDocument document("M1");
        // Together with the 32,001-byte row in RefusedFiles this fixes the limit at exactly 32,000
        // bytes.
        document.upsert(translation("r1", "de", std::string(32000, 't')));
        EXPECT_NO_THROW(LiveAssistantArtifacts::save(document, folder.path()));
    }
    struct Case {
        const char* name;
        std::function<void(LiveAssistantDocument&, const fs::path&)> arrange;
        const char* message;
    };
    // JSON has no form for infinity or NaN, so times with these values could not be read back and
    // are refused before anything is written.
    const std::vector<Case> cases = {
        {"empty meeting id", [](LiveAssistantDocument& d, const fs::path&) { d.meetingID = ""; }, invalidFile},
        {"non-finite window",
         [](LiveAssistantDocument& d, const fs::path&) {
             d.exchanges[0].windowEnd = std::numeric_limits<double>::infinity();
         },
         invalidFile},
        {"non-finite line time",
         [](LiveAssistantDocument& d, const fs::path&) {
             d.translations[0].start = std::numeric_limits<double>::quiet_NaN();
         },
         invalidFile},
        {"symbolic link",
         [](LiveAssistantDocument&, const fs::path& folder) {
             // The target does not exist here. A save that followed the link would create
             // elsewhere.json, which the loop checks for.
             fs::create_symlink(folder / "elsewhere.json", folder / "assistant.json");
         },
         outsideFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder folder;
        // The document is built anew for each row, so one row's damage cannot be the reason
        // another row is refused.
        LiveAssistantDocument document = fullDocument();
        c.arrange(document, folder.path());
        try {
            LiveAssistantArtifacts::save(document, folder.path());
            ADD_FAILURE() << "saved";
        } catch (const CatalogError& error) {
            EXPECT_EQ(error.description(), c.message);
        }
        EXPECT_FALSE(fs::exists(folder.path() / "elsewhere.json"));
        // exists follows links and is false for the dangling one, so that row passes while the
        // link is left alone. It fails if a regular file appears, either in place of the link or
        // after any other refused save.
        EXPECT_FALSE(fs::exists(folder.path() / "assistant.json") && !fs::is_symlink(folder.path() / "assistant.json"));
    }
}

} // namespace
} // namespace mirvak
