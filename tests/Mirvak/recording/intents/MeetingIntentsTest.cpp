// The meeting intents over a real library and catalog: the query in this
// process, and `Mirvak intent` run as a script runs it, a child process
// whose home puts the XDG videos folder somewhere other than ~/Videos, so
// that the lookups prove they read the library the application opens.
#include "Mirvak/catalog/MeetingAutomationExportFormat.h"
#include "Mirvak/recording/automation/MeetingEntityDisplay.h"
#include "Mirvak/recording/automation/MeetingEntityQuery.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <iterator>
#include <sstream>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// 10:00 UTC on 16 December 2026.
const Date weeklySyncStart = Date::parseISO8601("2026-12-16T10:00:00Z");

// Read as binary so that exports compare byte for byte. A file that cannot be opened reads as an
// empty string, which the callers' content checks then reject.
std::string readFile(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

// Creates the parent folders and replaces what the file held. The stream is a temporary, so it is
// closed at the end of the statement and the bytes are there before a child process looks for
// them.
void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Line ends are dropped and a final newline adds no empty line: "a\nb\n" gives two entries and
// empty output gives none. Tests for which blank lines or the last newline matter compare the raw
// output instead.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        result.push_back(line);
    }
    return result;
}

struct IntentRun {
    // Stays -1 when the child ended without an exit code, so such a run cannot pass for success or
    // for one of the expected refusals.
    int status = -1;
    std::string output;
    std::string errors;
};

// Each test gets a home folder of its own. Meetings are written straight into the library below
// it, then read either by a catalog in this process or by the program started through run().
class MeetingIntentsTest : public testing::Test {
protected:
    MeetingIntentsTest() {
        // The user's videos folder is "Filme", as a German desktop names it.
        writeFile(home.path() / ".config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
        // The folder has to exist before a test stores meetings or opens a catalog on it.
        fs::create_directories(library());
    }

    // Must name the same folder as the XDG_VIDEOS_DIR entry written above. If the two differ, the
    // child looks in another place and finds none of the meetings added here.
    fs::path library() const { return home.path() / "Filme/Mirvak"; }

    // A meeting of the library with two microphone sources; `seconds` of
    // saved segments (none for 0).
    fs::path addMeeting(const std::string& title, Date startedAt, SessionState state = SessionState::finalized,
                        double seconds = 0, std::optional<MeetingProvider> provider = std::nullopt) const {
        // Both sources are listed for each meeting, so a test can attach a transcript to either
        // one; the last argument names "mic/main".
        Meeting meeting(title, 100.0,
                        {Source{"mic/main", "Built-in microphone", "microphone"},
                         Source{"mic/guest", "Guest microphone", "microphone"}},
                        std::string("mic/main"));
        meeting.startedAt = startedAt;
        meeting.state = state;
        // One segment covers the whole time, so 754.5 here comes back as a duration of 754.5. With
        // 0 there is no segment and the duration is 0.
        if (seconds > 0) {
            meeting.segments.push_back(
                {"SEG1", "mic/main", "mic-0001.mov", 0, seconds, 1000, std::string(64, 'a')});
        }
        // Without a provider no detection is stored, and the query then names the provider
        // "Manual".
        if (provider) {
            MeetingEvidence evidence;
            evidence.provider = *provider;
            meeting.detection = DetectionMetadata("occurrence-1", evidence, "automatic");
        }
        // Returns the meeting's folder, which the helpers below and the export tests take as their
        // handle.
        return Archive(library()).create(meeting);
    }
    // Read from the stored meeting on each call, so the folder must still be in place. A test that
    // moves the meeting away has to take the identifier first.
    static std::string id(const fs::path& folder) { return Archive::read(folder).id(); }

    // A transcript revision of `source` with one utterance per text.
    static void addTranscript(const fs::path& folder, const std::string& revision, const std::string& source,
                              const std::vector<std::string>& texts) {
        std::vector<TranscriptUtterance> utterances;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // Utterances are numbered from u1 and start one second apart, each lasting half a
            // second: the second text runs from 1.0 to 1.5. They are therefore in order and never
            // overlap.
            utterances.push_back({"u" + std::to_string(i + 1), double(i), double(i) + 0.5, texts[i], std::nullopt,
                                  std::nullopt});
        }
        // The document carries the identifier of the meeting it is saved into. Two tracks of one
        // meeting need different revisions and sources, as in R1 for mic/main and R2 for
        // mic/guest.
        TranscriptDocument document(revision, Archive::read(folder).id(), source, "whisper-small", "en", utterances);
        TranscriptArtifacts::save(document, folder);
    }

