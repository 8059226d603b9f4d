/*
 * Runs the media self-test into a temporary folder and checks its exit status, its verdict line
 * and whether its artifacts remain. The fixture hooks in just before verification, where a test
 * can damage files, segment records or the fault list and so make one check fail. A second group
 * starts the real executable as a child process with different TMPDIR values. The last test pins
 * down how texts are quoted in verdicts.
 */
#include "Mirvak/capture/MediaSelfTest.h"

#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace mirvak {
namespace {

using testing::StartsWith;

// Ends in a space because the composition's duration, such as 2.8s, comes next.
const std::string passLine =
    "PASS: 9 independently playable video/audio/microphone segments, hashes verified, synchronized composition ";

class MediaSelfTestTest : public testing::Test {
protected:
    // Runs the self-test with `damage` applied before the checks; keeps
    // the verdict and the artifacts folder the run used.
    int run(std::function<void(const std::filesystem::path&, std::vector<Segment>&, std::vector<std::string>&)>
                damage = {}) {
        MediaSelfTest::Options options;
        options.temporaryFolder = folder.path();
        options.output = &output;
        options.beforeVerification = [&, damage](const std::filesystem::path& artifacts, std::vector<Segment>& segments,
                                                  std::vector<std::string>& faults) {
            // The parameters hide the members of the same names, hence this->. The copies are
            // taken before the damage, so the fixture holds the segments as they were recorded.
            this->artifacts = artifacts;
            this->segments = segments;
            if (damage) {
                damage(artifacts, segments, faults);
            }
        };
        return MediaSelfTest::run(options);
    }

    // Uses the folder noted during run, so it gives the right text only after run has returned.
    std::string failLine(const std::string& error) const {
        return "FAIL: " + error + ". Artifacts: " + artifacts.string() + "\n";
    }

