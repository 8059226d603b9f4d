/*
 * Exercises the moments.json file of a meeting folder and the display helpers of MomentMarker. The
 * file tests use a temporary folder and go through MomentArtifacts::save and load, reading or
 * writing the raw text directly where the stored form itself matters. Refusals are compared by
 * message, and a refused save must leave the earlier file as it was. The marker tests need no
 * folder and check times, timeline places and titles from values alone.
 */
#include "MirvakCore/artifacts/MomentArtifacts.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

const std::string invalidMoment = "Invalid moment. Titles can have up to 200 characters and notes up to 10,000.";
const std::string invalidFile = "The moments file is invalid or belongs to another meeting.";
const std::string outside = "The moments file must remain inside its meeting folder.";

std::string repeated(const std::string& fragment, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += fragment;
    }
    return text;
}

// Returns an empty text when nothing is thrown, which matches none of the expected messages.
// Exceptions other than CatalogError pass through.
std::string messageOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const CatalogError& error) {
        return error.description();
    }
    return "";
}

class MomentArtifactsTest : public ::testing::Test {
protected:
    fs::path file() const { return folder.path() / "moments.json"; }
    // Reads the file character by character up to the end, so whitespace is kept and texts can be
    // compared exactly. A file that cannot be opened gives an empty text.
    std::string read() const {
        std::ifstream stream(file());
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }
    // The unnamed stream is closed at the end of the statement, so the text is in the file before
    // the next load.
    void write(const std::string& text) const { std::ofstream(file()) << text; }
    test::TemporaryFolder folder;
};

TEST_F(MomentArtifactsTest, NoFileMeansNoMomentsAndNothingCreated) {
    EXPECT_TRUE(MomentArtifacts::load(folder.path(), "M").empty());
    // Loading must not create the file as a side effect.
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(MomentArtifactsTest, SavesInGivenOrderAndLoadsSortedByOffsetThenId) {
    // Two moments share offset 30, so the ID decides between them. The file keeps b, z, a, while
    // loading gives z at 10, then a and b at 30, which are the stored entries 1, 2 and 0.
    const std::vector<MomentMarker> stored{{"b", 30, "", ""}, {"z", 10, "Intro", "first"}, {"a", 30, "", "note"}};
    MomentArtifacts::save(stored, folder.path(), "M");
    const nlohmann::json document = json::parse(read());
    EXPECT_EQ(document["schemaVersion"], 1);
    EXPECT_EQ(document["meetingID"], "M");
    EXPECT_EQ(document["moments"][0]["id"], "b");
    // Parsing and printing again must give the same text, which fixes the layout of the file as
    // well as its values.
    EXPECT_EQ(read(), json::pretty(document));

    const auto loaded = MomentArtifacts::load(folder.path(), "M");
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0], stored[1]);
    EXPECT_EQ(loaded[1], stored[2]);
    EXPECT_EQ(loaded[2], stored[0]);
}

TEST_F(MomentArtifactsTest, AnEmptyListWritesAnEmptyDocument) {
    // An empty list still writes a document with an empty array; the file is neither skipped nor
    // removed.
    MomentArtifacts::save({}, folder.path(), "M");
    EXPECT_TRUE(json::parse(read())["moments"].empty());
}

struct MomentLimitCase {
    const char* name;
    MomentMarker moment;
    bool valid;
    friend void PrintTo(const MomentLimitCase& value, std::ostream* out) { *out << value.name; }
};

class MomentLimitTest : public MomentArtifactsTest, public ::testing::WithParamInterface<MomentLimitCase> {};

TEST_P(MomentLimitTest, SaveAcceptsOrRefuses) {
    const MomentLimitCase& c = GetParam();
    // Stores a valid moment first, so that a refused save can be shown to leave the existing file
    // unchanged.
    MomentArtifacts::save({{"keep", 1, "", ""}}, folder.path(), "M");
    const std::string before = read();
    if (c.valid) {
        EXPECT_NO_THROW(MomentArtifacts::save({c.moment}, folder.path(), "M"));
        // An accepted moment must also come back equal, so a limit may not be met by cutting the
        // text.
        EXPECT_EQ(MomentArtifacts::load(folder.path(), "M"), std::vector<MomentMarker>{c.moment});
    } else {
        EXPECT_EQ(messageOf([&] { MomentArtifacts::save({c.moment}, folder.path(), "M"); }), invalidMoment);
        EXPECT_EQ(read(), before);
    }
}

// Most limits are tested on both sides, such as an ID of 128 and of 129 characters. The emoji
// title is 200 characters but 800 bytes, so the title limit counts characters. Negative zero
// compares equal to zero and is accepted. NaN fails every ordering comparison, so a test for "less
// than zero" alone would not catch it.
INSTANTIATE_TEST_SUITE_P(
    Limits, MomentLimitTest,
    ::testing::Values(
        MomentLimitCase{"LongestFields", {repeated("i", 128), 0, repeated("t", 200), repeated("n", 10000)}, true},
        MomentLimitCase{"TwoHundredEmoji", {"e", 0, repeated("\U0001F600", 200), ""}, true},
        MomentLimitCase{"IdTooLong", {repeated("i", 129), 0, "", ""}, false},
        MomentLimitCase{"EmptyId", {"", 0, "", ""}, false},
        MomentLimitCase{"TitleTooLong", {"t", 0, repeated("t", 201), ""}, false},
        MomentLimitCase{"NoteTooLong", {"n", 0, "", repeated("n", 10001)}, false},
        MomentLimitCase{"LastOffset", {"o", 315'576'000, "", ""}, true},
        MomentLimitCase{"BeyondLastOffset", {"o", 315'576'000.5, "", ""}, false},
        MomentLimitCase{"NegativeZero", {"o", -0.0, "", ""}, true},
        MomentLimitCase{"Negative", {"o", -0.5, "", ""}, false},
        MomentLimitCase{"NotANumber", {"o", std::nan(""), "", ""}, false}),
    [](const ::testing::TestParamInfo<MomentLimitCase>& info) { return std::string(info.param.name); });