    // Runs the real executable with "intent" put before the given arguments and returns its exit
    // status, output and error text. Meetings must be on disk before the call, since the child
    // shares nothing else with the test.
    IntentRun run(std::vector<std::string> arguments) const {
        ChildProcess::Options options;
        options.executable = MIRVAK_EXECUTABLE;
        options.arguments = {"intent"};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        // Starts from this process's environment so the child keeps what it needs to start, then
        // replaces whatever would change the results.
        auto environment = ChildProcess::currentEnvironment();
        // HOME and the XDG folders point into the temporary home. With the real ones the child
        // would read the settings and meetings of the person running the tests.
        environment["HOME"] = home.path().string();
        environment["XDG_CONFIG_HOME"] = (home.path() / ".config").string();
        environment["XDG_DATA_HOME"] = (home.path() / ".local/share").string();
        // The German locale gives dates such as 16.12.2026, 10:00 in the expected lines, and UTC
        // keeps the hour at 10 on any machine. The error texts are expected in English all the
        // same.
        environment["LC_ALL"] = "de_DE.UTF-8";
        environment["TZ"] = "UTC";
        options.environment = environment;
        const ChildProcess::Output output = ChildProcess::run(options);
        return {output.status.code.value_or(-1), output.standardOutput, output.standardError};
    }

    test::TemporaryFolder home;
};

// --- The query ---------------------------------------------------------------

TEST_F(MeetingIntentsTest, SuggestionsAreTheTwentyNewestFinishedMeetings) {
    // name, finished meetings, how many are suggested
    const struct {
        const char* name;
        int finished;
        std::size_t suggested;
    } cases[] = {{"more than twenty", 25, 20}, {"exactly twenty", 20, 20}, {"a few", 3, 3}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // The library is emptied for each case, or the meetings of the case before would be
        // counted too.
        fs::remove_all(library());
        fs::create_directories(library());
        for (int i = 0; i < item.finished; ++i) {
            // Each meeting starts an hour before the previous one, so Meeting 0 is the newest.
            // With 25 of them the list has to end at Meeting 19, and Meetings 20 to 24 drop out.
            addMeeting("Meeting " + std::to_string(i), Date{weeklySyncStart.secondsSince1970 - 3600.0 * i});
        }
        // Never listed, however recent.
        addMeeting("Still recording", Date{weeklySyncStart.secondsSince1970 + 60}, SessionState::recording);
        // Both unfinished meetings are newer than Meeting 0. If either were let through, it would
        // take the first place and fail the check on the front title.
        addMeeting("Paused", Date{weeklySyncStart.secondsSince1970 + 120}, SessionState::paused);
        CatalogService catalog{Archive(library())};
        const auto suggested = MeetingEntityQuery(catalog).suggestedEntities();
        // Also guards front() and back(), which must not be called on an empty list.
        ASSERT_EQ(suggested.size(), item.suggested);
        EXPECT_EQ(suggested.front().title, "Meeting 0");
        EXPECT_EQ(suggested.back().title, "Meeting " + std::to_string(item.suggested - 1));
    }
}

TEST_F(MeetingIntentsTest, EntitiesByIdentifierFollowTheGivenOrder) {
    const std::string a = id(addMeeting("A", weeklySyncStart));
    const std::string b = id(addMeeting("B", Date{weeklySyncStart.secondsSince1970 + 60}));
    CatalogService catalog{Archive(library())};
    const MeetingEntityQuery query(catalog);
    std::vector<std::string> titles;
    // A repeated identifier yields its meeting again and an unknown one is left out without an
    // error. Four identifiers therefore give three titles, and sorting or removing duplicates
    // would break the order B, A, B.
    for (const MeetingEntity& entity : query.entitiesFor({b, a, b, "NO-SUCH-MEETING"})) {
        titles.push_back(entity.title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"B", "A", "B"}));
    // Blank text is no text.
    EXPECT_EQ(query.entitiesMatching("   ").size(), 2u);
}

