/*
 * Exercises SentimentArtifacts::save and load through real files. A reading is stored in the
 * meeting's "sentiment" folder under its transcript ID and must come back equal, apart from the
 * fraction of a second in its creation time. The refusal tests change either the document or the
 * folder around it and check both the message and that nothing was written. save expects the
 * meeting folder to exist and creates at most what belongs inside it.
 */
#include "MirvakCore/analytics/SentimentArtifacts.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/FileContents.h"
#include "tests/support/SentimentReadings.h"
#include "tests/support/TemporaryFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

const std::string meetingID = "6F9619FF-8B86-4011-B42D-00C04FC964FF";

SentimentDocument reading(const std::string& id = "rev-1") {
    SentimentDocument document = test::sentimentDocument(id, meetingID, "system", {{"u1", 1, "s1", true, 0.7}});
    // The fraction is above one half, so cutting it off and rounding it give different seconds;
    // the round trip expects it cut off.
    document.createdAt = Date{1'700'000'000.75};
    // Leaves the mean energy unset, so the measurement itself has an optional value that must be
    // missing from the JSON.
    AcousticMeasurement measurement;
    measurement.frames = 12;
    measurement.voicedFrames = 9;
    measurement.medianF0 = 181.5;
    // A copy of the first utterance with its own ID, plus arousal and acoustic data. One reading
    // thus covers optional fields both present and absent.
    UtteranceSentiment voiced = document.utterances[0];
    voiced.utteranceID = "u2";
    voiced.arousal = 0.25;
    voiced.acoustic = measurement;
    document.utterances.push_back(voiced);
    return document;
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With an error code the iterator does not throw for a missing folder but yields an empty
    // list. The names are sorted afterwards because directory order is unspecified.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SentimentSidecarTest, SaveAndLoadRoundTrip) {
    test::TemporaryFolder folder;
    EXPECT_FALSE(SentimentArtifacts::load("rev-1", folder.path())) << "no sentiment folder";
    const SentimentDocument document = reading();
    SentimentArtifacts::save(document, folder.path());
    // Saving again must replace the existing file, neither refusing it nor leaving a second one
    // beside it.
    SentimentArtifacts::save(document, folder.path());
    EXPECT_EQ(entries(folder.path() / "sentiment"), std::vector<std::string>{"rev-1.json"})
        << "one sidecar, no staging file";

    const std::string text = test::readFile(folder.path() / "sentiment" / "rev-1.json");
    const auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json["createdAt"], "2023-11-14T22:13:20Z") << "whole seconds";
    // Key order is checked in the raw text, since the parsed nlohmann::json object sorts its keys
    // itself and would hide the order in the file.
    EXPECT_LT(text.find("\"acousticAvailable\""), text.find("\"analyzerVersion\"")) << "sorted keys";
    // A value that is not set is left out altogether instead of being written as null.
    EXPECT_FALSE(json["utterances"][0].contains("arousal"));
    EXPECT_FALSE(json["utterances"][0].contains("acoustic"));
    EXPECT_EQ(json["utterances"][1]["acoustic"]["medianF0"], 181.5);
    EXPECT_FALSE(json["utterances"][1]["acoustic"].contains("meanEnergyDB"));

    const auto loaded = SentimentArtifacts::load("rev-1", folder.path());
    ASSERT_TRUE(loaded);
    SentimentDocument expected = document;
    expected.createdAt = Date{1'700'000'000};
    EXPECT_EQ(*loaded, expected);
}

// A document change, or a fixture, and the message `save` gives; nothing
// may be written in any case.
struct Refusal {
    const char* name;
    std::function<void(SentimentDocument&, const fs::path& meeting, const fs::path& outside)> setUp;
    std::string message;
};

TEST(SentimentSidecarTest, SaveRefusals) {
    // The first four cases spoil the document and leave the folder alone; the last two keep the
    // document valid and put a link or a plain file where the "sentiment" folder belongs. Infinity
    // has no form in JSON, so it has to be refused before encoding.
    const std::vector<Refusal> refusals = {
        {"schemaVersion2", [](auto& d, auto&, auto&) { d.schemaVersion = 2; }, "Invalid sentiment signals"},
        {"idOf129Characters", [](auto& d, auto&, auto&) { d.transcriptID = std::string(129, 'a'); },
         "Invalid sentiment signals"},
        {"idWithFullStop", [](auto& d, auto&, auto&) { d.transcriptID = "a.b"; }, "Invalid sentiment signals"},
        {"infiniteValence",
         [](auto& d, auto&, auto&) { d.utterances[0].valence = std::numeric_limits<double>::infinity(); },
         "Sentiment signals contain invalid values"},
        {"linkedSentimentFolder", [](auto&, auto& meeting, auto& outside) { fs::create_directory_symlink(outside, meeting / "sentiment"); },
         "Invalid sentiment location"},
        {"sentimentIsAFile", [](auto&, auto& meeting, auto&) { test::writeFile(meeting / "sentiment", "x"); },
         "Invalid sentiment location"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // A new root for each case, so a link or file set up by one cannot affect the next.
        test::TemporaryFolder root;
        const fs::path meeting = root.path() / "meeting";
        const fs::path outside = root.path() / "outside";
        fs::create_directories(meeting);
        fs::create_directories(outside);
        SentimentDocument document = reading();
        refusal.setUp(document, meeting, outside);
        // Taken after setUp, which may itself add "sentiment" to the meeting folder. In the
        // document cases the list is empty, so even creating an empty "sentiment" folder before
        // refusing would fail the comparison below.
        const auto before = entries(meeting);
        try {
            SentimentArtifacts::save(document, meeting);
            // Unlike FAIL, this does not leave the function, so the folders are still checked for
            // what a wrong save wrote.
            ADD_FAILURE() << "saved";
        } catch (const CatalogError& error) {
            EXPECT_EQ(error.description(), refusal.message);
        }
        EXPECT_EQ(entries(meeting), before);
        EXPECT_TRUE(entries(outside).empty()) << "nothing written through a link";
        // is_directory follows links, hence the second condition; the target of the link was
        // already checked as outside.
        if (fs::is_directory(meeting / "sentiment") && !fs::is_symlink(meeting / "sentiment")) {
            EXPECT_TRUE(entries(meeting / "sentiment").empty());
        }
    }
}

TEST(SentimentSidecarTest, LoadRefusesALinkedSentimentFolder) {
    test::TemporaryFolder root;
    const fs::path elsewhere = root.path() / "elsewhere";
    fs::create_directories(elsewhere / "meeting");
    // A complete, valid reading lies behind the link, so load would succeed if it followed it. The
    // refusal can come only from the link.
    SentimentArtifacts::save(reading(), elsewhere / "meeting");
    fs::create_directories(root.path() / "meeting");
    fs::create_directory_symlink(elsewhere / "meeting" / "sentiment", root.path() / "meeting" / "sentiment");
    try {
        SentimentArtifacts::load("rev-1", root.path() / "meeting");
        FAIL() << "loaded through a link";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.description(), "Invalid sentiment location");
    }
}

TEST(SentimentSidecarTest, SaveIntoARemovedMeetingFolderCreatesNothing) {
    test::TemporaryFolder root;
    const fs::path meeting = root.path() / "meeting";
    fs::create_directories(meeting);
    // save must report the missing folder as ENOENT, a PosixError and not a CatalogError, and must
    // not create the missing parent on its way to the "sentiment" folder.
    fs::remove(meeting);
    try {
        SentimentArtifacts::save(reading(), meeting);
        FAIL() << "saved";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
    EXPECT_FALSE(fs::exists(meeting));
}

} // namespace
} // namespace mirvak
