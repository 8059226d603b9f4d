/*
 * Checks that an index store keeps one JSON file per meeting, reads back exactly what it saved and
 * touches nothing that is not its own. Small helpers build a valid index or its JSON; a test saves
 * it or plants altered bytes in the store's folder, then reads the folder with loadAll. The flag
 * given to loadAll decides whether unusable files are also deleted, while the discarded count
 * reports them either way. The fixture's folder does not exist until a test saves or writes into
 * it, so the first save has to create it.
 */
#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/search/SemanticIndexStore.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <openssl/evp.h>

namespace fs = std::filesystem;

namespace mirvak {
namespace {

// The passage is the same for all chunks except for its times, and its word count of 3 agrees with
// its text, so a test varies only what it is about.
SemanticChunk chunk(double start, double end, std::vector<float> vector,
                    SemanticLanguage language = SemanticLanguage::english) {
    return SemanticChunk{SemanticPassage{"mic", "rev-1", start, end, "some words here", 3}, language, std::move(vector)};
}

// The default vector has unit length, as 0.36 + 0.64 = 1. Calling this twice with the same
// arguments gives equal values, which is how tests compare a loaded index with the saved one.
SemanticMeetingIndex meeting(std::string id, std::vector<SemanticChunk> chunks = {chunk(0, 5, {0.6f, 0.8f})}) {
    return SemanticMeetingIndex{std::move(id), "rev-1", "model;chunker=1", std::move(chunks)};
}

// Each group of up to three bytes becomes four characters: 4 bytes give 8, 6 bytes also give 8.
// EVP_EncodeBlock writes a NUL after them, which lands on the string's own terminator, and returns
// the length without it.
std::string base64(std::string_view bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    text.resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                                         reinterpret_cast<const unsigned char*>(bytes.data()),
                                                         static_cast<int>(bytes.size()))));
    return text;
}

// Encodes the floats as they lie in memory, in the byte order of the machine. Two floats are 8
// bytes and give 12 characters, the last of them padding.
std::string floatsBase64(std::vector<float> values) {
    return base64(std::string_view(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float)));
}

// A valid document of meeting "m1" as JSON, for rows to break.
nlohmann::json validDocument() {
    // nlohmann::json sorts object keys, so dumping this document gives another key order than
    // encode wrote. The edited rows therefore rely on readers accepting any order.
    return nlohmann::json::parse(SemanticIndexStore::encode(meeting("m1")));
}

class SemanticIndexStoreTest : public ::testing::Test {
protected:
    test::TemporaryFolder temporary;
    // Has to be declared after `temporary`, since members are initialised in that order and the
    // path is taken from it. Three levels are missing below the temporary folder, so a save must
    // create them all.
    SemanticIndexStore store{temporary.path() / "Support" / "SemanticIndex" / "v1"};

    // Takes the file name literally, to plant files the store did not name; writeFor uses the name
    // the store itself gives a meeting.
    void writeAt(const std::string& name, const std::string& bytes) { test::writeFile(store.directory() / name, bytes); }
    void writeFor(const std::string& meetingID, const std::string& bytes) {
        test::writeFile(store.fileURL(meetingID), bytes);
    }
};

TEST_F(SemanticIndexStoreTest, FolderAndFileNames) {
    EXPECT_EQ(SemanticIndexStore::defaultDirectory(temporary.path() / "Library"),
              Archive::supportRoot(temporary.path() / "Library") / "SemanticIndex" / "v1");
    // Hashing gives a file name of fixed length and plain characters whatever the meeting id
    // contains. The id cannot be read back from the name, so it has to be in the document too.
    EXPECT_EQ(store.fileURL("Meeting-1"), store.directory() / (sha256Hex("Meeting-1") + ".json"));
    // Constructing the store and asking for names must not create anything on disk.
    EXPECT_FALSE(fs::exists(store.directory()));
}