TEST_F(MeetingIntentsTest, EntityPropertiesAndDisplay) {
    const fs::path manual = addMeeting("Weekly sync", weeklySyncStart);
    // An incomplete meeting can be looked up as well, unlike the recording and paused ones that
    // the suggestions leave out.
    const fs::path zoom = addMeeting("Client call", Date{weeklySyncStart.secondsSince1970 - 86400},
                                     SessionState::incomplete, 754.5, MeetingProvider::zoom);
    CatalogService catalog{Archive(library())};
    const auto entities = MeetingEntityQuery(catalog).entitiesFor({id(manual), id(zoom)});
    // The entries are read by index below, so a missing one has to end the test here.
    ASSERT_EQ(entities.size(), 2u);
    EXPECT_EQ(entities[0].provider, "Manual");
    EXPECT_EQ(entities[0].duration, 0);
    EXPECT_EQ(entities[1].provider, "zoom");
    EXPECT_EQ(entities[1].duration, 754.5);

    const nlohmann::json json = MeetingEntityDisplay::json(entities[1], "en_US");
    EXPECT_EQ(json.at("id"), id(zoom));
    EXPECT_EQ(json.at("title"), "Client call");
    // The start is 86400 seconds before the weekly sync, hence 15 December. The JSON date is ISO
    // 8601 in UTC even though a display locale is passed.
    EXPECT_EQ(json.at("date"), "2026-12-15T10:00:00Z");
    EXPECT_EQ(json.at("duration"), 754.5);
    EXPECT_EQ(json.at("provider"), "zoom");
    EXPECT_EQ(json.at("hasTranscript"), false);
    EXPECT_EQ(json.at("hasSummary"), false);

    // Export formats are read by their exact raw values only.
    EXPECT_EQ(parseMeetingAutomationExportFormat("notes"), MeetingAutomationExportFormat::notes);
    EXPECT_EQ(parseMeetingAutomationExportFormat("transcript"), MeetingAutomationExportFormat::transcript);
    // The match is case sensitive; the export command turns the same word down with status 2 in
    // the last test.
    EXPECT_EQ(parseMeetingAutomationExportFormat("Notes"), std::nullopt);
}

// --- Lookups through `Mirvak intent` ----------------------------------------