    test::TemporaryFolder folder;
    std::ostringstream output;
    std::filesystem::path artifacts;
    std::vector<Segment> segments;
};

TEST_F(MediaSelfTestTest, PassesAndRemovesItsArtifacts) {
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(output.str(), passLine + "2.8s\n");
    EXPECT_THAT(artifacts.filename().string(), StartsWith("Mirvak-selftest-"));
    EXPECT_EQ(artifacts.parent_path(), folder.path());
    EXPECT_FALSE(std::filesystem::exists(artifacts));
    // Three one-second-or-shorter segments per source, covering 0–2.4,
    // 0.2–2.6 and 0.4–2.8 s of meeting time.
    ASSERT_EQ(segments.size(), 9u);
    std::map<std::string, double> ends;
    for (const Segment& segment : segments) {
        // Keeps the latest end for each source. A source seen for the first time starts from 0,
        // which is what the map inserts.
        ends[segment.sourceID] = std::max(ends[segment.sourceID], segment.start + segment.duration);
    }
    EXPECT_NEAR(ends["video"], 2.4, 1e-9);
    EXPECT_NEAR(ends["remote"], 2.6, 1e-9);
    EXPECT_NEAR(ends["mic"], 2.8, 1e-9);
}

TEST_F(MediaSelfTestTest, ChangedCommittedByteFailsTheHashCheckAndKeepsTheArtifacts) {
    // Flipping one bit leaves the file's length and the segment's record unchanged, so it is the
    // hash that gives the change away.
    int status = run([](const std::filesystem::path& artifacts, std::vector<Segment>& segments, auto&) {
        std::fstream file(artifacts / segments.at(4).file, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(100);
        char byte = 0;
        file.read(&byte, 1);
        // The read moved the position to 101, and a file stream has to be repositioned between
        // reading and writing anyway.
        file.seekp(100);
        byte = static_cast<char>(byte ^ 0x01);
        file.write(&byte, 1);
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(output.str(), failLine("failed(\"Hash mismatch\")"));
    EXPECT_TRUE(std::filesystem::is_directory(artifacts));
}

TEST_F(MediaSelfTestTest, AnyWriterFaultFailsEvenWithNineSegments) {
    int status = run([](auto&, auto&, std::vector<std::string>& faults) {
        faults.push_back("Synthetic video: Sample write failed");
        faults.push_back("say \"hi\"");
    });
    EXPECT_EQ(status, 1);
    // The text is quoted twice. The fault list first turns the quotes around hi into \", then the
    // surrounding failed("...") escapes the backslash and the quote again, which gives \\\" in the
    // verdict.
    EXPECT_EQ(output.str(),
              failLine(R"(failed("9 segments, faults: [\"Synthetic video: Sample write failed\", \"say \\\"hi\\\"\"]"))"));
}

TEST_F(MediaSelfTestTest, MissingSegmentFailsWithTheCount) {
    // One record fewer is a failure by itself, even with an empty fault list.
    EXPECT_EQ(run([](auto&, std::vector<Segment>& segments, auto&) { segments.pop_back(); }), 1);
    EXPECT_EQ(output.str(), failLine(R"(failed("8 segments, faults: []"))"));
}

TEST_F(MediaSelfTestTest, CompositionDurationMustBeWithinTheTolerance) {
    // Shortening the microphone's last record shortens the composition.
    auto shortenMicrophone = [](double by) {
        return [by](auto&, std::vector<Segment>& segments, auto&) {
            // The last microphone segment is found by its start time, so the order of the list
            // does not matter. The pointer leads into the self-test's own list, which is how the
            // shorter duration reaches the checks.
            Segment* last = nullptr;
            for (Segment& segment : segments) {
                if (segment.sourceID == "mic" && (last == nullptr || segment.start > last->start)) {
                    last = &segment;
                }
            }
            last->duration -= by;
        };
    };
    // The microphone ends last, at 2.8 s, so it sets the length. Taking off 0.1 gives 2.7 and
    // still passes, while 0.2 gives 2.6 and fails, so the tolerance lies between the two.
    EXPECT_EQ(run(shortenMicrophone(0.1)), 0);
    EXPECT_EQ(output.str(), passLine + "2.7s\n");

    // Both runs write to the same stream, so the first verdict has to be cleared.
    output.str("");
    EXPECT_EQ(run(shortenMicrophone(0.2)), 1);
    EXPECT_EQ(output.str(), failLine(R"(failed("Composition duration 2.6"))"));
}

TEST_F(MediaSelfTestTest, UnplayableSegmentFails) {
    int status = run([](const std::filesystem::path& artifacts, std::vector<Segment>& segments, auto&) {
        // Same hash, but no longer a movie.
        std::ofstream(artifacts / segments.at(0).file, std::ios::trunc) << "garbage";
        segments.at(0).sha256 = "d4f1d4d13d5c3d3cf8df0e0c2b7a4c9be5d3d4a4dfdcbd1ea6bf0f4be2b4f4a0";
    });
    EXPECT_EQ(status, 1);
    EXPECT_THAT(output.str(), StartsWith("FAIL: "));
    EXPECT_TRUE(std::filesystem::is_directory(artifacts));
}

TEST_F(MediaSelfTestTest, UncreatableFolderPrintsTheErrorAlone) {
    // A regular file stands where the folder should be, so nothing can be created beneath it. The
    // run ends before there are any artifacts to name, which is why the message lacks the usual
    // FAIL form.
    std::ofstream(folder.path() / "file") << "x";
    MediaSelfTest::Options options;
    options.temporaryFolder = folder.path() / "file";
    options.output = &output;
    EXPECT_EQ(MediaSelfTest::run(options), 1);
    EXPECT_THAT(output.str(), StartsWith("Cannot create the self-test folder: "));
    EXPECT_EQ(output.str().find("FAIL"), std::string::npos);
}

// `Mirvak --self-test` as a user runs it, with $TMPDIR set. Columns: the
// variable, the exit status, how standard output starts. Whatever happens,
// the process gives one verdict line and a status; it never dies on an
// uncaught error.
struct TemporaryFolderCase {
    std::string name;
    std::string tmpdir;
    int status;
    std::string output;
};

void PrintTo(const TemporaryFolderCase& row, std::ostream* out) { *out << row.name; }

class SelfTestTemporaryFolderTest : public testing::TestWithParam<TemporaryFolderCase> {};

TEST_P(SelfTestTemporaryFolderTest, GivesAVerdictWhateverTheTemporaryFolder) {
    const auto& param = GetParam();
    ChildProcess::Options options;
    options.executable = MIRVAK_EXECUTABLE;
    options.arguments = {"--self-test"};
    test::ScopedEnvironment environment; // inherited by the child
    // Has to be set before the child starts, since the child gets the environment as it is at that
    // moment.
    environment.set("TMPDIR", param.tmpdir);
    const ChildProcess::Output output = ChildProcess::run(options);
    EXPECT_FALSE(output.status.signal) << output.standardError;
    EXPECT_EQ(output.status.code, param.status) << output.standardOutput << output.standardError;
    EXPECT_THAT(output.standardOutput, StartsWith(param.output));
    // Exactly one line feed: a second message on standard output would fail even after the right
    // start.
    EXPECT_EQ(std::count(output.standardOutput.begin(), output.standardOutput.end(), '\n'), 1)
        << output.standardOutput;
}

// A TMPDIR that does not exist is passed over and the run succeeds elsewhere. /proc does exist, so
// it is used, but no folder can be made in it and the run reports that.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelfTestTemporaryFolderTest,
    testing::Values(TemporaryFolderCase{"MissingFolderFallsBackToTmp", "/missing-mirvak-temporary-folder", 0,
                                        passLine},
                    TemporaryFolderCase{"NothingCanBeMadeThere", "/proc", 1, "Cannot create the self-test folder: "}),
    [](const testing::TestParamInfo<TemporaryFolderCase>& info) { return info.param.name; });

TEST(MediaSelfTestQuoting, EscapesLikeTheVerdictsShowTexts) {
    EXPECT_EQ(MediaSelfTest::quoted("plain"), "\"plain\"");
    // The straight apostrophe is escaped but the typographic one is left alone. Control characters
    // without a short form, like the 0x01 below, are written as their hexadecimal number in
    // braces.
    EXPECT_EQ(MediaSelfTest::quoted("a\"b\\c\n\t'’"), R"("a\"b\\c\n\t\'’")");
    EXPECT_EQ(MediaSelfTest::quoted(std::string("\x01", 1)), R"("\u{1}")");
    EXPECT_EQ(MediaSelfTest::TestError::failed("Hash mismatch").description(), "failed(\"Hash mismatch\")");
}

} // namespace
} // namespace mirvak
