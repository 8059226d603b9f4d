/*
 * Checks where an archive puts a meeting and what it writes there: the dated folder, the manifest,
 * the event journal, encoded documents and media digests, along with free space and the standard
 * root folders. Paths are compared under a chosen time zone, set for one scope at a time, because
 * the day folder depends on it. Journal tests read the raw file as well as the parsed events, and
 * use child processes where several writers or a process-wide limit are needed. Links, pipes and
 * files in the wrong place must be refused without touching what lies behind them.
 */
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "MirvakCore/platform/XdgPaths.h"
#include "tests/support/FileContents.h"
#include "tests/support/MediaProbe.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <unicode/locid.h>

namespace mirvak {
namespace {

using test::readFile;
using test::sha256sum;

namespace fs = std::filesystem;

// Replaces the whole file, byte for byte, so that a test controls line feeds and exact sizes.
void writeText(const fs::path& file, const std::string& text) {
    std::ofstream stream(file, std::ios::binary);
    stream << text;
}

// The line feeds are dropped, and a last piece without one still counts: "a\nb" and "a\nb\n" both
// give two lines. A test that cares about the final line feed has to look at the raw text.
std::vector<std::string> lines(const fs::path& file) {
    std::vector<std::string> result;
    std::istringstream stream(readFile(file));
    for (std::string line; std::getline(stream, line);) {
        result.push_back(line);
    }
    return result;
}

// Goes through JSON because that lets a test choose the id and the start. The zone stored in the
// meeting is UTC whatever zone the test sets, so a day folder that follows the test's zone shows
// that the machine's zone decides. The start has whole seconds and survives being stored and read
// back.
Meeting meetingAt(const std::string& id, const std::string& startedAt, const std::string& title = "Meeting") {
    return Meeting::fromJSON({{"schemaVersion", 1},
                              {"id", id},
                              {"title", title},
                              {"startedAt", startedAt},
                              {"timezone", "UTC"},
                              {"hostStart", 10.5},
                              {"state", "finalized"},
                              {"sources", nlohmann::json::array()},
                              {"segments", nlohmann::json::array()},
                              {"warnings", nlohmann::json::array()}});
}

using test::ScopedTimeZone;

constexpr const char* meetingID = "6F9619FF-8B86-4011-B42D-00C04FC964FF";

// One expected path: the folder text stops before the id, which the test appends.
struct FolderCase {
    const char* zone;
    std::string startedAt;
    std::string folder;
};

// Day folders in the machine's zone at creation, the stamp in UTC.
TEST(ArchiveFolders, DayFoldersFollowTheZoneAndStampsStayUtc) {
    // In New York 04:30 UTC is 23:30 of the day before, so the folder says 4 March while the stamp
    // keeps the 5th. Tokyo is nine hours ahead, which moves 20:30 on the 4th to 05:30 on the 5th.
    // Kiritimati, at fourteen hours ahead, reaches midnight of the next year. "XYZ+5" is a POSIX
    // rule in which plus means behind UTC, and Lisbon's summer hour turns 31 July into 1 August.
    const std::vector<FolderCase> cases = {
        {"America/New_York", "2024-03-05T04:30:00Z", "2024/03/04/20240305T043000Z_"},
        {"Asia/Tokyo", "2024-03-05T04:30:00Z", "2024/03/05/20240305T043000Z_"},
        {"Asia/Tokyo", "2024-03-04T20:30:00Z", "2024/03/05/20240304T203000Z_"},
        {"UTC", "2024-03-05T10:15:07Z", "2024/03/05/20240305T101507Z_"},
        {"Pacific/Kiritimati", "2024-12-31T10:00:00Z", "2025/01/01/20241231T100000Z_"},
        {"XYZ+5", "2024-03-05T04:30:00Z", "2024/03/04/20240305T043000Z_"},
        {"Europe/Lisbon", "2024-07-31T23:30:00Z", "2024/08/01/20240731T233000Z_"},
    };
    for (const auto& entry : cases) {
        // Lives for one pass of the loop, so each case sets its own zone.
        ScopedTimeZone zone(entry.zone);
        EXPECT_EQ(Archive::relativeMeetingFolder(meetingAt(meetingID, entry.startedAt)),
                  fs::path(entry.folder + meetingID))
            << entry.zone << " " << entry.startedAt;
    }
}

TEST(ArchiveFolders, FractionOfTheStartSecondIsDropped) {
    ScopedTimeZone zone("UTC");
    Meeting meeting = meetingAt(meetingID, "2024-03-05T10:15:07Z");
    // The start is now 7.999 seconds past the minute. Rounding would stamp it 08, cutting off the
    // fraction keeps 07.
    meeting.startedAt.secondsSince1970 += 0.999;
    // Appending with += joins the id to the last path component; the / operator would begin a new
    // one.
    EXPECT_EQ(Archive::relativeMeetingFolder(meeting), fs::path("2024/03/05/20240305T101507Z_") += meetingID);
}

// Neither the user's language nor another calendar may leak into the path.
TEST(ArchiveFolders, UserLocaleDoesNotChangeTheDigitsOrCalendar) {
    ScopedTimeZone zone("Asia/Bangkok");
    const icu::Locale previous = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    // Under these settings 2024 would be written as the Buddhist year 2567, in Thai digits.
    icu::Locale::setDefault(icu::Locale("th_TH@calendar=buddhist;numbers=thai"), status);
    const char* previousLocale = std::setlocale(LC_ALL, nullptr);
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string savedLocale = previousLocale ? previousLocale : "C";
    std::setlocale(LC_ALL, "");
    // Computed while the changed locales are in force and compared only after both are restored.
    const fs::path folder = Archive::relativeMeetingFolder(meetingAt(meetingID, "2024-03-05T10:15:07Z"));
    std::setlocale(LC_ALL, savedLocale.c_str());
    icu::Locale::setDefault(previous, status);
    EXPECT_EQ(folder, fs::path("2024/03/05/20240305T101507Z_") += meetingID);
}

// Two zones are tried in one process, so a zone remembered from the first pass would fail the
// second. A newly built meeting must pick up the zone in the same way.
TEST(ArchiveFolders, TimeZoneIdentifierIsTheMachinesZone) {
    for (const char* name : {"Europe/Lisbon", "America/New_York"}) {
        ScopedTimeZone zone(name);
        EXPECT_EQ(currentTimeZoneIdentifier(), name);
        EXPECT_EQ(Meeting("Sync", 0, {}).timezone, name);
    }
}

// The id becomes part of the folder's name. A separator in it would add a level, as in "a/b", or
// climb out of the day folder by way of "..", so such an id has to be refused before a path
// exists.
TEST(ArchiveFolders, IdentifiersThatWouldLeaveTheDayFolderAreRefused) {
    for (const char* id : {"", "../../../elsewhere", "a/b"}) {
        EXPECT_THROW(Archive::relativeMeetingFolder(meetingAt(id, "2024-03-05T10:15:07Z")), CatalogError) << id;
    }
}

// A case without a quality shows the defaults that the event text falls back on. The flag decides
// whether the meeting carries detection metadata.
struct CreatedCase {
    std::string name;
    bool detected;
    std::optional<RecordingQuality> quality;
    std::string detail;
};

TEST(ArchiveCreate, CreatesFolderManifestAndCreatedEvent) {
    test::TemporaryFolder temporary;
    ScopedTimeZone zone("America/New_York");
    const Archive archive(temporary.path() / "Library");
    Meeting meeting = meetingAt(meetingID, "2024-03-05T04:30:00Z", "Standup");
    meeting.state = SessionState::recording;

    const fs::path folder = archive.create(meeting);
    // The meeting starts at 04:30 UTC on the 5th, which is still the 4th in New York.
    EXPECT_EQ(folder, archive.root() / "2024/03/04/20240305T043000Z_6F9619FF-8B86-4011-B42D-00C04FC964FF");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(Archive::read(folder), meeting);

    const auto journal = lines(folder / "events.jsonl");
    // Fatal, because the next line indexes the first entry.
    ASSERT_EQ(journal.size(), 1u);
    const auto line = json::parse(journal[0]);
    EXPECT_EQ(line["kind"], "created");
    EXPECT_EQ(line["detail"], "Manual capture; SDR H.264 up to 1080p/15fps; 3000000 bps video target; automatic AAC "
                              "bitrate; 30s segments; app audio may mix browser tabs; selected microphone");
}

TEST(ArchiveCreate, CreatedDetailDescribesModeAndQuality) {
    const std::string tail = "; 30s segments; app audio may mix browser tabs; selected microphone";
    // Detection metadata turns "Manual" into "Automatic". An audio-only quality drops the video
    // part of the text, even though it still holds a resolution, a frame rate and a video bitrate.
    const std::vector<CreatedCase> cases = {
        {"manual, no quality", false, std::nullopt,
         "Manual capture; SDR H.264 up to 1080p/15fps; 3000000 bps video target; automatic AAC bitrate" + tail},
        {"automatic, compact", true, RecordingQuality::compact(),
         "Automatic capture; SDR H.264 up to 720p/10fps; 1500000 bps video target; 96000 bps AAC target per track" +
             tail},
        {"4K", false, RecordingQuality(true, RecordingQuality::Resolution::p2160, 60, 20'000'000, 256'000),
         "Manual capture; SDR H.264 up to 2160p/60fps; 20000000 bps video target; 256000 bps AAC target per track" +
             tail},
        {"audio only", false, RecordingQuality(false, RecordingQuality::Resolution::p1440, 30, 6'000'000, 128'000),
         "Manual capture; audio only; 128000 bps AAC target per track" + tail},
    };
    for (const auto& entry : cases) {
        // A new folder for each case keeps its journal to a single line.
        test::TemporaryFolder temporary;
        Meeting meeting("Sync", 0, {});
        meeting.quality = entry.quality;
        if (entry.detected) {
            const MeetingEvidence evidence(
                "native:4321:88", MeetingProvider::zoom, "123456789", MeetingSignal::joined, "Sync", "zoom-ax/2.2.0",
                "in call", DetectionTarget{"us.zoom.xos", 4321, 88, std::nullopt, "Sync", std::nullopt, true},
                Date{1714555800});
            meeting.detection = DetectionMetadata("occurrence", evidence, "automatic");
        }
        const fs::path folder = Archive(temporary.path()).create(meeting);
        const auto journal = lines(folder / "events.jsonl");
        ASSERT_EQ(journal.size(), 1u) << entry.name;
        EXPECT_EQ(json::parse(journal[0])["detail"], entry.detail) << entry.name;
    }
}

// The id and the start are unchanged, so the second call arrives at the same path. It replaces the
// manifest and appends another event, but leaves the other files in the folder alone.
TEST(ArchiveCreate, SecondCreateReusesTheFolder) {
    test::TemporaryFolder temporary;
    const Archive archive(temporary.path());
    Meeting meeting("Sync", 0, {});
    const fs::path folder = archive.create(meeting);
    writeText(folder / "keep.txt", "kept");
    meeting.warnings.push_back("Second write");
    EXPECT_EQ(archive.create(meeting), folder);
    EXPECT_EQ(Archive::read(folder).warnings, std::vector<std::string>{"Second write"});
    EXPECT_EQ(readFile(folder / "keep.txt"), "kept");
    EXPECT_EQ(lines(folder / "events.jsonl").size(), 2u);
}

TEST(ArchiveCreate, RefusesADayFolderThatLinksOutOfTheLibrary) {
    test::TemporaryFolder temporary;
    ScopedTimeZone zone("UTC");
    const Archive archive(temporary.path() / "Library");
    // The root has to exist before the link can be placed in it under the year's name, the first
    // folder that create would enter.
    fs::create_directories(archive.root());
    fs::create_directories(temporary.path() / "Elsewhere");
    fs::create_directory_symlink(temporary.path() / "Elsewhere", archive.root() / "2024");

    EXPECT_THROW(archive.create(meetingAt(meetingID, "2024-03-05T10:15:07Z")), CatalogError);
    // Refusing is not enough: nothing may have been created through the link before the refusal.
    EXPECT_TRUE(fs::is_empty(temporary.path() / "Elsewhere"));
}

TEST(ArchiveCreate, AFileInTheWayFailsWithTheFileSystemsError) {
    test::TemporaryFolder temporary;
    ScopedTimeZone zone("UTC");
    // A plain file holds the year's name, so no folder can be made below it. The error keeps its
    // errno value, ENOTDIR, instead of becoming a CatalogError.
    writeText(temporary.path() / "2024", "not a folder");
    try {
        Archive(temporary.path()).create(meetingAt(meetingID, "2024-03-05T10:15:07Z"));
        FAIL() << "expected an error";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), ENOTDIR);
    }
}

TEST(ArchiveJournal, LinesCarryExactlyFourKeysInOrder) {
    test::TemporaryFolder temporary;
    const double before = hostUptime();
    Archive::event("segment_committed", "A1B2.mov \"quoted\" / slash", temporary.path());
    Archive::event("discontinuity", "", temporary.path());
    const double after = hostUptime();

    const std::string text = readFile(temporary.path() / "events.jsonl");
    // The whole text has to match, so the two lines must be the only ones, each ended by a line
    // feed, with the keys in alphabetical order and no spaces between them.
    const std::regex shape(R"(\{"detail":"[^\n]*","kind":"[a-z_]+","uptime":[0-9.e+-]+,"utc":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ"\}\n)"
                           R"(\{"detail":"","kind":"discontinuity","uptime":[0-9.e+-]+,"utc":"[0-9TZ:-]{20}"\}\n)");
    EXPECT_TRUE(std::regex_match(text, shape)) << text;

