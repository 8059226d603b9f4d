/*
 * Fixes the stored form of a meeting manifest and the values computed from a meeting. Decoding
 * tests start from one JSON manifest with all optional sections filled in, change a single thing
 * and check whether it still decodes. Tests of computed values build small meetings by hand and
 * set only the fields that matter. The golden file and sidecar tests go through Archive and a
 * temporary folder, so they cover the bytes on disk as well as the values.
 */
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::readFile;

// A manifest as another process would have written it: every key present,
// nested records included.
nlohmann::json fullManifest() {
    // Written back, the decoded meeting must equal this document, so the values have to be ones
    // that survive unchanged: whole-second dates, and a quality that normalizing leaves alone. Key
    // order does not matter for that comparison. Many rows below erase or alter keys by name, so a
    // key removed here would turn such a row into a test of nothing.
    return nlohmann::json::parse(R"({
      "automaticMicrophones": true,
      "calendarEvent": {
        "accepted": true, "allDay": false, "attendees": [{"email": "ana@example.com", "isSelf": false, "name": "Ana"}],
        "calendarID": "work", "declined": false, "end": "2024-05-01T10:00:00Z", "id": "ev-1",
        "joinURL": "https://meet.example.com/abc", "provider": "google", "start": "2024-05-01T09:30:00Z",
        "title": "Planning"
      },
      "calendarLinkReviewed": false,
      "detection": {
        "evidence": {"schemaVersion": 1, "channelID": "browser:chrome:default:7", "provider": "meet", "meetingID": "abc-defg-hij", "signal": "joined",
                     "title": "Planning", "adapter": "meet-dom/1.0", "reason": "in call",
                     "observedAt": "2024-05-01T09:29:58Z",
                     "target": {"bundleID": "com.google.Chrome", "title": "Meet", "tabActive": true}},
        "occurrenceID": "occ-1",
        "startMode": "automatic"
      },
      "hostStart": 5021.25,
      "id": "6F9619FF-8B86-4011-B42D-00C04FC964FF",
      "postRecordingProcessing": {"requestedAt": "2024-05-01T10:05:00Z", "summarySettingsFingerprint": "ab12"},
      "primaryMic": "microphone",
      "quality": {"audioBitrate": 96000, "frameRate": 10, "recordsVideo": true, "resolution": "p720",
                  "videoBitrate": 1500000},
      "recordingOptions": {"applicationAudio": true, "microphone": true, "transcription": true, "video": true},
      "schemaVersion": 1,
      "segments": [
        {"bytes": 1048576, "duration": 30, "file": "0E1C6B5D-2C55-4C5B-8E0B-9B1D0A0C1D2E.mov",
         "id": "A1B2C3D4-0000-4000-8000-000000000001",
         "sha256": "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "sourceID": "meeting_view",
         "start": 0.5}
      ],
      "sources": [
        {"id": "meeting_view", "kind": "video", "name": "Meeting window"},
        {"id": "application_audio", "kind": "audio", "name": "Application audio"},
        {"id": "microphone", "kind": "microphone", "name": "Microphone"}
      ],
      "startedAt": "2024-05-01T09:30:00Z",
      "state": "finalized",
      "timezone": "Europe/Lisbon",
      "title": "Planning",
      "titleEditedByUser": true,
      "warnings": ["No committed samples for Microphone"]
    })");
}

