/*
 * Checks the sidecar file that holds a meeting's speaker samples, one canonical JSON line each,
 * and the rules a sample must pass to get in. The first tests cover validate(), canonicalJSON()
 * and fingerprint() without touching a file. The fixture tests then call append() and load() on a
 * real folder tree, often after writing the sidecar by hand. A load goes through the records from
 * the start, while an append looks at the end of the file and at a record count kept in an
 * extended attribute, so the two can judge the same damaged file differently.
 */
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/SpeakerArtifacts.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// All three have the hyphenated UUID form that validate() asks for. A test that swaps one for
// another therefore gets past validation and reaches the rule it is about.
const std::string meeting = "7D4C3E1A-6E1B-4C1B-9A57-2E2C1F0A9B11";
const std::string epochA = "1B7F7C4E-0D59-4A43-8F3B-9E5C2D6A7B01";
const std::string epochB = "2C8E8D5F-1E6A-4B54-9F4C-AF6D3E7B8C02";

// Builds a sample that passes validate(), so a test changes only the field it is about. State and
// schemaVersion keep their defaults, which the canonical line test shows as "available" and 1. An
// empty participant list is valid too and keeps lines short in the tests with 200,000 records.
SpeakerSample sample(double time, std::int64_t sequence, const std::string& epoch = epochA,
                     std::vector<SpeakerParticipant> participants = {{"p1", "Ann", false}}) {
    SpeakerSample s;
    s.meetingID = meeting;
    s.epoch = epoch;
    s.sequence = sequence;
    s.time = time;
    s.uncertainty = 0.1;
    s.participants = std::move(participants);
    return s;
}

// Gives the refusal as text, or "(accepted)" when nothing is thrown. It catches the base type
// Error, so one helper serves both the catalog refusals and the failed system calls such as "open
// sidecar for read". Exceptions of other types escape and fail the test.
std::string messageOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const Error& error) {
        return error.description();
    }
    return "(accepted)";
}

// Measures the line without canonicalJSON(), because that throws on a sample that is too large,
// and sampleOfSize() has to build such samples as well.
std::size_t encodedSize(const SpeakerSample& s) {
    return json::compact(nlohmann::json(s), json::SlashStyle::unescaped).size();
}

// A valid sample whose canonical line is exactly `bytes` long (without its
// line feed): participants with long ids and names of four-byte characters
// until it is long enough, then the last name and id shortened to fit.
SpeakerSample sampleOfSize(std::size_t bytes) {
    auto s = sample(1, 1, epochA, {});
    std::string name;
    // 240 characters is the longest name the tests show as accepted, and here it takes 960 bytes.
    // The limit on names thus counts characters, not bytes, which lets a few participants fill a
    // line.
    for (int i = 0; i < 240; ++i) {
        name += "\xF0\x9F\x98\x80"; // one grapheme, four bytes
    }
    // The number in front keeps the ids unique, and 3 + 509 bytes gives 512, one less than the
    // refused 513. One participant adds about 1,500 bytes, so 32,767 bytes are passed at the 22nd,
    // well below the 33 that validate() refuses.
    while (encodedSize(s) < bytes) {
        s.participants.push_back({fmt::format("{:03}", s.participants.size()) + std::string(509, 'i'), name, false});
    }
    auto& last = s.participants.back();
    // Names can only shrink by whole characters of four bytes, so this loop gets within 400 bytes
    // of the target and leaves the exact fit to the id.
    while (encodedSize(s) > bytes + 400) {
        last.displayName.resize(last.displayName.size() - 4);
    }
    // The id is ASCII, so each character removed takes exactly one byte off the line. At most 400
    // of its 512 bytes go, which leaves the unique number at its start in place.
    last.id.resize(last.id.size() - (encodedSize(s) - bytes));
    return s;
}

