/*
 * Writes snapshots through a storage object to a real file in a temporary folder and reads them
 * back. Writing reports failure by throwing, whereas reading answers the unusable files tried here
 * with the fallback snapshot. The size limit of 32768 bytes holds on both sides and is tested at
 * the limit and one byte above it. The refusal tests put raw text in place of the file, and a last
 * test checks where the shared storage lives.
 */
#include "MirvakCore/surfaces/WidgetSnapshotStorage.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/surfaces/WidgetSnapshotError.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using Snapshot = RecorderWidgetSnapshot;

constexpr double now = 1718028300;

// The fractions .25 and .5 have exact binary forms, so the values read back compare equal. One
// meeting has a processing text and the other has none, which covers both shapes of a row.
Snapshot sample() {
    return Snapshot::make(Date{now + 0.25}, WidgetRecorderState::recording, 125.5, "Weekly sync",
                          {WidgetMeeting::make("abc", "Plan", Date{now - 3600}, 900, std::string("Transcribing")),
                           WidgetMeeting::make("def", "Retro", Date{now - 7200}, 60)},
                          true);
}

// A snapshot whose file is exactly `bytes` long: its title is one
// character ("a" with combining accents, two bytes each) padded with "b".
Snapshot snapshotOfSize(std::size_t bytes) {
    const std::size_t base = json::compact(Snapshot::make(Date{now}, WidgetRecorderState::idle, 0, "a", {}, true).toJSON()).size();
    // bytes must be at least base, as the subtraction is unsigned and would wrap. If 5 bytes are
    // missing, two accents add 4 and the b adds the last one.
    const std::size_t missing = bytes - base;
    std::string title = "a";
    // The accents count as one character with the letter before them, so the title can grow by
    // thousands of bytes without being cut at the 160 characters that make allows.
    for (std::size_t i = 0; i < missing / 2; ++i) {
        title += "\u0301";
    }
    if (missing % 2 == 1) {
        title += "b";
    }
    Snapshot snapshot = Snapshot::make(Date{now}, WidgetRecorderState::idle, 0, title, {}, true);
    EXPECT_EQ(json::compact(snapshot.toJSON()).size(), bytes);
    return snapshot;
}

class WidgetSnapshotStorageTest : public ::testing::Test {
protected:
    // Must stay declared before storage, whose initialiser uses its path, since members are built
    // in order of declaration.
    test::TemporaryFolder folder;
    WidgetSnapshotStorage storage{folder.path() / "Shared"};
};

TEST_F(WidgetSnapshotStorageTest, WritesCompactJsonAndReadsItBackExactly) {
    storage.write(sample());
    EXPECT_EQ(storage.fileURL, folder.path() / "Shared" / "recorder-status.json");
    const nlohmann::json stored = json::parse(test::readFile(storage.fileURL));
    EXPECT_EQ(stored["updatedAt"], now + 0.25 - Date::referenceEpochSince1970) << "seconds since 2001";
    EXPECT_EQ(stored["state"], "recording");
    // count is used because operator[] on a const JSON object must not be given an absent key.
    EXPECT_EQ(stored["meetings"][1].count("processing"), 0u) << "an absent processing text is left out";
    EXPECT_EQ(test::readFile(storage.fileURL).find('\n'), std::string::npos);
    EXPECT_EQ(storage.read(), sample());
}

TEST_F(WidgetSnapshotStorageTest, ReadsAFileOfExactlyTheLimit) {
    const Snapshot largest = snapshotOfSize(32768);
    storage.write(largest);
    EXPECT_EQ(fs::file_size(storage.fileURL), 32768u);
    EXPECT_EQ(storage.read(), largest);
}