TEST(Meeting, NewMeetingStartsRecordingWithFreshIdentity) {
    // The constructor reads the clock itself, so the start can only be checked against readings
    // taken just before and just after.
    const double before = Date::now().secondsSince1970;
    // Four options are switched on but three sources are expected below, because transcription is
    // an option without a source of its own.
    Meeting meeting("Weekly sync", 42.5, RecordingOptions{true, true, true, true}.sources(true), "microphone");
    const double after = Date::now().secondsSince1970;

    EXPECT_EQ(meeting.schemaVersion(), 1);
    auto parsed = Uuid::parse(meeting.id());
    // Needed before the dereference in the next check.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->text(), meeting.id()) << "the id is the upper-case canonical text";
    EXPECT_EQ(meeting.title(), "Weekly sync");
    EXPECT_GE(meeting.startedAt.secondsSince1970, before);
    EXPECT_LE(meeting.startedAt.secondsSince1970, after);
    // The constructor fills the zone without being given one, so the test asks only that it is not
    // empty.
    EXPECT_FALSE(meeting.timezone.empty());
    EXPECT_EQ(meeting.hostStart, 42.5);
    EXPECT_EQ(meeting.state, SessionState::recording);
    EXPECT_EQ(meeting.sources.size(), 3u);
    EXPECT_EQ(meeting.primaryMic, "microphone");
    EXPECT_TRUE(meeting.segments.empty());
    EXPECT_TRUE(meeting.warnings.empty());
    // The same title and host start still give another id, so identity does not come from the
    // arguments.
    EXPECT_NE(Meeting("Weekly sync", 42.5, {}).id(), meeting.id());
}

// The exact file another deliverable will read: sorted keys, the stored
// pretty form, whole-second UTC date, and none of the optional keys.
TEST(Meeting, NewManifestWithoutOptionalKeysMatchesGoldenFile) {
    test::TemporaryFolder folder;
    Meeting meeting("Weekly sync", 1234.5, {{"meeting_view", "Meeting window", "video"}});
    // The constructor's own time and zone are replaced by fixed ones, otherwise the expected text
    // would change from run to run. The fraction .75 is there to be dropped.
    meeting.startedAt = Date{1714555800.75}; // 2024-05-01T09:30:00.75Z
    meeting.timezone = "Europe/Lisbon";
    Archive::save(meeting, folder.path());

    // The id is random and is spliced in from the meeting. Other details are fixed by hand: a
    // space on both sides of the colon, empty arrays as [], the slash in the zone written with a
    // backslash before it, and no newline after the closing brace.
    const std::string expected = "{\n"
                                 "  \"hostStart\" : 1234.5,\n"
                                 "  \"id\" : \"" + meeting.id() + "\",\n"
                                 "  \"schemaVersion\" : 1,\n"
                                 "  \"segments\" : [],\n"
                                 "  \"sources\" : [\n"
                                 "    {\n"
                                 "      \"id\" : \"meeting_view\",\n"
                                 "      \"kind\" : \"video\",\n"
                                 "      \"name\" : \"Meeting window\"\n"
                                 "    }\n"
                                 "  ],\n"
                                 "  \"startedAt\" : \"2024-05-01T09:30:00Z\",\n"
                                 "  \"state\" : \"recording\",\n"
                                 "  \"timezone\" : \"Europe\\/Lisbon\",\n"
                                 "  \"title\" : \"Weekly sync\",\n"
                                 "  \"warnings\" : []\n"
                                 "}";
    // Compares text and not parsed JSON, because spacing, escaping and key order are part of what
    // is promised here.
    EXPECT_EQ(readFile(folder.path() / "manifest.json"), expected);

    const Meeting read = Archive::read(folder.path());
    EXPECT_EQ(read.startedAt, Date{1714555800}) << "the fraction is dropped, not rounded";
    EXPECT_EQ(read.id(), meeting.id());
    // The optionals are tested for presence, so one that came back as false or empty text would
    // fail too.
    EXPECT_FALSE(read.primaryMic || read.automaticMicrophones || read.detection || read.calendarEvent ||
                 read.calendarLinkReviewed || read.titleEditedByUser || read.recordingOptions ||
                 read.postRecordingProcessing || read.quality);
}