TEST_F(MeetingIntentsTest, FindMeetingsByDatesAndText) {
    const fs::path sync = addMeeting("Weekly sync", weeklySyncStart);
    const fs::path budget = addMeeting("Budget review", Date{weeklySyncStart.secondsSince1970 - 86400});
    // The word flamingo is in no title, so a search that finds this meeting must have read the
    // transcript.
    addTranscript(budget, "R1", "mic/main", {"We agreed on the flamingo campaign."});
    // A line is identifier, title and local start, parted by tabs. The child's locale and time
    // zone decide the last part.
    const std::string syncLine = id(sync) + "\tWeekly sync\t16.12.2026, 10:00";
    const std::string budgetLine = id(budget) + "\tBudget review\t15.12.2026, 10:00";

    // name, arguments after find-meetings, exit status, lines out, error text
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        // Three results are told apart: 0 for success, even with nothing found; 1 for a request
        // that was understood but refused; 2 for arguments that cannot be read.
        int status;
        std::vector<std::string> out;
        std::string errors;
    } cases[] = {
        {"everything, newest first", {}, 0, {syncLine, budgetLine}, ""},
        {"from equal to through", {"--from", "2026-12-16T10:00:00Z", "--through", "2026-12-16T10:00:00Z"}, 0, {syncLine}, ""},
        {"from one second after through",
         {"--from", "2026-12-16T10:00:01Z", "--through", "2026-12-16T10:00:00Z"},
         1,
         {},
         "The start date must be before the end date.\n"},
        {"only from", {"--from", "2026-12-16T09:00:00+00:00"}, 0, {syncLine}, ""},
        {"only through", {"--through", "2026-12-16T09:59:59Z"}, 0, {budgetLine}, ""},
        {"a title word, any case", {"--text", "WEEKLY"}, 0, {syncLine}, ""},
        {"a word only in a transcript", {"--text", "flamingo"}, 0, {budgetLine}, ""},
        {"nothing found is no error", {"--text", "pelican"}, 0, {}, ""},
        {"a date that is not ISO 8601", {"--from", "yesterday"}, 2, {}, "Mirvak intent find-meetings: --from takes a date such as 2026-12-16T10:00:00Z, not \"yesterday\"\n"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        std::vector<std::string> arguments{"find-meetings"};
        arguments.insert(arguments.end(), item.arguments.begin(), item.arguments.end());
        const IntentRun result = run(arguments);
        EXPECT_EQ(result.status, item.status) << result.errors;
        // Compared in order, so this also checks newest first. The range includes both ends: from
        // and through set to the same instant still find the meeting that starts then.
        EXPECT_EQ(lines(result.output), item.out);
        EXPECT_EQ(result.errors, item.errors);
    }

    // The same entities as JSON, one object a line.
    const IntentRun json = run({"meetings", "--matching", "flamingo", "--json"});
    // Ends the test before the output is parsed, since parsing text that is not JSON throws.
    ASSERT_EQ(json.status, 0) << json.errors;
    const auto found = lines(json.output);
    ASSERT_EQ(found.size(), 1u);
    const nlohmann::json entity = nlohmann::json::parse(found[0]);
    EXPECT_EQ(entity.at("id"), id(budget));
    EXPECT_EQ(entity.at("hasTranscript"), true);
    // The subtitle follows the child's German locale, unlike the ISO date in the same object.
    EXPECT_EQ(entity.at("displaySubtitle"), "15.12.2026, 10:00");

    // Of the two finished meetings the later one is printed, in the same form as a line of the
    // list.
    const IntentRun latest = run({"latest-meeting"});
    EXPECT_EQ(latest.output, syncLine + "\n");
}

TEST_F(MeetingIntentsTest, LatestMeetingNeedsAFinishedOne) {
    // The library is not empty: its one meeting is still being recorded, which must not count as
    // the latest.
    addMeeting("Being recorded", weeklySyncStart, SessionState::recording);
    const IntentRun latest = run({"latest-meeting"});
    EXPECT_EQ(latest.status, 1);
    EXPECT_EQ(latest.output, "");
    EXPECT_EQ(latest.errors, "There are no finished meetings in the archive.\n");
}

TEST_F(MeetingIntentsTest, TranscriptAndSummaryTexts) {
    const fs::path two = addMeeting("Two microphones", weeklySyncStart);
    // Two revisions on two sources give the two tracks that the first case expects in one text.
    addTranscript(two, "R1", "mic/main", {"Good morning.", "Let us start."});
    addTranscript(two, "R2", "mic/guest", {"Second track here."});
    const fs::path none = addMeeting("Silent", Date{weeklySyncStart.secondsSince1970 - 60});
    const fs::path recording = addMeeting("Live", Date{weeklySyncStart.secondsSince1970 + 60},
                                          SessionState::recording);
    const fs::path trashed = addMeeting("Trashed later", Date{weeklySyncStart.secondsSince1970 - 120});
    // Taken before the move, because id() reads the meeting from its folder.
    const std::string trashedID = id(trashed);
    // The summary request then names a meeting that did exist, and gets an answer of its own
    // rather than the one for a missing summary.
    Archive(library()).moveToTrash(trashed, trashedID);

    // name, arguments, exit status, standard output, standard error
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string errors;
    } cases[] = {
        {"tracks joined by one empty line", {"transcript", "--meeting", id(two)}, 0, "Good morning.\nLet us start.\n\nSecond track here.\n", ""},
        {"no transcript yet", {"transcript", "--meeting", id(none)}, 1, "", "This meeting has no transcript yet. Request transcription and try again after processing finishes.\n"},
        {"no summary yet", {"summary", "--meeting", id(none)}, 1, "", "This meeting has no summary yet. Request summarization and try again after processing finishes.\n"},
        {"a summary after the meeting went to the Trash", {"summary", "--meeting", trashedID}, 1, "", "This meeting is no longer in the live archive.\n"},
        {"a meeting still recording", {"transcript", "--meeting", id(recording)}, 1, "", "Finish recording before exporting this meeting.\n"},
        {"no meeting given", {"summary"}, 2, "", "Mirvak intent summary: missing --meeting\n"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const IntentRun result = run(item.arguments);
        EXPECT_EQ(result.status, item.status);
        // The whole output is compared, not its lines, so the single empty line between tracks and
        // the one newline at the end are checked as well.
        EXPECT_EQ(result.output, item.out);
        EXPECT_EQ(result.errors, item.errors);
    }
}

