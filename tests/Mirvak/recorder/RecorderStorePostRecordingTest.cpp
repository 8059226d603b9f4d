// Requesting and retrying the processing of one finished meeting through
// the recorder, over a real library and catalog service and a coordinator
// that records what it is asked.
#include "Mirvak/catalog/PostRecordingRequestPersisting.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/RecordingOptions.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/recorder/RecorderFixture.h"
#include "tests/Mirvak/recorder/ScriptedCatalog.h"
#include "tests/support/FileContents.h"

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// The tests ask a RecorderStore to process a finished meeting and compare three traces of the
// call: the manifest on disk, the store's archive revision and the meeting IDs the coordinator
// holds as requested. The fixture installs its coordinator and catalog factory before a test makes
// its store. Its two helpers, request and retry, turn an asynchronous end into a text, which the
// tests compare with "(no error)" or with one of the messages below.
constexpr const char* notNow = "Finish recording and other archive changes before transcribing this meeting.";
constexpr const char* changedBeforeRequest =
    "Processing settings changed. Run the action again to confirm the current provider.";
constexpr const char* changedBeforeRetry =
    "Processing settings changed. Request processing again to confirm the current provider before retrying.";

// Holds a Trash preparation until the test lets it go.
class HoldingProcessing : public RecordingProcessing {
public:
    // Keeps the callback instead of calling it, so the move to the Trash stays under way, and
    // isTrashingMeeting() true, for as long as a test needs.
    void prepareToTrash(const std::string& meetingID, std::function<void()> ready) override {
        preparedTrash.push_back(meetingID);
        held.push_back(std::move(ready));
    }
    // Calling a held callback does not take it out, so whoever calls them clears the list as well.
    std::vector<std::function<void()>> held;
};

// An exception_ptr can only be looked into by rethrowing it. Handlers are tried in order, so an
// Error gives its description() and other standard exceptions give what(). A null pointer means
// success and becomes "(no error)".
std::string describe(std::exception_ptr failure) {
    if (!failure) {
        return "(no error)";
    }
    try {
        std::rethrow_exception(failure);
    } catch (const Error& error) {
        return error.description();
    } catch (const std::exception& error) {
        return error.what();
    }
}

// Nothing but the model varies, so two calls with the same name give equal settings and the same
// fingerprint, while "old-model" and "local-small" count as different consents.
SummaryPreferences summaryFor(const std::string& model) {
    SummaryPreferences summary;
    summary.enabled = true;
    summary.provider = SummaryProvider::aiProvider;
    summary.llm = nlohmann::json{{"provider", "openAICompatible"}, {"model", model}, {"baseURL", "http://127.0.0.1:9/v1"}};
    return summary;
}

class RecorderPostRecording : public RecorderFixture {
protected:
    // `holding` and `processing` are one object: the first gives tests the held callbacks, the
    // second is the fixture's own pointer to the coordinator. The factory puts each catalog it
    // makes into `catalog`, so a test that makes several stores reaches the latest one's.
    RecorderPostRecording() {
        holding = std::make_shared<HoldingProcessing>();
        processing = holding;
        makeCatalog = [this](const Archive& archive) {
            catalog = std::make_shared<ScriptedCatalog>(archive);
            return catalog;
        };
    }

public:
    // A finished meeting recorded with transcription off: window picture
    // and sound, with committed media of the sound.
    fs::path addUntranscribed(const std::string& title, double startOffset = 0) {
        Meeting meeting(title, 10,
                        {Source{"meeting_view", "Meeting window", "video"},
                         Source{"application_audio", "Meeting audio", "audio"}});
        // The offset is in seconds: -120 puts the start two minutes before the default.
        meeting.startedAt = Date{meeting.startedAt.secondsSince1970 + startOffset};
        meeting.state = SessionState::finalized;
        RecordingOptions options;
        options.video = true;
        options.applicationAudio = true;
        // Sound was recorded but not transcribed, which leaves something to ask for:
        // canRequestPostRecordingProcessing() accepts such a meeting while the archive is idle.
        options.transcription = false;
        meeting.recordingOptions = options;
        meeting.segments = {Segment{"7E57A1D0-0000-4000-8000-000000000001", "application_audio",
                                    "application_audio-0001.mov", 0, 30, 4096, std::string(64, 'a')}};
        fs::create_directories(libraryRoot());
        return Archive(libraryRoot()).create(meeting);
    }

protected:
    // Returns a copy, which does not follow later changes. Tests therefore look the row up again
    // after a request to get the manifest as it then stands. A missing row fails the test but
    // still returns a placeholder, so the caller can go on.
    static ArchiveEntry row(const RecorderStore& store, const fs::path& folder) {
        for (const ArchiveEntry& entry : store.entries()) {
            if (entry.directory == folder) {
                return entry;
            }
        }
        ADD_FAILURE() << "no row for " << folder;
        return ArchiveEntry(folder, Meeting("", 0, {}));
    }