TEST(Meeting, FullManifestSurvivesReadAndWrite) {
    const Meeting meeting = Meeting::fromJSON(fullManifest());
    EXPECT_EQ(meeting.id(), "6F9619FF-8B86-4011-B42D-00C04FC964FF");
    EXPECT_EQ(meeting.state, SessionState::finalized);
    EXPECT_EQ(meeting.startedAt, Date::parseISO8601("2024-05-01T09:30:00Z"));
    // The ASSERT lines in this test guard the dereferences and the indexing that follow them.
    ASSERT_TRUE(meeting.detection.has_value());
    EXPECT_EQ(meeting.detection->evidence.provider, MeetingProvider::meet);
    ASSERT_TRUE(meeting.calendarEvent.has_value());
    EXPECT_EQ(meeting.calendarEvent->provider, CalendarProvider::google);
    ASSERT_EQ(meeting.calendarEvent->attendees.size(), 1u);
    EXPECT_EQ(meeting.calendarEvent->attendees[0].name, "Ana");
    // The stored bitrates, frame rate and resolution are those of the compact preset, so the
    // section must be read as given and not replaced by another preset.
    EXPECT_EQ(meeting.quality, RecordingQuality::compact());
    ASSERT_EQ(meeting.segments.size(), 1u);
    EXPECT_EQ(meeting.segments[0].bytes, 1048576);
    EXPECT_EQ(meeting.postRecordingProcessing->summarySettingsFingerprint, "ab12");

    EXPECT_EQ(meeting.detection->evidence.signal, MeetingSignal::joined);
    EXPECT_EQ(meeting.detection->evidence.target.bundleID, "com.google.Chrome");

    // Writing the value back gives the same document.
    EXPECT_EQ(meeting.toJSON(), fullManifest());
    // Closes the circle on the value side: equality of the documents is checked above, equality of
    // the decoded meetings here.
    EXPECT_EQ(Meeting::fromJSON(meeting.toJSON()), meeting);
}

// The name is also used by the other test file. Both types sit in unnamed namespaces, so they stay
// separate when the tests are linked into one program.
struct DecodeCase {
    std::string name;
    std::function<void(nlohmann::json&)> change;
    bool decodes;
};