TEST_F(MomentArtifactsTest, DocumentsOfAnotherMeetingOrVersionAreRefused) {
    // The rows are another meeting, an empty meeting ID, an unknown schema version and two moments
    // with the same ID. The offsets in the last row differ, so the repeated ID alone makes the
    // file invalid.
    for (const char* text :
         {R"({"schemaVersion":1,"meetingID":"OTHER","moments":[]})", R"({"schemaVersion":1,"meetingID":"","moments":[]})",
          R"({"schemaVersion":2,"meetingID":"M","moments":[]})",
          R"({"schemaVersion":1,"meetingID":"M","moments":[{"id":"a","offset":1,"title":"","note":""},{"id":"a","offset":2,"title":"","note":""}]})"}) {
        write(text);
        EXPECT_EQ(messageOf([&] { MomentArtifacts::load(folder.path(), "M"); }), invalidFile) << text;
    }
    // Saving refuses an empty meeting ID too, even when there are no moments to check.
    EXPECT_EQ(messageOf([&] { MomentArtifacts::save({}, folder.path(), ""); }), invalidFile);
}

TEST_F(MomentArtifactsTest, MissingKeysAreDecodingErrors) {
    // The moment has no "note" key. An absent key is not read as an empty note, and the failure is
    // a DecodingError.
    write(R"({"schemaVersion":1,"meetingID":"M","moments":[{"id":"a","offset":1,"title":""}]})");
    EXPECT_THROW(MomentArtifacts::load(folder.path(), "M"), json::DecodingError);
}

TEST_F(MomentArtifactsTest, ALinkedFileIsNeverReadOrWritten) {
    const fs::path elsewhere = folder.path() / "elsewhere.json";
    // The target is a valid document for this meeting and lies in the same folder, so the refusal
    // can come from nothing but the link.
    std::ofstream(elsewhere) << R"({"schemaVersion":1,"meetingID":"M","moments":[]})";
    fs::create_symlink(elsewhere, file());
    EXPECT_EQ(messageOf([&] { MomentArtifacts::load(folder.path(), "M"); }), outside);
    EXPECT_EQ(messageOf([&] { MomentArtifacts::save({}, folder.path(), "M"); }), outside);
    // The link is still there, so the refused save has not replaced it with a regular file.
    EXPECT_TRUE(fs::is_symlink(file()));
}

TEST(MomentMarkerTest, TimestampsAndTimelinePlaces) {
    // 93787 s is 26 h (93600), 3 min and 7 s. 4e8 s is held at the largest offset a moment may
    // have: 315576000 / 3600 gives 87660 hours. Infinity is not held there but reads 0:00, like
    // NaN and negative offsets.
    const std::vector<std::pair<double, std::string>> stamps{
        {0.9, "0:00"},         {60.999, "1:00"},      {245, "4:05"},       {3599.5, "59:59"},
        {3600, "1:00:00"},     {93787, "26:03:07"},   {4e8, "87660:00:00"}, {-3, "0:00"},
        {INFINITY, "0:00"},    {std::nan(""), "0:00"}};
    for (const auto& [offset, expected] : stamps) {
        // The extra parentheses are needed because the preprocessor would split the macro argument
        // at the commas inside the braces.
        EXPECT_EQ((MomentMarker{"m", offset, "", ""}.timestamp()), expected) << offset;
    }
    // There is no fraction for a zero duration or a negative offset. An offset past the end stays
    // at 1.0: 90 of 60 seconds does not become 1.5.
    EXPECT_EQ((MomentMarker{"m", 30, "", ""}.timelineFraction(0)), std::nullopt);
    EXPECT_EQ((MomentMarker{"m", 30, "", ""}.timelineFraction(60)), 0.5);
    EXPECT_EQ((MomentMarker{"m", 90, "", ""}.timelineFraction(60)), 1.0);
    EXPECT_EQ((MomentMarker{"m", -1, "", ""}.timelineFraction(60)), std::nullopt);
    // The context starts 10 s before the moment, but not before the recording does: 40 gives 30,
    // and 4 gives 0.
    EXPECT_EQ((MomentMarker{"m", 4, "", ""}.contextStart()), 0);
    EXPECT_EQ((MomentMarker{"m", 40, "", ""}.contextStart()), 30);
}

TEST(MomentMarkerTest, DisplayTitles) {
    // The suggestion has its own offset and spaces around its title, so the rows can show that
    // neither the marker's time nor trimming touches it.
    const MomentSuggestion suggestion{" Budget first ", "quote", "R1", "mic", 750};
    // name, offset, title, suggestion, shown title
    const struct {
        const char* name;
        double offset;
        std::string title;
        std::optional<MomentSuggestion> suggestion;
        std::string shown;
    } cases[] = {
        {"a blank title at 754 s", 754, " \n\t", std::nullopt, "Moment at 12:34"},
        {"a title is trimmed", 754, "  Decision \n", suggestion, "Decision"},
        {"a suggestion stands untrimmed", 754, "  ", suggestion, " Budget first "},
        {"an hour in", 3600, "", std::nullopt, "Moment at 1:00:00"},
    };
    // A title wins if anything is left after trimming, then the suggestion, then the time. 754 s
    // is 12 * 60 + 34, hence "Moment at 12:34".
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ((MomentMarker{"m", row.offset, row.title, ""}.displayTitle(row.suggestion)), row.shown);
    }
}

} // namespace
} // namespace mirvak