    // Runs a request and waits for its end; the failure's text or "(no error)".
    std::string request(RecorderStore& store, const ArchiveEntry& entry,
                        std::optional<SummaryPreferences> confirmed = std::nullopt) {
        // Two levels of emptiness: no value means the callback has not run, a null exception_ptr
        // inside means it ran and reported success.
        std::optional<std::exception_ptr> ended;
        store.requestPostRecordingProcessing(entry, std::move(confirmed),
                                             [&](std::exception_ptr failure) { ended = failure; });
        EXPECT_TRUE(processEventsUntil([&] { return ended.has_value(); }));
        return ended ? describe(*ended) : "(never ended)";
    }
    std::string retry(RecorderStore& store, const ArchiveEntry& entry, std::vector<std::string> jobIDs) {
        std::optional<std::exception_ptr> ended;
        store.retryPostRecordingProcessing(entry, std::move(jobIDs),
                                           [&](std::exception_ptr failure) { ended = failure; });
        EXPECT_TRUE(processEventsUntil([&] { return ended.has_value(); }));
        return ended ? describe(*ended) : "(never ended)";
    }
    // Starts from the current preferences, so the other fields keep their values. Leaving out
    // `automatic` switches automatic processing off; it does not leave it as it was.
    void setSummary(const SummaryPreferences& summary, bool automatic = false) {
        ProcessingPreferences preferences = processing->preferences();
        preferences.summary = summary;
        preferences.enabled = automatic;
        processing->updatePreferences(preferences);
    }

    std::shared_ptr<HoldingProcessing> holding;

public:
    std::shared_ptr<ScriptedCatalog> catalog;
};

// The setup stored transcription off while processing was off; switching
// automatic transcription on in the settings makes new recordings
// transcribed, and switching it off again makes them untranscribed.
TEST_F(RecorderPostRecording, NewRecordingsFollowTheAutomaticTranscriptionSwitch) {
    auto store = makeStore();
    RecordingOptions options = store->recordingOptions();
    options.transcription = false;
    store->setRecordingOptions(options);
    ASSERT_FALSE(store->recordingOptions().transcription);

    ProcessingPreferences preferences = processing->preferences();
    preferences.enabled = true;
    processing->updatePreferences(preferences);
    // No events are processed between the update and this check, so the store has to follow the
    // switch within updatePreferences itself. The setup's stored configuration follows with it.
    EXPECT_TRUE(store->recordingOptions().transcription);
    EXPECT_EQ(store->onboarding().configuration().transcription, true);

    // A later choice on the New Recording screen stands until the switch moves.
    options.transcription = false;
    store->setRecordingOptions(options);
    // The same preferences once more: enabled goes from true to true. Only a real change of the
    // switch may override the choice made above.
    processing->updatePreferences(preferences);
    EXPECT_FALSE(store->recordingOptions().transcription);

    preferences.enabled = false;
    processing->updatePreferences(preferences);
    EXPECT_FALSE(store->recordingOptions().transcription);
}