// Strict where the manifest is required to be, lenient only where it says
// so; a reader never repairs a manifest.
TEST(Meeting, DecodesOnlyWellFormedManifests) {
    // Optional sections may be missing or null, but a section that is present must be well formed:
    // no detection is fine, detection without its start mode is not. Types are not converted, so
    // "5021" is no number and 1 is no flag. The one latitude is a whole number written as a
    // double: 1.0 is accepted as a version, 1.5 is not. The version's value itself is not
    // restricted, since 2 decodes.
    const std::vector<DecodeCase> cases = {
        {"unchanged", [](nlohmann::json&) {}, true},
        {"schema version 2", [](nlohmann::json& m) { m["schemaVersion"] = 2; }, true},
        {"unknown keys", [](nlohmann::json& m) { m["futureKey"] = {{"x", 1}}; }, true},
        {"quality missing", [](nlohmann::json& m) { m.erase("quality"); }, true},
        {"optional keys null",
         [](nlohmann::json& m) {
             // These keys are set to null and not erased, which checks that null is taken as
             // absent for each of them.
             for (const char* key : {"primaryMic", "automaticMicrophones", "detection", "calendarEvent",
                                     "calendarLinkReviewed", "titleEditedByUser", "recordingOptions",
                                     "postRecordingProcessing", "quality"}) {
                 m[key] = nullptr;
             }
         },
         true},
        {"integral double as schema version", [](nlohmann::json& m) { m["schemaVersion"] = 1.0; }, true},
        {"missing schemaVersion", [](nlohmann::json& m) { m.erase("schemaVersion"); }, false},
        {"missing id", [](nlohmann::json& m) { m.erase("id"); }, false},
        {"missing title", [](nlohmann::json& m) { m.erase("title"); }, false},
        {"missing startedAt", [](nlohmann::json& m) { m.erase("startedAt"); }, false},
        {"missing timezone", [](nlohmann::json& m) { m.erase("timezone"); }, false},
        {"missing hostStart", [](nlohmann::json& m) { m.erase("hostStart"); }, false},
        {"missing state", [](nlohmann::json& m) { m.erase("state"); }, false},
        {"missing sources", [](nlohmann::json& m) { m.erase("sources"); }, false},
        {"missing segments", [](nlohmann::json& m) { m.erase("segments"); }, false},
        {"missing warnings", [](nlohmann::json& m) { m.erase("warnings"); }, false},
        {"null title", [](nlohmann::json& m) { m["title"] = nullptr; }, false},
        {"schema version as text", [](nlohmann::json& m) { m["schemaVersion"] = "1"; }, false},
        {"fractional schema version", [](nlohmann::json& m) { m["schemaVersion"] = 1.5; }, false},
        {"numeric id", [](nlohmann::json& m) { m["id"] = 7; }, false},
        {"hostStart as text", [](nlohmann::json& m) { m["hostStart"] = "5021"; }, false},
        {"unknown state", [](nlohmann::json& m) { m["state"] = "stopped"; }, false},
        {"state in other case", [](nlohmann::json& m) { m["state"] = "Finalized"; }, false},
        {"date with fraction", [](nlohmann::json& m) { m["startedAt"] = "2024-05-01T09:30:00.5Z"; }, false},
        {"date without zone", [](nlohmann::json& m) { m["startedAt"] = "2024-05-01T09:30:00"; }, false},
        {"date as number", [](nlohmann::json& m) { m["startedAt"] = 736248600; }, false},
        {"sources as object", [](nlohmann::json& m) { m["sources"] = nlohmann::json::object(); }, false},
        {"source without kind", [](nlohmann::json& m) { m["sources"][0].erase("kind"); }, false},
        {"segment without sha256", [](nlohmann::json& m) { m["segments"][0].erase("sha256"); }, false},
        {"segment with fractional bytes", [](nlohmann::json& m) { m["segments"][0]["bytes"] = 10.5; }, false},
        {"warning that is not text", [](nlohmann::json& m) { m["warnings"] = {1}; }, false},
        {"primaryMic of the wrong type", [](nlohmann::json& m) { m["primaryMic"] = true; }, false},
        {"automaticMicrophones as number", [](nlohmann::json& m) { m["automaticMicrophones"] = 1; }, false},
        {"options missing a flag", [](nlohmann::json& m) { m["recordingOptions"].erase("video"); }, false},
        {"unknown resolution", [](nlohmann::json& m) { m["quality"]["resolution"] = "p480"; }, false},
        {"evidence with unknown provider",
         [](nlohmann::json& m) { m["detection"]["evidence"]["provider"] = "skype"; }, false},
        {"detection missing", [](nlohmann::json& m) { m.erase("detection"); }, true},
        {"detection without startMode", [](nlohmann::json& m) { m["detection"].erase("startMode"); }, false},
        {"evidence without target", [](nlohmann::json& m) { m["detection"]["evidence"].erase("target"); }, false},
        {"evidence signal in other case",
         [](nlohmann::json& m) { m["detection"]["evidence"]["signal"] = "Joined"; }, false},
        {"calendar event without title", [](nlohmann::json& m) { m["calendarEvent"].erase("title"); }, false},
        {"processing request without date", [](nlohmann::json& m) { m["postRecordingProcessing"] = nlohmann::json::object(); }, false},
        {"not an object", [](nlohmann::json& m) { m = nlohmann::json::array(); }, false},
    };
    for (const auto& entry : cases) {
        // A fresh manifest per row, so the outcome depends on that row's change alone.
        nlohmann::json manifest = fullManifest();
        entry.change(manifest);
        if (entry.decodes) {
            EXPECT_NO_THROW(Meeting::fromJSON(manifest)) << entry.name;
        } else {
            // Names the exception type: a raw error from the JSON library would not count as a
            // proper refusal unless it were a DecodingError.
            EXPECT_THROW(Meeting::fromJSON(manifest), json::DecodingError) << entry.name;
        }
    }
}