    const auto first = json::parse(lines(temporary.path() / "events.jsonl")[0]);
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(first["detail"], "A1B2.mov \"quoted\" / slash");
    // The journal's uptime must lie between two readings of hostUptime, which holds only if both
    // use the same clock.
    EXPECT_GE(first["uptime"].get<double>(), before);
    EXPECT_LE(first["uptime"].get<double>(), after);
    const Date utc = Date::parseISO8601(first["utc"].get<std::string>());
    // The stamp has whole seconds and is compared with a later reading, so a few seconds of
    // difference are allowed.
    EXPECT_LE(std::abs(utc.secondsSince1970 - Date::now().secondsSince1970), 5);
}

TEST(ArchiveJournal, NeverCreatesTheMeetingFolder) {
    test::TemporaryFolder temporary;
    try {
        Archive::event("created", "", temporary.path() / "missing");
        FAIL() << "expected an error";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
    // The failed append must not have made the folder on its way.
    EXPECT_FALSE(fs::exists(temporary.path() / "missing"));
}

TEST(ArchiveJournal, RefusesAJournalThatIsALinkOrAPipe) {
    test::TemporaryFolder temporary;
    const fs::path meeting = temporary.path() / "meeting";
    fs::create_directories(meeting);
    writeText(temporary.path() / "victim", "untouched");
    // The link's target exists, so an append that followed it would succeed and change a file
    // outside the meeting.
    fs::create_symlink(temporary.path() / "victim", meeting / "events.jsonl");
    EXPECT_THROW(Archive::event("created", "", meeting), CatalogError);
    EXPECT_EQ(readFile(temporary.path() / "victim"), "untouched");

    const fs::path other = temporary.path() / "other";
    fs::create_directories(other);
    ASSERT_EQ(::mkfifo((other / "events.jsonl").c_str(), 0600), 0);
    EXPECT_ANY_THROW(Archive::event("created", "", other)); // no reader: refused, never blocks
}

// Several processes append to one journal at once; every line stays whole.
TEST(ArchiveJournal, ConcurrentAppendsFromSeveralProcessesStayWhole) {
    test::TemporaryFolder temporary;
    constexpr int processes = 4;
    constexpr int eventsEach = 150;
    std::vector<pid_t> children;
    for (int index = 0; index < processes; ++index) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child reports through its exit status alone. It catches everything and leaves with
        // _exit, so it never returns into the test runner or runs destructors, such as the one of
        // the temporary folder it shares with the others.
        if (child == 0) {
            int status = 0;
            try {
                // Each child fills its text with one letter of its own, so bytes from two writers
                // in one line would show up as mixed letters.
                const std::string detail(3000, static_cast<char>('a' + index));
                for (int event = 0; event < eventsEach; ++event) {
                    Archive::event("segment_committed", detail, temporary.path());
                }
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
        children.push_back(child);
    }
    // All writers must have ended before the journal is read, or lines could still be missing.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto journal = lines(temporary.path() / "events.jsonl");
    // Four processes with 150 events each make 600 lines; a lost or split line changes the count.
    ASSERT_EQ(journal.size(), static_cast<std::size_t>(processes * eventsEach));
    std::vector<int> perProcess(processes, 0);
    for (const auto& line : journal) {
        const auto event = json::parse(line);
        const std::string detail = event["detail"];
        ASSERT_EQ(detail.size(), 3000u);
        ASSERT_EQ(detail.find_first_not_of(detail[0]), std::string::npos);
        // The letter gives the writer's index: "c" minus "a" is 2.
        ++perProcess[detail[0] - 'a'];
    }
    EXPECT_EQ(perProcess, std::vector<int>(processes, eventsEach));
}

// Bytes the allocator has handed out and not taken back.
std::size_t bytesInUse() {
    // Counts blocks on the heap and blocks mapped on their own. The allocator may map large ones
    // directly, so a leak of a megabyte at a time could be missed by looking at the heap figure
    // alone.
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A document whose encoding fails part way (its creation time cannot be
// written) used to leak what its encoding had built so far, once per
// attempt: here a megabyte each time.
TEST(ArchiveEncode, AFailedEncodingFreesWhatItBuilt) {
    test::TemporaryFolder temporary;
    TranscriptDocument document("rev-1", "meeting-1", "microphone", std::string(1 << 20, 'm'), "en", {});
    // More than thirty thousand years after 1970. The megabyte of text above is there to make
    // anything left behind easy to measure.
    document.createdAt = Date{1e12};
    const auto attempt = [&] {
        EXPECT_THROW(Archive::encode(document, temporary.path() / "transcript.json"), json::EncodingError);
    };
    attempt(); // the first attempt may set up what later ones reuse
    const std::size_t before = bytesInUse();
    for (int round = 0; round < 32; ++round) {
        attempt();
    }
    // Losing a megabyte in each of the 32 rounds would add about 32 MiB. The bound of 8 MiB is
    // well below that and still leaves room for the allocator's ordinary variation.
    EXPECT_LT(bytesInUse(), before + (8 << 20));
    EXPECT_FALSE(fs::exists(temporary.path() / "transcript.json"));
}

// A disk that fills during an append: the file-size limit of a child
// process makes the write stop part way through the line, as ENOSPC would.
// The failed append must be taken back, so that the next one, reported as
// written, is a line of its own that readers find.
TEST(ArchiveJournal, AFailedAppendLeavesTheJournalAsItWas) {
    test::TemporaryFolder temporary;
    const fs::path journal = temporary.path() / "events.jsonl";
    Archive::event("created", "first", temporary.path());
    const std::string before = readFile(journal);

    // The size limit and the ignored signal belong to a process, so a child takes them on and the
    // test runner keeps its own.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process. With it ignored, a write beyond the limit fails
        // with EFBIG, which the code can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // The text alone is 500 bytes long, so the line cannot fit into the 40 bytes left after
        // the existing journal.
        limit.rlim_cur = before.size() + 40; // room for part of the line only
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Stays 0 if the append reports success and becomes -1 for an exception of another type,
        // so only a PosixError carrying EFBIG counts as a pass.
        int code = 0;
        try {
            Archive::event("segment_committed", std::string(500, 'x'), temporary.path());
        } catch (const PosixError& error) {
            code = error.code();
        } catch (...) {
            code = -1;
        }
        ::_exit(code == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the append did not fail with EFBIG";
    EXPECT_EQ(readFile(journal), before);

    Archive::event("finalized", "last", temporary.path());
    const auto written = lines(journal);
    // Had part of the failed line stayed behind, the new event would have been glued to it and
    // lost to readers.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(json::parse(written[1])["kind"], "finalized");
}

// Lines torn by a crash or by a writer whose bytes could not be taken back:
// a reader skips them and reads on.
TEST(ArchiveJournal, ReadersSkipTornLinesAndReadOn) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> kinds; // what a reader finds
    };
    const std::string created = R"({"detail":"","kind":"created","uptime":1,"utc":"2024-03-05T09:00:00Z"})";
    const std::string paused = R"({"detail":"","kind":"paused","uptime":2,"utc":"2024-03-05T09:00:01Z"})";
    // The cut at 30 characters falls just after the opening quote of the "uptime" key, so the kind
    // is readable but the line is not valid JSON. When a whole line is glued to such a piece, both
    // are lost, and reading resumes after the next line feed. A last line without its line feed is
    // not counted even when its JSON is complete, as the line feed is what marks an event as fully
    // written.
    const std::vector<Case> cases = {
        {"empty journal", "", {}},
        {"whole lines", created + "\n" + paused + "\n", {"created", "paused"}},
        {"torn last line", created + "\n" + paused.substr(0, 30), {"created"}},
        {"last line without its line feed", created + "\n" + paused, {"created"}},
        {"torn line before whole ones", paused.substr(0, 30) + "\n" + created + "\n", {"created"}},
        {"torn line glued to the next", created + "\n" + paused.substr(0, 30) + created + "\n" + paused + "\n",
         {"created", "paused"}},
        {"a line that is not an object", created + "\n[1,2]\n\n" + paused + "\n", {"created", "paused"}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        test::TemporaryFolder temporary;
        writeText(temporary.path() / "events.jsonl", entry.text);
        std::vector<std::string> kinds;
        // Events come back in the order of the file, so the kinds can be compared as a list.
        for (const auto& line : Archive::events(temporary.path())) {
            kinds.push_back(line["kind"]);
        }
        EXPECT_EQ(kinds, entry.kinds);
    }
}

TEST(ArchiveJournal, ReadingAFolderWithoutAJournalFindsNoEvents) {
    test::TemporaryFolder temporary;
    EXPECT_TRUE(Archive::events(temporary.path()).empty());
    // The link's target does not exist. It must still be refused as a link and not be taken for a
    // missing journal, which would give an empty list.
    fs::create_symlink(temporary.path() / "elsewhere.jsonl", temporary.path() / "events.jsonl");
    EXPECT_THROW(Archive::events(temporary.path()), CatalogError);
}

TEST(ArchiveHash, MatchesSha256sum) {
    test::TemporaryFolder temporary;
    // Three chunks of 1 MiB and seven bytes more, so the last read is a short one. The file of
    // exactly one chunk covers the other edge, where nothing follows a full read.
    std::string large(3 * 1048576 + 7, '\0');
    for (std::size_t index = 0; index < large.size(); ++index) {
        // Gives the bytes a varied pattern, so that a chunk skipped, repeated or read out of order
        // changes the digest.
        large[index] = static_cast<char>((index * 2654435761u) >> 13);
    }
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""}, {"abc", "abc"}, {"exactly one chunk", std::string(1048576, 'm')}, {"large", large}};
    for (const auto& [name, content] : files) {
        const fs::path file = temporary.path() / name;
        writeText(file, content);
        const std::string digest = Archive::hash(file);
        EXPECT_EQ(digest.size(), 64u);
        EXPECT_EQ(digest, sha256sum(file)) << name;
    }
    // The well-known SHA-256 digest of no input, a check that does not depend on the sha256sum
    // tool.
    EXPECT_EQ(Archive::hash(temporary.path() / "empty"),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_THROW(Archive::hash(temporary.path() / "missing"), PosixError);
}

// A media digest reads only a regular file: a link could lead the read out
// of the library and a FIFO or device would stall it (and the recovery or
// self-test waiting on it). Each is refused at once.
TEST(ArchiveHash, RefusesWhatIsNotARegularFileWithoutBlocking) {
    test::TemporaryFolder temporary;
    writeText(temporary.path() / "real.mov", "media");
    // Columns: the kind, and how to make one (returning where it is).
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& at)> make;
    };
    const Case cases[] = {
        {"symbolic link",
         [&](const fs::path& at) {
             fs::create_symlink(temporary.path() / "real.mov", at);
             return at;
         }},
        {"FIFO",
         [](const fs::path& at) {
             test::makeNamedPipe(at);
             return at;
         }},
        {"folder",
         [](const fs::path& at) {
             fs::create_directory(at);
             return at;
         }},
        {"device", [](const fs::path&) { return fs::path("/dev/null"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device case ignores the path offered and returns an existing device, which is why
        // the path to test is taken from the result.
        const fs::path planted = c.make(temporary.path() / (std::string(c.name) + ".mov"));
        // Opening a FIFO for reading normally waits for a writer, so the digest runs under a
        // helper that reports whether it returned without that wait.
        EXPECT_TRUE(test::returnsWithoutWaitingOnPipe(planted, [&] {
            try {
                (void)Archive::hash(planted);
                ADD_FAILURE() << "digested";
            } catch (const CatalogError& error) {
                EXPECT_EQ(error.message(), "A saved artifact has an unexpected file type or symbolic link.");
            }
        }));
    }
}

TEST(ArchiveVolume, AvailableBytes) {
    test::TemporaryFolder temporary;
    EXPECT_GT(Archive::availableBytes(temporary.path()), 0);
    // A path that does not exist is an error and does not count as a volume with no space.
    EXPECT_THROW(Archive::availableBytes(temporary.path() / "missing"), PosixError);
}

TEST(ArchiveLocations, DefaultLegacyAndSupportRoots) {
    EXPECT_EQ(Archive::applicationSupportRoot(), xdg::dataHome() / "Mirvak");
    EXPECT_EQ(Archive::legacyRoot(), xdg::dataHome() / "Mirvak" / "Archive");
    EXPECT_EQ(Archive::defaultRoot(), xdg::videosFolder() / "Mirvak");
    // The trash lies inside the archive's own root, and its path is worked out without that root
    // having to exist.
    EXPECT_EQ(Archive("/media/disk/Meetings").trashRoot(), fs::path("/media/disk/Meetings/.trash"));

    const fs::path support = Archive::applicationSupportRoot();
    const fs::path videos = Archive::defaultRoot().parent_path();
    // The default and legacy roots share the application's support folder; any other root uses its
    // parent. Spelling must not matter: "/media/disk/./Meetings/../Talks" is reduced to
    // "/media/disk/Talks", whose parent is "/media/disk". A trailing slash has to go first, as the
    // parent of "/media/disk/Meetings/" would otherwise be "/media/disk/Meetings". The last case
    // shows that lying beside the default root is not enough to share its support folder.
    const std::vector<std::pair<fs::path, fs::path>> cases = {
        {Archive::defaultRoot(), support},
        {Archive::defaultRoot().string() + "/", support},
        {videos / "." / "Mirvak", support},
        {videos / "Mirvak" / ".." / "Mirvak", support},
        {Archive::legacyRoot(), support},
        {Archive::legacyRoot().string() + "//", support},
        {"/media/disk/Meetings", "/media/disk"},
        {"/media/disk/Meetings/", "/media/disk"},
        {"/media/disk/./Meetings/../Talks", "/media/disk"},
        {videos / "Other", videos},
    };
    for (const auto& [root, expected] : cases) {
        EXPECT_EQ(Archive::supportRoot(root), expected) << root;
    }
}

} // namespace
} // namespace mirvak