TEST_F(RecorderPostRecording, ARequestIsWrittenOnceAndAlwaysHandedToTheQueue) {
    const fs::path folder = addUntranscribed("Design review");
    // A key of a later version of the manifest survives the write.
    nlohmann::json manifest = json::parse(readFile(folder / "manifest.json"));
    // The value holds a backslash and a fraction, so a write that altered the escaping or the
    // number would show in the comparison of bytes below.
    manifest["laterKey"] = {{"kept", "as \\/ written"}, {"n", 2.5}};
    Archive::encodeJson(manifest, folder / "manifest.json");
    auto store = makeStore();
    const ArchiveEntry entry = row(*store, folder);
    EXPECT_TRUE(store->canRequestPostRecordingProcessing(entry));
    const std::int64_t revision = store->archiveRevision();

    EXPECT_EQ(request(*store, entry), "(no error)");
    const std::string written = readFile(folder / "manifest.json");
    nlohmann::json stored = json::parse(written);
    ASSERT_TRUE(stored.contains("postRecordingProcessing"));
    EXPECT_FALSE(stored["postRecordingProcessing"].contains("summarySettingsFingerprint"));
    // The new key's value is taken from the file, since its content is not fixed here. Comparing
    // the whole text then proves that the request added this one key and left the rest alone.
    nlohmann::json expected = manifest;
    expected["postRecordingProcessing"] = stored["postRecordingProcessing"];
    EXPECT_EQ(written, json::pretty(expected));
    EXPECT_EQ(store->archiveRevision(), revision + 1);
    ASSERT_TRUE(row(*store, folder).meeting.postRecordingProcessing);
    EXPECT_TRUE(processing->requestedMeetingIDs().count(entry.id()));
    const int scans = processing->scans;

    // The same request again: nothing written, no archive change, but the
    // queue is asked again.
    EXPECT_EQ(request(*store, row(*store, folder)), "(no error)");
    EXPECT_EQ(readFile(folder / "manifest.json"), written);
    EXPECT_EQ(store->archiveRevision(), revision + 1);
    EXPECT_GT(processing->scans, scans);
}

// Requests refused before anything is written. Columns: the arrangement
// (which returns the entry to request).
struct RefusalCase {
    const char* name;
    // Runs once the store has loaded its list. It may bring the store into a busy state, change
    // the entry, or use the fixture to add a meeting or hold a restore.
    std::function<ArchiveEntry(RecorderStore&, ArchiveEntry, RecorderPostRecording&)> arrange;
};

TEST_F(RecorderPostRecording, RequestsAreRefusedWhileTheArchiveIsBusy) {
    const std::vector<RefusalCase> cases = {
        {"the folder is being recorded",
         [](RecorderStore& s, ArchiveEntry e, RecorderPostRecording&) {
             s.reserveStart();
             s.setActiveDirectory(e.directory);
             return e;
         }},
        {"a meeting moves to the Trash",
         [](RecorderStore& s, ArchiveEntry e, RecorderPostRecording& f) {
             const fs::path other = f.addUntranscribed("Other", -120);
             // The store listed the library before this folder existed, so without a reload row()
             // would not find it. The refused request is for the first meeting, not the one being
             // moved.
             reloadAndWait(s);
             s.moveToTrash(row(s, other), nullptr);
             EXPECT_TRUE(s.isTrashingMeeting());
             return e;
         }},
        {"a restore runs",
         [](RecorderStore& s, ArchiveEntry e, RecorderPostRecording& f) {
             f.catalog->restores.holding = true;
             s.restoreFromTrash(ArchiveEntry(e.directory.parent_path() / ".trash" / "x", e.meeting));
             EXPECT_TRUE(s.restoringMeetingID());
             return e;
         }},
        {"the id is listed under another folder",
         [](RecorderStore&, ArchiveEntry e, RecorderPostRecording&) {
             // The store is idle in this case: the id is known, but its folder is not the listed
             // one, and that alone must refuse the request.
             e.directory = e.directory.parent_path() / "elsewhere";
             return e;
         }},
    };
    int index = 0;
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = addUntranscribed("Refused " + std::to_string(index++));
        const std::string before = readFile(folder / "manifest.json");
        auto store = makeStore();
        const ArchiveEntry entry = c.arrange(*store, row(*store, folder), *this);
        const std::int64_t revision = store->archiveRevision();
        EXPECT_FALSE(store->canRequestPostRecordingProcessing(entry));
        EXPECT_EQ(request(*store, entry), notNow);
        EXPECT_EQ(readFile(folder / "manifest.json"), before);
        EXPECT_EQ(store->archiveRevision(), revision);
        EXPECT_FALSE(processing->requestedMeetingIDs().count(entry.id()));
        // Lets go whatever the case held, then waits for the move or restore to end before the
        // store is destroyed. Where nothing was held, both loops do nothing and the wait ends at
        // once. Removing the library gives the next case an empty one.
        for (auto& ready : holding->held) {
            ready();
        }
        holding->held.clear();
        for (auto& held : catalog->restores.waiting) {
            held.set_value(std::nullopt);
        }
        catalog->restores.waiting.clear();
        EXPECT_TRUE(processEventsUntil([&] { return !store->isTrashingMeeting() && !store->restoringMeetingID(); }));
        store.reset();
        removeLibrary();
    }
}