TEST(Meeting, NullOptionalsReadAsAbsentAndAreLeftOutWhenWritten) {
    nlohmann::json manifest = fullManifest();
    // One text value and one nested record, to cover both shapes of optional.
    manifest["primaryMic"] = nullptr;
    manifest["quality"] = nullptr;
    const Meeting meeting = Meeting::fromJSON(manifest);
    EXPECT_FALSE(meeting.primaryMic.has_value());
    EXPECT_FALSE(meeting.quality.has_value());
    // Reading and writing is therefore not an exact copy for such a manifest: the null keys vanish
    // from the output.
    const nlohmann::json written = meeting.toJSON();
    EXPECT_FALSE(written.contains("primaryMic"));
    EXPECT_FALSE(written.contains("quality"));
}

TEST(Meeting, QualityIsNormalizedWhenRead) {
    nlohmann::json manifest = fullManifest();
    // The braces build an object with a frame rate and nothing else. Missing quality keys are
    // tolerated, unlike a missing flag in the recording options, which is refused.
    manifest["quality"] = {{"frameRate", 7}};
    // The incomplete record ends up equal to the whole standard preset. An unknown resolution is
    // still an error, as the table of decode cases shows, so normalizing does not cover wrong raw
    // values.
    EXPECT_EQ(Meeting::fromJSON(manifest).quality, RecordingQuality::standard());
}

struct DurationCase {
    std::string name;
    // In seconds on the meeting's own timeline, and deliberately not always sorted.
    std::vector<std::pair<double, double>> segments; // start, duration
    double duration;
};

TEST(Meeting, DurationRunsToTheEndOfTheLatestMedia) {
    // The duration is the latest end, not a sum and not the end of the last entry. For {0, 30} and
    // {100, 20} the ends are 30 and 120, giving 120 in either order, where a sum would give 50.
    // With {0, 200} first, its end at 200 lies beyond 120 and wins. No segments give 0.
    const std::vector<DurationCase> cases = {
        {"no segments", {}, 0},
        {"in order", {{0, 30}, {100, 20}}, 120},
        {"out of order", {{100, 20}, {0, 30}}, 120},
        {"a long early segment", {{0, 200}, {100, 20}}, 200},
    };
    for (const auto& entry : cases) {
        Meeting meeting("Sync", 0, {});
        for (auto [start, duration] : entry.segments) {
            // Filled by position; only start and duration vary, since nothing else may influence
            // the result.
            meeting.segments.push_back(Segment{"id", "microphone", "x.mov", start, duration, 0, ""});
        }
        // Exact comparison is fine, as sums of whole numbers this small have no rounding error.
        EXPECT_EQ(meeting.duration(), entry.duration) << entry.name;
    }
}

TEST(Meeting, TranscriptionPermissionFollowsOptionsAndProcessingRequest) {
    // No options are stored at this point, and that has to count as permission.
    Meeting meeting("Sync", 0, {});
    EXPECT_TRUE(meeting.permitsTranscription()) << "manifests older than the options";
    // The fields run video, microphone, application audio, transcription, so this switches
    // transcription off.
    meeting.recordingOptions = RecordingOptions{true, true, false, false};
    EXPECT_FALSE(meeting.permitsTranscription());
    // A later processing request grants permission even though the options still say no. The
    // request carries no settings fingerprint, so the request alone is enough.
    meeting.postRecordingProcessing = PostRecordingProcessingRequest{Date{1714555800}, std::nullopt};
    EXPECT_TRUE(meeting.permitsTranscription());
    // Taking the request away first makes sure that the next result comes from the options alone.
    meeting.postRecordingProcessing.reset();
    meeting.recordingOptions->transcription = true;
    EXPECT_TRUE(meeting.permitsTranscription());
}