TEST_F(WidgetSnapshotStorageTest, RefusesToWriteOneByteMoreAndKeepsTheOldFile) {
    storage.write(sample());
    const std::string before = test::readFile(storage.fileURL);
    try {
        storage.write(snapshotOfSize(32769));
        FAIL() << "an oversize snapshot was written";
    } catch (const WidgetSnapshotError& error) {
        EXPECT_EQ(error.description(), "The widget status is 32,769 bytes; at most 32,768 can be shared.");
        EXPECT_EQ(error.byteCount(), 32769);
    }
    EXPECT_EQ(test::readFile(storage.fileURL), before);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(storage.fileURL.parent_path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
}

TEST_F(WidgetSnapshotStorageTest, ANonFiniteDateIsAnEncodingError) {
    Snapshot broken = sample();
    broken.updatedAt = Date{std::numeric_limits<double>::infinity()};
    EXPECT_THROW(storage.write(broken), json::EncodingError);
    // The failure must come before the target file is created, so that no partial file appears.
    EXPECT_FALSE(fs::exists(storage.fileURL));
}

TEST_F(WidgetSnapshotStorageTest, AFolderInTheWayIsReported) {
    // A plain file takes the name that the storage needs for its folder, so the folder cannot be
    // created.
    test::writeFile(folder.path() / "Shared", "not a folder");
    EXPECT_THROW(storage.write(sample()), PosixError);
}

// Files the reader refuses (each must read as the fallback snapshot).
// Columns: case name, a step that puts the file in place.
struct RefusalCase {
    const char* name;
    std::function<void(const fs::path&)> prepare;
};

std::string sampleText(const std::function<void(nlohmann::json&)>& edit) {
    nlohmann::json object = sample().toJSON();
    edit(object);
    return json::compact(object);
}

// A number JSON text can hold but a double cannot: it reads as infinity.
std::string infiniteElapsedText() {
    // 12345.5 is only a marker, seven characters long, that is replaced in the finished text,
    // since no finite double set on the object would print as 1e999. The marker must not occur
    // earlier in the text, as find stops at the first match.
    std::string bytes = sampleText([](nlohmann::json& o) { o["elapsedSeconds"] = 12345.5; });
    bytes.replace(bytes.find("12345.5"), 7, "1e999");
    return bytes;
}

TEST_F(WidgetSnapshotStorageTest, AnythingWrongWithTheFileReadsAsUnavailable) {
    // The inner lambda captures bytes by value because it runs later, when the parameter of the
    // outer call is gone.
    const auto text = [](std::string bytes) {
        return [bytes](const fs::path& file) { test::writeFile(file, bytes); };
    };
    // The trailing space makes 32769 bytes of JSON that would still parse, so only the length is
    // wrong. Seven copies added to the two sample meetings make nine, one above the eight that a
    // snapshot keeps.
    const std::vector<RefusalCase> cases = {
        {"missing", [](const fs::path&) {}},
        {"oneByteTooLong", text(json::compact(snapshotOfSize(32768).toJSON()) + " ")},
        {"folder", [](const fs::path& file) { fs::create_directories(file); }},
        {"malformed", text("{\"version\":1,")},
        {"notAnObject", text("[]")},
        {"version2", text(sampleText([](nlohmann::json& o) { o["version"] = 2; }))},
        {"nineMeetings", text(sampleText([](nlohmann::json& o) {
             for (int i = 0; i < 7; ++i) {
                 o["meetings"].push_back(o["meetings"][0]);
             }
         }))},
        {"infiniteElapsed", text(infiniteElapsedText())},
        {"unknownState", text(sampleText([](nlohmann::json& o) { o["state"] = "stopped"; }))},
        {"missingKey", text(sampleText([](nlohmann::json& o) { o.erase("showTitles"); }))},
        {"missingMeetingKey", text(sampleText([](nlohmann::json& o) { o["meetings"][0].erase("startedAt"); }))},
        {"wrongType", text(sampleText([](nlohmann::json& o) { o["title"] = 5; }))},
        {"dateAsText", text(sampleText([](nlohmann::json& o) { o["updatedAt"] = "2024-06-10T14:05:00Z"; }))},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // remove_all also clears the directory left by the folder row. The missing row puts
        // nothing in place, so it is the first of the table and finds no file.
        fs::remove_all(storage.fileURL);
        fs::create_directories(storage.fileURL.parent_path());
        item.prepare(storage.fileURL);
        EXPECT_EQ(storage.read(), Snapshot::unavailable());
    }
}

TEST_F(WidgetSnapshotStorageTest, TakesTheStoredValuesAsTheyAre) {
    fs::create_directories(storage.fileURL.parent_path());
    // make would cut the title at 160 characters and turn the negative duration into 0, but read
    // keeps 300 letters and -20. A null processing text counts as absent, and the unknown key does
    // not cause a refusal.
    test::writeFile(storage.fileURL, sampleText([](nlohmann::json& o) {
                        o["title"] = std::string(300, 'x');
                        o["meetings"][0]["processing"] = nullptr;
                        o["meetings"][1]["durationSeconds"] = -20;
                        o["extra"] = {{"ignored", true}};
                    }));
    const Snapshot read = storage.read();
    EXPECT_EQ(read.title, std::string(300, 'x'));
    EXPECT_EQ(read.meetings[0].processing, std::nullopt);
    EXPECT_EQ(read.meetings[1].durationSeconds, -20);
    EXPECT_EQ(read.state, WidgetRecorderState::recording);
}

TEST(WidgetSnapshotStorageSharedTest, LivesInTheApplicationsSharedFolder) {
    test::TemporaryFolder folder;
    test::ScopedEnvironment environment;
    // The variable must be set before shared is called, or the path would not lie in the temporary
    // folder.
    environment.set("XDG_DATA_HOME", (folder.path() / "data").string());
    const auto shared = WidgetSnapshotStorage::shared();
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ(shared->fileURL, folder.path() / "data" / "Mirvak" / "Shared" / "recorder-status.json");
}

} // namespace
} // namespace mirvak