TEST_F(RecorderPostRecording, ConfirmedSettingsThatAreNoLongerCurrentAreWrittenThenRefused) {
    const fs::path folder = addUntranscribed("Consent");
    setSummary(summaryFor("local-small"));
    auto store = makeStore();

    // The user consented to one server; the settings moved on meanwhile.
    EXPECT_EQ(request(*store, row(*store, folder), summaryFor("old-model")), changedBeforeRequest);
    ASSERT_TRUE(Archive::read(folder).postRecordingProcessing);
    EXPECT_EQ(Archive::read(folder).postRecordingProcessing->summarySettingsFingerprint,
              summaryFor("old-model").settingsFingerprint());
    EXPECT_FALSE(processing->requestedMeetingIDs().count(row(*store, folder).id()));

    // Confirming the current settings replaces the fingerprint and queues.
    EXPECT_EQ(request(*store, row(*store, folder), summaryFor("local-small")), "(no error)");
    EXPECT_EQ(Archive::read(folder).postRecordingProcessing->summarySettingsFingerprint,
              summaryFor("local-small").settingsFingerprint());
    EXPECT_TRUE(processing->requestedMeetingIDs().count(row(*store, folder).id()));
}

TEST_F(RecorderPostRecording, RetryFollowsAutomaticProcessingAndTheStoredConsent) {
    const fs::path folder = addUntranscribed("Retry");
    auto store = makeStore();
    const std::string id = row(*store, folder).id();

    // Automatic processing on: the coordinator retries on its own; nothing
    // is written and the meeting is not requested.
    setSummary(summaryFor("local-small"), true);
    // The scan may come after retry has reported its end, so the count is taken first and the test
    // waits for it to rise.
    int scans = processing->scans;
    EXPECT_EQ(retry(*store, row(*store, folder), {"job-1"}), "(no error)");
    EXPECT_TRUE(processEventsUntil([&] { return processing->scans > scans; }));
    EXPECT_FALSE(Archive::read(folder).postRecordingProcessing);
    EXPECT_FALSE(processing->requestedMeetingIDs().count(id));

    // Off: the request is recorded (no fingerprint: nothing to compare)
    // and the meeting requested again.
    setSummary(summaryFor("local-small"), false);
    EXPECT_EQ(retry(*store, row(*store, folder), {"job-1"}), "(no error)");
    ASSERT_TRUE(Archive::read(folder).postRecordingProcessing);
    EXPECT_FALSE(Archive::read(folder).postRecordingProcessing->summarySettingsFingerprint);
    EXPECT_TRUE(processing->requestedMeetingIDs().count(id));

    // A request confirmed for other settings is refused before anything
    // happens; one confirmed for the current settings goes ahead.
    EXPECT_EQ(request(*store, row(*store, folder), summaryFor("local-small")), "(no error)");
    setSummary(summaryFor("paid-model"), false);
    const std::string before = readFile(folder / "manifest.json");
    EXPECT_EQ(retry(*store, row(*store, folder), {"job-1"}), changedBeforeRetry);
    EXPECT_EQ(readFile(folder / "manifest.json"), before);
    setSummary(summaryFor("local-small"), false);
    EXPECT_EQ(retry(*store, row(*store, folder), {"job-1"}), "(no error)");
}

TEST_F(RecorderPostRecording, WithoutACoordinatorNothingHappens) {
    const fs::path folder = addUntranscribed("No queue");
    // Must come before makeStore, so that the store is built without a coordinator. The two calls
    // then differ: a retry ends without an error, a request is refused as if the archive were
    // busy, and neither writes to the manifest.
    processing.reset();
    auto store = makeStore();
    ASSERT_EQ(store->processing(), nullptr);
    EXPECT_EQ(retry(*store, row(*store, folder), {"job-1"}), "(no error)");
    EXPECT_EQ(request(*store, row(*store, folder)), notNow);
    EXPECT_FALSE(Archive::read(folder).postRecordingProcessing);
}

} // namespace
} // namespace mirvak::test