// --- Export -------------------------------------------------------------------

TEST_F(MeetingIntentsTest, ExportWritesTheFileIntoTheFolderUnderItsOwnName) {
    const fs::path sync = addMeeting("Weekly sync", weeklySyncStart);
    addTranscript(sync, "R1", "mic/main", {"Welcome to the weekly sync."});
    const fs::path out = home.path() / "Exports";
    // The command does not create the output folder; one that is missing is refused, as the next
    // test shows.
    fs::create_directories(out);

    // No format is given, so this also checks that notes are the default.
    const IntentRun notes = run({"export-meeting", "--meeting", id(sync), "--output", out.string()});
    ASSERT_EQ(notes.status, 0) << notes.errors;
    // The notes are named after the meeting's date and title, and the path printed on standard
    // output is the full one, so a script can use it directly.
    const fs::path notesFile = out / "2026-12-16 Weekly sync.md";
    EXPECT_EQ(notes.output, notesFile.string() + "\n");
    const std::string markdown = readFile(notesFile);
    EXPECT_TRUE(markdown.starts_with("# Weekly sync\n")) << markdown;
    EXPECT_NE(markdown.find("> Welcome to the weekly sync"), std::string::npos) << markdown;

    const IntentRun vtt =
        run({"export-meeting", "--meeting", id(sync), "--format", "transcript", "--output", out.string()});
    ASSERT_EQ(vtt.status, 0) << vtt.errors;
    // The WebVTT file has a fixed name without the title. A second export into the same folder
    // would meet the first file, which is refused rather than replaced.
    const std::string subtitles = readFile(out / "transcript.vtt");
    EXPECT_TRUE(subtitles.starts_with("WEBVTT")) << subtitles;
    EXPECT_NE(subtitles.find("Welcome to the weekly sync."), std::string::npos);

    // "-" hands the same bytes to standard output and writes nothing.
    const IntentRun piped = run({"export-meeting", "--meeting", id(sync), "--format", "transcript", "--output", "-"});
    EXPECT_EQ(piped.status, 0);
    // Compared with the file written before, so the piped export must match it to the byte.
    EXPECT_EQ(piped.output, subtitles);

    // No temporary file is left behind.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives entries in no set order, so the names are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    // Exactly two names: the piped export added no third file, not even one called "-".
    EXPECT_EQ(names, (std::vector<std::string>{"2026-12-16 Weekly sync.md", "transcript.vtt"}));
}