TEST(Meeting, EffectiveOptionsComeFromSourceKindsWhenAbsent) {
    // The microphone source has the id "mic-2", so it can be recognised only by its kind and not
    // by its id.
    Meeting meeting("Sync", 0,
                    {{"meeting_view", "Meeting window", "video"}, {"mic-2", "USB microphone", "microphone"}});
    // Video and microphone come from the two kinds present, application audio is false because no
    // source has the kind "audio", and transcription defaults to true.
    EXPECT_EQ(meeting.effectiveRecordingOptions(), (RecordingOptions{true, true, false, true}));

    Meeting audioOnly("Sync", 0, {{"application_audio", "Application audio", "audio"}});
    // The mirror case: the single audio source sets the application audio flag and neither of the
    // others.
    EXPECT_EQ(audioOnly.effectiveRecordingOptions(), (RecordingOptions{false, false, true, true}));

    // Stored options win over the sources: the video source is still in the list, yet video is
    // reported as false.
    meeting.recordingOptions = RecordingOptions{false, true, false, false};
    EXPECT_EQ(meeting.effectiveRecordingOptions(), (RecordingOptions{false, true, false, false}));
}

TEST(Meeting, SegmentSidecarDecodesToTheManifestEntry) {
    test::TemporaryFolder folder;
    const Meeting meeting = Meeting::fromJSON(fullManifest());
    // A reference into the meeting's own vector, valid as long as the meeting is neither changed
    // nor destroyed.
    const Segment& segment = meeting.segments.at(0);
    // The sidecar shares the media file's base name, with ".segment.json" in place of ".mov".
    const auto sidecar = folder.path() / "0E1C6B5D-2C55-4C5B-8E0B-9B1D0A0C1D2E.segment.json";
    Archive::encode(segment, sidecar);

    const nlohmann::json stored = json::parse(readFile(sidecar));
    // Counting the keys catches an extra one, which decoding would not reveal because unknown keys
    // are ignored.
    EXPECT_EQ(stored.size(), 7u) << "exactly the seven keys";
    // The sidecar alone is enough to rebuild an entry equal to the one in the manifest.
    EXPECT_EQ(Archive::decode<Segment>(sidecar), segment);
}

TEST(Meeting, RenamedCopyKeepsEverythingElse) {
    const Meeting meeting = Meeting::fromJSON(fullManifest());
    // Returns a copy and leaves the original as it was; the meeting is const and serves as the
    // reference below.
    const Meeting renamed = meeting.withTitle("Roadmap");
    EXPECT_EQ(renamed.title(), "Roadmap");
    // Putting the old title back must give an equal meeting, id and segments included. This covers
    // all compared fields without listing them.
    EXPECT_EQ(renamed.withTitle("Planning"), meeting);
}

TEST(SessionState, RawValuesAndStopRule) {
    const std::vector<std::pair<SessionState, std::string>> raw = {
        {SessionState::recording, "recording"},
        {SessionState::paused, "paused"},
        {SessionState::finalized, "finalized"},
        {SessionState::incomplete, "incomplete"},
    };
    // Checks both directions, so a raw value changed in only one of the two functions is noticed.
    for (const auto& [state, text] : raw) {
        EXPECT_EQ(toString(state), text);
        EXPECT_EQ(parseSessionState(text), state);
    }
    // Case matters, as it does when a manifest is decoded, and an unknown text gives an empty
    // optional, not a default state.
    EXPECT_FALSE(parseSessionState("RECORDING").has_value());
    EXPECT_FALSE(parseSessionState("").has_value());

    // The flag can only turn finalized into incomplete. With it clear the state is kept, and a
    // paused meeting stays paused even when it is set.
    EXPECT_EQ(stoppedState(SessionState::finalized, false), SessionState::finalized);
    EXPECT_EQ(stoppedState(SessionState::finalized, true), SessionState::incomplete);
    EXPECT_EQ(stoppedState(SessionState::paused, true), SessionState::paused);
}

} // namespace
} // namespace mirvak