// Gives each test its own library tree, since gtest builds a new fixture object per test. SetUp()
// makes the folders but no sidecar, so a test starts from the state before the first append.
class SpeakerArtifactsTest : public testing::Test {
protected:
    fs::path root() const { return folder_.path() / "Library"; }
    fs::path meetingFolder() const { return root() / "2026" / "Meeting"; }
    fs::path sidecar() const { return meetingFolder() / SpeakerArtifacts::fileName; }
    void SetUp() override { fs::create_directories(meetingFolder()); }

    void append(const SpeakerSample& s) { SpeakerArtifacts::append(s, meetingFolder(), root()); }
    std::vector<SpeakerSample> load() { return SpeakerArtifacts::load(meetingFolder(), root()); }

    test::TemporaryFolder folder_;
};

// Each case changes one valid sample in one way, so the expected message can be traced to that
// change. Limits are tried from both sides where a value just inside is accepted, such as 0.25 and
// 0.2501 for the uncertainty. The largest time, 315,576,000 seconds, is 10 * 365.25 * 86,400. The
// id in braces is 36 characters long, like a real one, so a check of the length alone would let it
// through.
TEST(SpeakerSample, ValidationRules) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const std::string observation = "Invalid speaker observation";
    const std::string identity = "Invalid speaker identity or display name";
    // name, change to a valid sample, expected message
    const std::vector<std::tuple<std::string, std::function<void(SpeakerSample&)>, std::string>> cases{
        {"valid", [](SpeakerSample&) {}, "(accepted)"},
        {"schema 2", [](SpeakerSample& s) { s.schemaVersion = 2; }, observation},
        {"meeting id not a UUID", [](SpeakerSample& s) { s.meetingID = std::string(36, 'x'); }, observation},
        {"meeting id in braces", [](SpeakerSample& s) { s.meetingID = "{" + meeting.substr(0, 34) + "}"; }, observation},
        {"meeting id without hyphens", [](SpeakerSample& s) { s.meetingID = "7D4C3E1A6E1B4C1B9A572E2C1F0A9B11"; },
         observation},
        {"epoch not a UUID", [](SpeakerSample& s) { s.epoch = "epoch"; }, observation},
        {"negative sequence", [](SpeakerSample& s) { s.sequence = -1; }, observation},
        {"largest sequence", [](SpeakerSample& s) { s.sequence = 9'007'199'254'740'991; }, "(accepted)"},
        {"sequence past 2^53 - 1", [](SpeakerSample& s) { s.sequence = 9'007'199'254'740'992; }, observation},
        {"ten years", [](SpeakerSample& s) { s.time = 315'576'000; }, "(accepted)"},
        {"negative zero time", [](SpeakerSample& s) { s.time = -0.0; }, "(accepted)"},
        {"past ten years", [](SpeakerSample& s) { s.time = 315'576'000.001; }, observation},
        {"NaN time", [=](SpeakerSample& s) { s.time = nan; }, observation},
        {"infinite time", [=](SpeakerSample& s) { s.time = infinity; }, observation},
        {"negative time", [](SpeakerSample& s) { s.time = -0.5; }, observation},
        {"uncertainty 0.25", [](SpeakerSample& s) { s.uncertainty = 0.25; }, "(accepted)"},
        {"uncertainty above 0.25", [](SpeakerSample& s) { s.uncertainty = 0.2501; }, observation},
        {"NaN uncertainty", [=](SpeakerSample& s) { s.uncertainty = nan; }, observation},
        {"unavailable with a participant", [](SpeakerSample& s) { s.state = SpeakerSample::State::unavailable; },
         observation},
        {"unavailable, nobody", [](SpeakerSample& s) {
             s.state = SpeakerSample::State::unavailable;
             // A source that is unavailable cannot report anybody, so the state is valid only
             // together with an empty list. The case before this one keeps Ann and is refused.
             s.participants.clear();
         },
         "(accepted)"},
        {"33 participants", [](SpeakerSample& s) {
             s.participants.clear();
             for (int i = 0; i < 33; ++i) {
                 // Ids are unique and names valid, so the number of participants is the only
                 // ground for refusal.
                 s.participants.push_back({std::to_string(i), "P", false});
             }
         },
         observation},
        {"id of spaces", [](SpeakerSample& s) { s.participants[0].id = "   "; }, identity},
        {"id of 513 bytes", [](SpeakerSample& s) { s.participants[0].id = std::string(513, 'i'); }, identity},
        {"name with a line feed", [](SpeakerSample& s) { s.participants[0].displayName = "A\nB"; }, identity},
        {"name with a tab", [](SpeakerSample& s) { s.participants[0].displayName = "A\tB"; }, identity},
        {"name of 241 characters", [](SpeakerSample& s) { s.participants[0].displayName = std::string(241, 'a'); }, identity},
        {"duplicate id", [](SpeakerSample& s) { s.participants.push_back({"p1", "Bob", false}); }, "Duplicate speaker identity"},
    };
    for (const auto& [name, change, expected] : cases) {
        SCOPED_TRACE(name);
        // A fresh sample for each case keeps one change from leaking into the next.
        auto s = sample(1, 1);
        change(s);
        EXPECT_EQ(messageOf([&] { s.validate(); }), expected);
    }
}

TEST(SpeakerSample, CanonicalLineAndFingerprint) {
    auto s = sample(12.5, 3, epochA, {{"a/b", "Ann", true}});
    // Pins the exact bytes, because the fingerprint is taken over them: keys in alphabetical
    // order, no spaces, and the slash in "a/b" not escaped. A change to any of these would change
    // the fingerprints of the same samples.
    EXPECT_EQ(s.canonicalJSON(),
              "{\"epoch\":\"" + epochA + "\",\"meetingID\":\"" + meeting +
                  "\",\"participants\":[{\"displayName\":\"Ann\",\"id\":\"a/b\",\"isSelf\":true}],"
                  "\"schemaVersion\":1,\"sequence\":3,\"state\":\"available\",\"time\":12.5,\"uncertainty\":0.1}");
    // The same samples read from a file with other key order digest alike.
    const auto shuffled = json::parse(
        "{\"uncertainty\":0.1,\"time\":12.5,\"state\":\"available\",\"sequence\":3,\"schemaVersion\":1,"
        "\"participants\":[{\"isSelf\":true,\"id\":\"a\\/b\",\"displayName\":\"Ann\"}],\"meetingID\":\"" +
        meeting + "\",\"epoch\":\"" + epochA + "\",\"unknown\":1}");
    // The input differs in key order, writes the slash as "\/" and has an unknown key. All of that
    // is lost in decoding, so encoding again gives the same line and the same digest.
    EXPECT_EQ(SpeakerArtifacts::fingerprint({SpeakerSample::fromJSON(shuffled)}), SpeakerArtifacts::fingerprint({s}));
    // The digest covers each canonical line with its line feed, which are the bytes the sidecar
    // holds for the same samples. The order of the samples counts as well, as the swapped pair
    // below shows.
    EXPECT_EQ(SpeakerArtifacts::fingerprint({s}), sha256Hex(s.canonicalJSON() + "\n"));
    const auto t = sample(13, 4);
    EXPECT_NE(SpeakerArtifacts::fingerprint({s, t}), SpeakerArtifacts::fingerprint({t, s}));
    EXPECT_EQ(SpeakerArtifacts::fingerprint({}), sha256Hex(""));
    EXPECT_EQ(messageOf([] { SpeakerArtifacts::fingerprint(std::vector<SpeakerSample>(200'001, sample(1, 1))); }),
              "Too many speaker observations");

    // An unknown state and a missing one are both decoding errors; neither falls back to a
    // default.
    auto noState = nlohmann::json(s);
    noState["state"] = "speaking";
    EXPECT_THROW(SpeakerSample::fromJSON(noState), json::DecodingError);
    noState.erase("state");
    EXPECT_THROW(SpeakerSample::fromJSON(noState), json::DecodingError);
}

TEST_F(SpeakerArtifactsTest, AppendsInOrderAndLoadsWhatWasAppended) {
    // A meeting without a sidecar is not an error: it loads as no samples.
    EXPECT_TRUE(load().empty());
    // The third sample shares its time with the second and has a lower sequence. That is allowed
    // because it opens a new epoch.
    const std::vector<SpeakerSample> samples{sample(1, 1), sample(2, 2, epochA, {}), sample(2, 0, epochB)};
    for (const auto& s : samples) {
        append(s);
    }
    EXPECT_EQ(load(), samples);
    // The word struct is needed here, since the function stat has the same name and would hide the
    // type.
    struct stat info {};
    ASSERT_EQ(::stat(sidecar().c_str(), &info), 0);
    // Only the owner may read or write the file that append() creates.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string expected;
    for (const auto& s : samples) {
        expected += s.canonicalJSON() + "\n";
    }
    EXPECT_EQ(test::readFile(sidecar()), expected);
}

// Within an epoch both time and sequence must rise. A new epoch may start its sequence anywhere
// and may share the time of the last record, but may not go back: after (10, 5), epoch B is
// accepted at 10 with sequence 0 and refused at 9.9.
TEST_F(SpeakerArtifactsTest, OrderAgainstTheLastRecord) {
    const std::string refused = "Speaker observation is duplicate, reordered or belongs to another meeting";
    // name, next sample after sample(10, 5) of epoch A, accepted
    auto otherMeeting = sample(11, 6);
    // Any other valid UUID serves here. A malformed one would be refused by validate() before the
    // order is looked at.
    otherMeeting.meetingID = epochB;
    const std::vector<std::tuple<std::string, SpeakerSample, bool>> cases{
        {"later in the epoch", sample(10.5, 6), true},
        {"same time in the epoch", sample(10, 6), false},
        {"same sequence", sample(11, 5), false},
        {"lower sequence", sample(11, 4), false},
        {"new epoch, same time, lower sequence", sample(10, 0, epochB), true},
        {"new epoch, earlier time", sample(9.9, 0, epochB), false},
        {"earlier time", sample(9, 6), false},
        {"another meeting", otherMeeting, false},
    };
    for (const auto& [name, next, accepted] : cases) {
        SCOPED_TRACE(name);
        // Each case starts from a sidecar with one record; removing a file that is not there is no
        // error for fs::remove.
        fs::remove(sidecar());
        append(sample(10, 5));
        EXPECT_EQ(messageOf([&] { append(next); }), accepted ? "(accepted)" : refused);
        EXPECT_EQ(load().size(), accepted ? 2u : 1u);
    }
}

// A last line without a line feed is taken for an append that was cut short. Loading skips it, and
// the next append removes it before writing its own record, so the new line never joins the
// fragment.
TEST_F(SpeakerArtifactsTest, TornLastLineIsIgnoredThenCutOff) {
    // name, file content before, records loaded before the append
    const std::string first = sample(1, 1).canonicalJSON() + "\n";
    const std::vector<std::tuple<std::string, std::string, std::size_t>> cases{
        {"empty file", "", 0},
        {"torn record after one", first + "{\"epoch\":\"", 1},
        {"only a torn record", "{\"epo", 0},
        {"torn tail of 32,768 bytes", first + std::string(32'768, 'x'), 1},
        {"only a torn tail of 32,768 bytes", std::string(32'768, 'x'), 0},
    };
    for (const auto& [name, before, loaded] : cases) {
        SCOPED_TRACE(name);
        test::writeFile(sidecar(), before);
        EXPECT_EQ(load().size(), loaded);
        append(sample(5, 2));
        const auto after = load();
        ASSERT_EQ(after.size(), loaded + 1);
        EXPECT_EQ(after.back(), sample(5, 2));
        const std::string content = test::readFile(sidecar());
        EXPECT_EQ(content.back(), '\n');
        // Comparing the whole file proves that nothing of the fragment is left and that the
        // complete record before it is untouched.
        EXPECT_EQ(content, (loaded == 1 ? first : "") + sample(5, 2).canonicalJSON() + "\n");
    }
}

// A line may take 32,768 bytes with its line feed, so 32,767 without it. A torn tail may be as
// long as 32,768 bytes; one byte more is refused rather than cut off. Load checks every line, but
// append checks only the last record: an empty line in the middle fails the load and still lets
// the append through.
TEST_F(SpeakerArtifactsTest, SizeLimits) {
    const std::string first = sample(1, 1).canonicalJSON() + "\n";
    // name, file content, message of load, message of append (sample(5, 2))
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> cases{
        {"torn tail of 32,769 bytes", first + std::string(32'769, 'x'), "Oversized partial speaker record",
         "Oversized partial speaker record"},
        {"empty line", first + "\n", "Invalid speaker record size", "Invalid speaker record size"},
        {"empty line in the middle", first + "\n" + sample(2, 2).canonicalJSON() + "\n", "Invalid speaker record size",
         "(accepted)"},
        {"stored line of 32,768 bytes", std::string(32'768, ' ') + "\n", "Invalid speaker record size",
         "Invalid speaker record size"},
        {"last record starts before the append window", first + std::string(70'000, ' ') + "\n",
         "Invalid speaker record size", "Oversized speaker record"},
    };
    for (const auto& [name, content, loadMessage, appendMessage] : cases) {
        SCOPED_TRACE(name);
        test::writeFile(sidecar(), content);
        EXPECT_EQ(messageOf([&] { load(); }), loadMessage);
        EXPECT_EQ(messageOf([&] { append(sample(5, 3)); }), appendMessage);
        if (appendMessage != "(accepted)") {
            // A refused append must not cut or add anything, even where the file is already
            // damaged.
            EXPECT_EQ(test::readFile(sidecar()), content);
        }
    }

    // The largest record that fits and the smallest that does not.
    fs::remove(sidecar());
    const auto largest = sampleOfSize(32'767);
    ASSERT_EQ(largest.canonicalJSON().size(), 32'767u);
    append(largest);
    EXPECT_EQ(load(), std::vector<SpeakerSample>{largest});
    EXPECT_EQ(messageOf([] { sampleOfSize(32'768).canonicalJSON(); }), "Oversized speaker record");
    auto tooLarge = sampleOfSize(32'768);
    // Time and sequence move on so that the order rule would accept the sample, leaving its size
    // as the only reason to refuse it. Both stay one digit long, so the line keeps its 32,768
    // bytes.
    tooLarge.time = 2;
    tooLarge.sequence = 2;
    EXPECT_EQ(messageOf([&] { append(tooLarge); }), "Oversized speaker record");
    EXPECT_EQ(load().size(), 1u);
}

// A file past the bound (written by hand, or by appends a forged count let
// through) still gives its first 200,000 records; the rest is not read.
TEST_F(SpeakerArtifactsTest, TheMostRecordsALoadReturns) {
    // The bound itself, one over it and a few over it must all give the same result.
    for (const std::size_t count : {std::size_t{200'000}, std::size_t{200'001}, std::size_t{200'003}}) {
        SCOPED_TRACE(count);
        std::string content;
        for (std::size_t i = 0; i < count; ++i) {
            content += sample(static_cast<double>(i), static_cast<std::int64_t>(i), epochA, {}).canonicalJSON() + "\n";
        }
        test::writeFile(sidecar(), content);
        const std::vector<SpeakerSample> loaded = load();
        ASSERT_EQ(loaded.size(), 200'000u);
        // Sequences start at 0, so the 200,000th record has 199,999. This shows that the first
        // records are kept, not the last.
        EXPECT_EQ(loaded.back().sequence, 199'999);
    }
}

// The kept count is anyone's to write, and copies carry it. One that the
// file's length rules out, or one over the bound, is counted again, so
// appends still stop at the bound and the sidecar stays loadable.
// Columns: name, the forged record count for the file's true length.
TEST_F(SpeakerArtifactsTest, AForgedRecordCountIsCountedAgain) {
    std::string content;
    // Leaves room for exactly ten more records, which the loop below appends before the one that
    // must be refused.
    for (std::int64_t i = 0; i < 199'990; ++i) {
        content += sample(static_cast<double>(i), i, epochA, {}).canonicalJSON() + "\n";
    }
    const struct Row {
        const char* name;
        std::string records;
    } rows[] = {
        {"FewerThanTheLengthHolds", "5"},
        {"OneOverTheBound", "200001"},
        {"FarOverTheBound", "900000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::writeFile(sidecar(), content);
        // The attribute holds the file length, a space and the record count. The true length makes
        // the entry look current, so only the count itself can give it away. Five records, for
        // example, could fill at most 5 * 32,768 = 163,840 bytes, far less than this file.
        const std::string forged = std::to_string(content.size()) + " " + row.records;
        // With flags of 0 the call creates the attribute or replaces the one an earlier row left.
        // It needs a file system that supports user attributes; on others the test stops here with
        // the system's message.
        ASSERT_EQ(::setxattr(sidecar().c_str(), "user.mirvak.records", forged.data(), forged.size(), 0), 0)
            << std::strerror(errno);
        for (std::int64_t i = 199'990; i < 200'000; ++i) {
            append(sample(static_cast<double>(i), i, epochA, {}));
        }
        // Had the count of 5 been believed, the ten appends would have brought it to 15 and this
        // one would pass. Had 900,000 been believed, the first append would have been refused
        // already.
        EXPECT_EQ(messageOf([&] { append(sample(200'000, 200'000, epochA, {})); }), "Too many speaker observations");
        EXPECT_EQ(load().size(), 200'000u);
    }
}

// An append beyond what a load accepts would make every earlier sample
// unreadable: the 200,001st is refused and the file stays loadable.
TEST_F(SpeakerArtifactsTest, TheMostRecordsAnAppendTakes) {
    std::string content;
    for (std::int64_t i = 0; i < 199'999; ++i) {
        content += sample(static_cast<double>(i), i, epochA, {}).canonicalJSON() + "\n";
    }
    test::writeFile(sidecar(), content);
    // A file shorter than this product could not hold the full number of records, whatever they
    // contain. Being longer, its length alone cannot settle the question, so the records have to
    // be counted.
    ASSERT_GT(content.size(), SpeakerArtifacts::maximumSamples * SpeakerArtifacts::minimumRecordBytes);
    append(sample(199'999, 199'999, epochA, {}));
    const std::string full = test::readFile(sidecar());
    EXPECT_EQ(messageOf([&] { append(sample(200'000, 200'000, epochA, {})); }), "Too many speaker observations");
    EXPECT_EQ(test::readFile(sidecar()), full);
    EXPECT_EQ(load().size(), 200'000u);
}

// The bytes this process has read through read calls so far, as the kernel
// counts them.
std::int64_t bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

// An append to a large sidecar reads its end, not the whole file: the count
// of records is kept with the file. The refusal past the limit is the same,
// and a count that no longer fits the file (changed by hand) is not used.
TEST_F(SpeakerArtifactsTest, AppendsToALargeSidecarReadOnlyItsEnd) {
    std::string content;
    for (std::int64_t i = 0; i < 199'990; ++i) {
        content += sample(static_cast<double>(i), i, epochA, {}).canonicalJSON() + "\n";
    }
    test::writeFile(sidecar(), content);
    ASSERT_GT(content.size(), SpeakerArtifacts::maximumSamples * SpeakerArtifacts::minimumRecordBytes);
    // The file was written by hand and has no matching count yet, so this append may read all of
    // it and is left out of the measurement.
    append(sample(199'990, 199'990, epochA, {})); // counts once
    // Far more than the end an append reads, far less than the file.
    constexpr std::int64_t bound = 1 << 20;
    for (std::int64_t i = 199'991; i < 200'000; ++i) {
        SCOPED_TRACE(i);
        const std::int64_t before = bytesReadSoFar();
        append(sample(static_cast<double>(i), i, epochA, {}));
        EXPECT_LT(bytesReadSoFar() - before, bound);
    }
    const std::string full = test::readFile(sidecar());
    // The second attempt shows that a refusal does not spoil the kept count: it must be as cheap
    // as the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::int64_t before = bytesReadSoFar();
        EXPECT_EQ(messageOf([&] { append(sample(200'000, 200'000, epochA, {})); }), "Too many speaker observations");
        EXPECT_LT(bytesReadSoFar() - before, bound);
    }
    EXPECT_EQ(test::readFile(sidecar()), full);
    EXPECT_EQ(load().size(), 200'000u);

    // The last record taken away by hand: the kept count is for another
    // length, so the file is counted again and takes one record more.
    const std::string shorter = full.substr(0, full.rfind('\n', full.size() - 2) + 1);
    // Truncating changes the length but leaves the extended attribute alone, which is what makes
    // the kept count stale.
    ASSERT_EQ(::truncate(sidecar().c_str(), static_cast<off_t>(shorter.size())), 0);
    append(sample(199'999, 199'999, epochA, {}));
    // The record appended is the same as the one cut off, so the file must match its earlier
    // content byte for byte.
    EXPECT_EQ(test::readFile(sidecar()), full);
    EXPECT_EQ(messageOf([&] { append(sample(200'000, 200'000, epochA, {})); }), "Too many speaker observations");
}

// The link is refused although its target is a regular file in the same folder. For a folder the
// messages differ because opening it for reading succeeds and the check of the file type refuses
// it, while opening it for writing already fails in the system call.
TEST_F(SpeakerArtifactsTest, SidecarMustBeOneRegularFile) {
    // name, setup of the sidecar, message of load, message of append
    const std::vector<std::tuple<std::string, std::function<void()>, std::string, std::string>> cases{
        {"symbolic link",
         [&] {
             test::writeFile(meetingFolder() / "elsewhere", "");
             fs::create_symlink("elsewhere", sidecar());
         },
         "open sidecar for read: Too many levels of symbolic links",
         "open sidecar for append: Too many levels of symbolic links"},
        {"second hard link",
         [&] {
             test::writeFile(sidecar(), "");
             fs::create_hard_link(sidecar(), meetingFolder() / "copy");
         },
         "Speaker sidecar must be a bounded regular file with no hard links",
         "Speaker sidecar must be a bounded regular file with no hard links"},
        {"folder", [&] { fs::create_directory(sidecar()); },
         "Speaker sidecar must be a bounded regular file with no hard links", "open sidecar for append: Is a directory"},
    };
    for (const auto& [name, setup, loadMessage, appendMessage] : cases) {
        SCOPED_TRACE(name);
        // Clears the whole folder, not just the sidecar, because the cases also leave "elsewhere"
        // and "copy" behind.
        fs::remove_all(meetingFolder());
        fs::create_directories(meetingFolder());
        setup();
        EXPECT_EQ(messageOf([&] { load(); }), loadMessage);
        EXPECT_EQ(messageOf([&] { append(sample(1, 1)); }), appendMessage);
    }
}

TEST_F(SpeakerArtifactsTest, FolderWalkFromTheLibraryRoot) {
    // A library reached through a linked parent folder works.
    fs::create_symlink(folder_.path(), folder_.path().parent_path() / (folder_.path().filename().string() + "-link"));
    const fs::path linkedRoot = folder_.path().parent_path() / (folder_.path().filename().string() + "-link") / "Library";
    SpeakerArtifacts::append(sample(1, 1), linkedRoot / "2026" / "Meeting", linkedRoot);
    EXPECT_EQ(SpeakerArtifacts::load(linkedRoot / "2026" / "Meeting", linkedRoot).size(), 1u);
    fs::remove(folder_.path().parent_path() / (folder_.path().filename().string() + "-link"));
    // The library in the temporary folder itself works as well.
    EXPECT_EQ(load().size(), 1u);

    // A link below the root is refused, also as the meeting folder itself.
    fs::create_directory_symlink(root() / "2026", root() / "linked");
    fs::create_directory_symlink(meetingFolder(), root() / "2026" / "Alias");
    // name, meeting folder, root, message
    const std::vector<std::tuple<std::string, fs::path, fs::path, std::string>> cases{
        {"linked year", root() / "linked" / "Meeting", root(),
         "open directory component linked: Not a directory"},
        {"linked meeting", root() / "2026" / "Alias", root(),
         "open directory component Alias: Not a directory"},
        {"missing folder", root() / "2026" / "Gone", root(),
         "open directory component Gone: No such file or directory"},
        {"dot", root() / "2026" / "." / "Meeting", root(), "Invalid archive directory component"},
        {"dot dot", root() / "2026" / ".." / "2026" / "Meeting", root(), "Invalid archive directory component"},
        {"outside the library", folder_.path() / "Other", root(), "Speaker evidence needs a local archive directory"},
        {"the root itself", root(), root(), "Speaker evidence needs a local archive directory"},
        {"relative path", "Library/2026/Meeting", root(), "Speaker evidence needs a local archive directory"},
        {"missing root", folder_.path() / "Nowhere" / "M", folder_.path() / "Nowhere",
         "open archive root: No such file or directory"},
    };
    for (const auto& [name, folder, libraryRoot, message] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(messageOf([&] { SpeakerArtifacts::load(folder, libraryRoot); }), message);
        // sample(9, 9) would be a valid next record after sample(1, 1), so if a path got through,
        // the append would succeed and the count at the end would show it.
        EXPECT_EQ(messageOf([&] { SpeakerArtifacts::append(sample(9, 9), folder, libraryRoot); }), message);
    }
    EXPECT_EQ(load().size(), 1u);
}

// Two processes append at once, each under its own epoch, taking a fresh
// time whenever the other got in first: every record lands whole and in
// order.
TEST_F(SpeakerArtifactsTest, ConcurrentAppendsFromTwoProcessesKeepOrderAndNeverTear) {
    constexpr int perProcess = 300;
    // Taken before the fork, so both children measure time from the same point on the same
    // monotonic clock and their samples can be compared.
    const auto base = std::chrono::steady_clock::now();
    const auto appender = [&](const std::string& epoch) {
        // The sequence moves on only after a successful append. If the other process stored a
        // later time first, the order rule refuses this sample, and the loop tries the same
        // sequence again with a new time.
        for (std::int64_t sequence = 0; sequence < perProcess;) {
            const double time = std::chrono::duration<double>(std::chrono::steady_clock::now() - base).count();
            auto s = sample(time, sequence, epoch);
            // Long names make torn writes likely if locking were broken.
            s.participants[0].displayName = std::string(200, epoch == epochA ? 'a' : 'b');
            try {
                append(s);
                ++sequence;
            } catch (const CatalogError& error) {
                // Only the order refusal is expected and retried. The exit codes 2 and 3 tell the
                // parent that another refusal or another exception occurred.
                if (error.message() != "Speaker observation is duplicate, reordered or belongs to another meeting") {
                    ::_exit(2);
                }
            } catch (...) {
                ::_exit(3);
            }
        }
    };
    std::vector<pid_t> children;
    for (const auto* epoch : {&epochA, &epochB}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child must leave through _exit: returning would run the rest of the test and the
            // fixture's cleanup in a second process.
            appender(*epoch);
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    const auto samples = load();
    ASSERT_EQ(samples.size(), 2u * perProcess);
    std::map<std::string, std::int64_t> nextSequence;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // A missing map entry starts at 0, so each epoch must run 0, 1, 2 and so on without a gap,
        // however the two are interleaved.
        EXPECT_EQ(samples[i].sequence, nextSequence[samples[i].epoch]++);
        if (i > 0) {
            // Equal times are allowed here because a record of the other epoch may share the time
            // of the one before it.
            EXPECT_LE(samples[i - 1].time, samples[i].time);
        }
    }
    EXPECT_EQ(test::readFile(sidecar()).back(), '\n');
}

} // namespace
} // namespace mirvak