TEST_F(MeetingIntentsTest, ExportRefusals) {
    // Three meetings with one, two and no transcripts. WebVTT needs exactly one, so the last two
    // are refused for different reasons, while the first fails in its rows only because of the
    // output location.
    const fs::path sync = addMeeting("Weekly sync", weeklySyncStart);
    addTranscript(sync, "R1", "mic/main", {"First track."});
    const fs::path two = addMeeting("Two tracks", Date{weeklySyncStart.secondsSince1970 - 60});
    addTranscript(two, "R1", "mic/main", {"One."});
    addTranscript(two, "R2", "mic/guest", {"Two."});
    const fs::path silent = addMeeting("Silent", Date{weeklySyncStart.secondsSince1970 - 120});
    const fs::path out = home.path() / "Exports";

    // name, arrangement of the output folder, meeting, format, output, error
    // text; each row's folder starts empty and must look the same after.
    const struct {
        const char* name;
        // Called after the output folder has been emptied and before the first snapshot, so what
        // it puts there counts as the state to be kept.
        std::function<void()> arrange;
        fs::path meeting;
        std::string format;
        fs::path output;
        std::string errors;
    } cases[] = {
        {"two transcripts as WebVTT", [] {}, two, "transcript", out,
         "WebVTT export requires one transcript track. Use meeting notes for multiple tracks.\n"},
        {"no transcript as WebVTT", [] {}, silent, "transcript", out,
         "This meeting has no transcript yet. Request transcription and try again after processing finishes.\n"},
        {"nothing to put into notes", [] {}, silent, "notes", out,
         "This meeting has nothing to export yet: no saved notes, summary, transcript or action items. Request "
         "transcription and try again after processing finishes.\n"},
        {"an existing file is never replaced", [&] { writeFile(out / "transcript.vtt", "mine"); }, sync,
         "transcript", out,
         "\u201ctranscript.vtt\u201d already exists in that folder. Choose another folder, or move the file away "
         "first.\n"},
        {"a link at the name is not followed",
         [&] { fs::create_symlink(home.path() / "elsewhere.vtt", out / "transcript.vtt"); }, sync, "transcript", out,
         "\u201ctranscript.vtt\u201d already exists in that folder. Choose another folder, or move the file away "
         "first.\n"},
        {"a folder inside the library", [] {}, sync, "notes", library(),
         "Choose an export location outside Mirvak\u2019s archive so saved recordings and notes stay unchanged.\n"},
        {"a folder that does not exist", [] {}, sync, "notes", out / "missing",
         "Choose an existing folder for the export.\n"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Removes what the row before left behind. A link in the folder is deleted itself, without
        // touching what it points to.
        fs::remove_all(out);
        fs::create_directories(out);
        item.arrange();
        // Maps each path to its kind or, for a plain file, to its contents. That way an added,
        // removed or changed file shows up as a difference.
        std::map<std::string, std::string> before;
        for (const fs::path& folder : {out, library()}) {
            for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                // The link test has to come first, because the other checks follow links. The link
                // of the symlink row points to nothing, so it would otherwise be read like an
                // empty file.
                before[entry.path().string()] = entry.is_symlink() ? "link" : entry.is_directory() ? "folder"
                                                                                                   : readFile(entry.path());
            }
        }
        // The identifier is read from the folder here, so the same rows work for each meeting.
        const IntentRun result = run({"export-meeting", "--meeting", id(item.meeting), "--format", item.format,
                                      "--output", item.output.string()});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, item.errors);
        // Taken in the same way as the first snapshot; the two are comparable only while both
        // loops record entries alike.
        std::map<std::string, std::string> after;
        for (const fs::path& folder : {out, library()}) {
            for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                after[entry.path().string()] = entry.is_symlink() ? "link" : entry.is_directory() ? "folder"
                                                                                                  : readFile(entry.path());
            }
        }
        // Covers the library as well as the output folder: a refused export must leave the stored
        // meetings as they were.
        EXPECT_EQ(after, before);
        // The link's target lies outside both snapshots, so a write through the link would go
        // unnoticed without this check.
        EXPECT_FALSE(fs::exists(home.path() / "elsewhere.vtt"));
    }

    // With "-" no output folder can be at fault, so the format is the one thing left to refuse. It
    // gives status 2, a wrong argument, where the rows above give 1.
    const IntentRun format = run({"export-meeting", "--meeting", id(sync), "--format", "Notes", "--output", "-"});
    EXPECT_EQ(format.status, 2);
    EXPECT_EQ(format.errors, "Mirvak intent export-meeting: --format is notes or transcript, not \"Notes\"\n");
}

} // namespace
} // namespace mirvak