TEST_F(SemanticIndexStoreTest, MissingFolderLoadsNothingAndSaveCreatesIt) {
    const auto empty = store.loadAll(true);
    EXPECT_TRUE(empty.meetings.empty());
    EXPECT_EQ(empty.discarded, 0);
    store.save(meeting("m1"));
    const auto loaded = store.loadAll(true);
    ASSERT_EQ(loaded.meetings.size(), 1u);
    EXPECT_EQ(loaded.meetings[0], meeting("m1"));
}

TEST_F(SemanticIndexStoreTest, SaveWritesCompactDocumentInDeclaredKeyOrder) {
    store.save(meeting("m1"));
    const std::string text = test::readFile(store.fileURL("m1"));
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(text.rfind("{\"formatVersion\":1,\"meetingID\":\"m1\",\"revision\":\"rev-1\",\"modelIdentity\":", 0), 0u)
        << text;
    // The times are doubles, yet whole values are written as 0 and 5 without a fraction.
    EXPECT_NE(text.find("{\"sourceID\":\"mic\",\"transcriptID\":\"rev-1\",\"start\":0,\"end\":5,"
                        "\"text\":\"some words here\",\"wordCount\":3,\"language\":\"en\",\"vector\":\"" +
                        floatsBase64({0.6f, 0.8f}) + "\"}"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST_F(SemanticIndexStoreTest, VectorsSurviveBitForBitAndEmptyIndexesLoad) {
    // Values that a detour through decimal text or a flush of tiny numbers could change: the
    // smallest subnormal, negative zero, a rounded third and the largest float.
    const std::vector<float> awkward = {std::numeric_limits<float>::denorm_min(), -0.0f, 1.0f / 3.0f,
                                        std::numeric_limits<float>::max(), -1e-30f};
    // The second chunk has no duration, another language and a vector of one number, so chunks of
    // one meeting need not share a vector length.
    const auto original = meeting("bits", {chunk(0, 1, awkward), chunk(1, 1, {1}, SemanticLanguage::portuguese)});
    store.save(original);
    store.save(meeting("empty", {}));
    const auto loaded = store.loadAll(false);
    ASSERT_EQ(loaded.meetings.size(), 2u);
    EXPECT_EQ(loaded.meetings[0], original);
    // -0.0f compares equal to 0.0f, so the comparison above would not notice a lost sign.
    EXPECT_TRUE(std::signbit(loaded.meetings[0].chunks[0].vector[1]));
    EXPECT_EQ(loaded.meetings[1], meeting("empty", {}));
    EXPECT_EQ(loaded.discarded, 0);
}

TEST_F(SemanticIndexStoreTest, ReadersAcceptAnyOrderWhiteSpaceAndUnknownKeys) {
    nlohmann::json document = validDocument();
    document["extra"] = {{"nested", {1, 2, {{"deep", true}}}}};
    document["chunks"][0]["note"] = nlohmann::json::array({nlohmann::json::object()});
    // 3.0 is accepted as a word count because its value is whole; 2.5 is refused in the table of
    // unusable files.
    document["chunks"][0]["wordCount"] = 3.0;
    writeFor("m1", document.dump(4)); // sorted keys, indented
    const auto loaded = store.loadAll(true);
    ASSERT_EQ(loaded.meetings.size(), 1u);
    EXPECT_EQ(loaded.meetings[0], meeting("m1"));
}

// Each row writes one file under the right name for meeting "m1" and expects
// it to be discarded as a whole.
TEST_F(SemanticIndexStoreTest, UnusableFilesAreDiscarded) {
    using Edit = std::function<void(nlohmann::json&)>;
    struct Case {
        const char* name;
        std::function<std::string()> bytes;
    };
    // The returned function outlives this call, so it holds `edit` by value. It starts from a new
    // valid document each time, which leaves the row's one edit as the only reason for refusal.
    auto edited = [](Edit edit) {
        return [edit] {
            nlohmann::json document = validDocument();
            edit(document);
            return document.dump();
        };
    };
    auto vector = [](std::string text) { return [text](nlohmann::json& d) { d["chunks"][0]["vector"] = text; }; };
    // Several vector rows keep a plausible length so that only the named defect counts:
    // "AAAA!AAA", "AA=AAAAA" and the row with a space are all 8 characters. Six bytes are valid
    // Base64 but not a whole number of 4-byte floats. Cutting 12 characters to 11 removes just the
    // padding. "Start after end" puts 6 before the chunk's end of 5.
    const std::vector<Case> cases = {
        {"not JSON", [] { return std::string("{\"formatVersion\":1,"); }},
        {"empty file", [] { return std::string(); }},
        {"an array", [] { return std::string("[]"); }},
        {"format version 2", edited([](auto& d) { d["formatVersion"] = 2; })},
        {"format version as text", edited([](auto& d) { d["formatVersion"] = "1"; })},
        {"format version 1.5", edited([](auto& d) { d["formatVersion"] = 1.5; })},
        {"missing revision", edited([](auto& d) { d.erase("revision"); })},
        {"missing chunks", edited([](auto& d) { d.erase("chunks"); })},
        {"chunks not an array", edited([](auto& d) { d["chunks"] = nlohmann::json::object(); })},
        {"a chunk that is a number", edited([](auto& d) { d["chunks"].push_back(3); })},
        {"model identity a number", edited([](auto& d) { d["modelIdentity"] = 7; })},
        {"language neither en nor pt", edited([](auto& d) { d["chunks"][0]["language"] = "es"; })},
        {"language in capitals", edited([](auto& d) { d["chunks"][0]["language"] = "EN"; })},
        {"missing vector", edited([](auto& d) { d["chunks"][0].erase("vector"); })},
        {"empty vector", edited(vector(""))},
        {"6-byte vector", edited(vector(base64("abcdef")))},
        {"vector not Base64", edited(vector("AAAA!AAA"))},
        {"vector with inner padding", edited(vector("AA=AAAAA"))},
        {"vector with white space", edited(vector(" " + floatsBase64({1.0f}).substr(1)))},
        {"vector of unpadded length", edited(vector(floatsBase64({1.0f, 2.0f}).substr(0, 11)))},
        {"infinite vector value", edited(vector(floatsBase64({1.0f, std::numeric_limits<float>::infinity()})))},
        {"NaN vector value", edited(vector(floatsBase64({std::numeric_limits<float>::quiet_NaN()})))},
        {"negative start", edited([](auto& d) { d["chunks"][0]["start"] = -0.5; })},
        {"start after end", edited([](auto& d) { d["chunks"][0]["start"] = 6; })},
        {"word count not integral", edited([](auto& d) { d["chunks"][0]["wordCount"] = 2.5; })},
        {"start as text", edited([](auto& d) { d["chunks"][0]["start"] = "0"; })},
        {"text null", edited([](auto& d) { d["chunks"][0]["text"] = nullptr; })},
        {"empty meeting id (in m1's file)", edited([](auto& d) { d["meetingID"] = ""; })},
        {"another meeting's index under m1's name", edited([](auto& d) { d["meetingID"] = "m2"; })},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Starts each row from an empty folder, so that the count of 1 belongs to this row's file
        // alone.
        fs::remove_all(store.directory());
        writeFor("m1", item.bytes());
        // The same file is loaded twice. The first pass must report it and leave it, or the second
        // would have nothing to find and delete.
        const auto kept = store.loadAll(false);
        EXPECT_TRUE(kept.meetings.empty());
        EXPECT_EQ(kept.discarded, 1);
        EXPECT_TRUE(fs::exists(store.fileURL("m1"))) << "only discarding deletes";
        const auto discarded = store.loadAll(true);
        EXPECT_TRUE(discarded.meetings.empty());
        EXPECT_EQ(discarded.discarded, 1);
        EXPECT_FALSE(fs::exists(store.fileURL("m1")));
    }
}

TEST_F(SemanticIndexStoreTest, StartEqualToEndAndEmptyChunkListAreAccepted) {
    // A chunk from 3 to 3 is valid: the rule is that start may not exceed end.
    store.save(meeting("m1", {chunk(3, 3, {1})}));
    EXPECT_EQ(store.loadAll(true).meetings.size(), 1u);
}

TEST_F(SemanticIndexStoreTest, CopyUnderAnotherNameIsDiscardedAndTheOriginalStays) {
    store.save(meeting("m1"));
    // The copy is a well-formed index, but its meeting id is still "m1", whose hash does not match
    // the file name made for "m2". Accepting it would load the meeting twice.
    fs::copy_file(store.fileURL("m1"), store.fileURL("m2"));
    const auto loaded = store.loadAll(true);
    ASSERT_EQ(loaded.meetings.size(), 1u);
    EXPECT_EQ(loaded.discarded, 1);
    EXPECT_FALSE(fs::exists(store.fileURL("m2")));
    EXPECT_TRUE(fs::exists(store.fileURL("m1")));
}

TEST_F(SemanticIndexStoreTest, OtherEntriesAreIgnoredAndNeverDeleted) {
    store.save(meeting("m1"));
    // Near misses of the store's own names, which are 64 lowercase hex digits and ".json": one
    // digit short, one too many, capitals, or another suffix. They hold garbage, so treating one
    // as an index file would raise the discarded count and delete it.
    const std::string hex(64, 'a');
    const std::vector<std::string> others = {"notes.txt",       "capital.JSON",  "noextension",
                                             "x.json.tmp",      "copy.json",     hex.substr(1) + ".json",
                                             hex + "0.json",    std::string(64, 'A') + ".json"};
    for (const auto& name : others) {
        writeAt(name, "garbage");
    }
    fs::create_directories(store.directory() / "folder");
    const auto loaded = store.loadAll(true);
    EXPECT_EQ(loaded.meetings.size(), 1u);
    EXPECT_EQ(loaded.discarded, 0);
    for (const auto& name : others) {
        EXPECT_TRUE(fs::exists(store.directory() / name)) << name;
    }
}

TEST_F(SemanticIndexStoreTest, ALinkIsUnusable) {
    store.save(meeting("m1"));
    // The content behind the link stays a valid index, so being a link is the only reason to
    // refuse it. "target" does not have the form of an index file name and is not loaded in its
    // own right.
    fs::rename(store.fileURL("m1"), store.directory() / "target");
    fs::create_symlink(store.directory() / "target", store.fileURL("m1"));
    const auto loaded = store.loadAll(true);
    EXPECT_TRUE(loaded.meetings.empty());
    EXPECT_EQ(loaded.discarded, 1);
    EXPECT_TRUE(fs::exists(store.directory() / "target"));
}

// The library may sit on a shared drive: a folder of someone else's JSON
// files behind a link in place of the index folder, or of the SemanticIndex
// folder above it, is neither read, nor pruned, nor written into, nor
// deleted from.
TEST_F(SemanticIndexStoreTest, ALinkedFolderIsNeitherReadNorPrunedNorWritten) {
    // level: the folder the link stands in for; target: the foreign folder
    // that would hold the index files if the link were followed.
    const fs::path support = temporary.path() / "Support";
    struct Row {
        const char* name;
        fs::path level;
        fs::path target;
    };
    const Row rows[] = {
        {"index folder", support / "SemanticIndex" / "v1", temporary.path() / "elsewhere"},
        {"folder above it", support / "SemanticIndex", temporary.path() / "elsewhere-above"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // remove_all deletes a link without following it, so the link left by the previous row
        // goes and its foreign folder stays.
        fs::remove_all(support);
        // In the first row the link replaces v1 itself, so index files would sit directly in the
        // target. In the second it replaces the parent, so they would sit in the target's own v1.
        const fs::path foreignIndex = row.level == store.directory() ? row.target : row.target / "v1";
        fs::create_directories(foreignIndex);
        // A second store on the real path plants a loadable "m1". Following the link would
        // therefore show up as a loaded meeting.
        const SemanticIndexStore direct(foreignIndex);
        direct.save(meeting("m1"));
        test::writeFile(foreignIndex / "settings.json", "{\"theme\":\"dark\"}");
        // The name has the form of an index file and the content is unusable, so a load that
        // followed the link would delete it.
        test::writeFile(foreignIndex / (std::string(64, 'b') + ".json"), "not an index");
        const auto before = test::folderContents(row.target);
        fs::create_directories(row.level.parent_path());
        fs::create_directory_symlink(row.target, row.level);

        const auto loaded = store.loadAll(true);
        EXPECT_TRUE(loaded.meetings.empty());
        // Unlike a linked file, which counts as one discarded, a linked folder is treated as if
        // there were nothing to load.
        EXPECT_EQ(loaded.discarded, 0);
        EXPECT_FALSE(store.openFolder());
        EXPECT_FALSE(store.readFile(direct.fileURL("m1").filename().string()));
        // Written out instead of EXPECT_THROW because the error code is checked too; an exception
        // of another type fails the test.
        try {
            store.save(meeting("m2"));
            ADD_FAILURE() << "saved through a link";
        } catch (const PosixError& error) {
            EXPECT_EQ(error.code(), ELOOP);
        }
        EXPECT_THROW(store.remove("m1"), PosixError);
        EXPECT_EQ(test::folderContents(row.target), before);
        EXPECT_TRUE(fs::is_symlink(row.level));
    }
}

TEST_F(SemanticIndexStoreTest, RemoveAndSortedLoad) {
    // Removing an unknown meeting must not throw, even before the folder exists.
    store.remove("never-saved");
    // Saved out of order, and the files are named by hash, so neither saving order nor file names
    // would give the order by id expected below.
    for (const char* id : {"c", "a", "b"}) {
        store.save(meeting(id));
    }
    store.remove("b");
    const auto loaded = store.loadAll(true);
    ASSERT_EQ(loaded.meetings.size(), 2u);
    EXPECT_EQ(loaded.meetings[0].meetingID, "a");
    EXPECT_EQ(loaded.meetings[1].meetingID, "c");
}

TEST_F(SemanticIndexStoreTest, SaveFailureLeavesTheEarlierFile) {
    store.save(meeting("m1"));
    // JSON has no way to write infinity, so this save must fail, and must do so before it replaces
    // or truncates the earlier file.
    auto broken = meeting("m1", {chunk(0, std::numeric_limits<double>::infinity(), {1})});
    EXPECT_ANY_THROW(store.save(broken));
    EXPECT_EQ(store.loadAll(false).meetings.at(0), meeting("m1"));
}

TEST_F(SemanticIndexStoreTest, EmptyMeetingIDIsWrittenButDiscardedOnLoad) {
    // Saving does not check the id; loading does, so this index is lost on the next load that
    // discards.
    store.save(meeting(""));
    EXPECT_TRUE(fs::exists(store.fileURL("")));
    const auto loaded = store.loadAll(true);
    EXPECT_TRUE(loaded.meetings.empty());
    EXPECT_EQ(loaded.discarded, 1);
}

TEST(SemanticMeetingIndexTest, RevisionKey) {
    // The ids are sorted before joining, so the same set of transcripts gives the same key in
    // whatever order they are listed.
    EXPECT_EQ(SemanticMeetingIndex::revisionKey({"b", "a", "c"}), "a,b,c");
    EXPECT_EQ(SemanticMeetingIndex::revisionKey({}), "");
}

} // namespace
} // namespace mirvak
