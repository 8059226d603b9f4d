// A transcription's publication in the processing worker, a process of its
// own, against what else happens to the meeting's revisions meanwhile: a
// user's correction of the meeting's other track, and the kill of the
// worker inside the publication. The worker is the real application run
// as a worker, transcribing the microphone with the scripted
// whisper-compatible tool; the meeting's window audio holds a revision of
// the on-device recogniser, into which the publication writes the name the
// microphone's track reads.

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/processing/OnDeviceSpeechModel.h"
#include "MirvakCore/processing/ProcessingWorkerConfiguration.h"
#include "tests/Mirvak/processing/ProcessingFixture.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* windowText = "We still stefano about the budget.";
constexpr const char* correctedText = "We still spoke to Stefano about the budget, I think.";

// Whether process `pid` waits for a flock on `folder`: a blocked request
// is a "->" line of /proc/locks naming its process and the folder's inode.
bool waitsForLock(pid_t pid, const fs::path& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        return false;
    }
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        const std::size_t arrow = line.find("->");
        if (arrow == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(arrow + 2));
        std::string kind, advisory, access, holder, place;
        fields >> kind >> advisory >> access >> holder >> place;
        if (kind == "FLOCK" && holder == std::to_string(pid) && place.ends_with(":" + std::to_string(status.st_ino))) {
            return true;
        }
    }
    return false;
}

class TranscriptPublicationProcesses : public ProcessingFixture {
protected:
    void SetUp() override {
        speakInto("Stefano said the budget is final.", "slt", microphoneSound);
        speakInto(windowText, "awb", windowSound);
        // The microphone's track as the tool hears it: a name the word list
        // does not know, at the start of a sentence.
        const nlohmann::json span = {{"offsets", {{"from", 0}, {"to", 2000}}},
                                     {"text", " Stefano said the budget is final."}};
        const nlohmann::json answer = {{"result", {{"language", "en"}}},
                                       {"transcription", nlohmann::json::array({span})}};
        model = fakeWhisperModel({{"outputs", nlohmann::json::array({answer})}});
    }

    // A finished meeting of two tracks. The window audio's revision is the
    // on-device recogniser's, catalogued, with the name in lower case; the
    // microphone's transcription job is planned, and its id returned.
    std::string meeting(const std::string& title) {
        directory = meetingWith({Track{Source{"microphone", "Microphone", "microphone"}, {microphoneSound}},
                                 Track{Source{"application_audio", "Meeting audio", "audio"}, {windowSound}}},
                                title);
        const Meeting manifest = Archive::read(directory);
        meetingID = manifest.id();
        windowID = meetingID + "-WINDOW";
        TranscriptDocument window(windowID, meetingID, "application_audio", std::string(OnDeviceSpeechModel::folderName), "en",
                                  {TranscriptUtterance{"w1", 0, 2, windowText, std::nullopt, std::nullopt}});
        window.createdAt = Date{std::floor(Date::now().secondsSince1970)};
        window.processingJobID = windowID;
        window.engineVersion = OnDeviceSpeechModel::engineVersion();
        TranscriptArtifacts::save(window, directory);
        catalog->ensureMeeting(manifest, directory);
        catalog->index(window);
        for (const std::string& id : plan(directory, model.string(), Archive::hash(model), "en")) {
            if (jobWithID(id).request.sourceID == "microphone") {
                return id;
            }
        }
        throw std::runtime_error("no microphone job");
    }

    // Leases the job at `now` and starts the real worker for it.
    std::unique_ptr<ChildProcess> startWorker(const std::string& id, double now) {
        const auto job = catalog->claimJob(now, 60, std::set<std::string>{id});
        if (!job) {
            throw std::runtime_error("the job could not be claimed");
        }
        token = *job->leaseToken;
        ProcessingWorkerConfiguration configuration;
        configuration.catalog = catalogFile;
        configuration.jobID = id;
        configuration.leaseToken = token;
        configuration.executables = ProcessingExecutables::from(whisperPreferences(model));
        const fs::path file = folder.path() / ("worker-" + token + ".json");
        Archive::encode(configuration, file);
        ChildProcess::Options options;
        options.executable = MIRVAK_EXECUTABLE;
        options.arguments = {"--processing-worker", file.string()};
        options.standardInput = ChildProcess::Stream::pipe;
        return std::make_unique<ChildProcess>(std::move(options));
    }

    // How a job whose last attempt was killed ends: its lease runs out (it
    // cannot be claimed again at `now`), the exit is recorded as the
    // application records a dead worker's, or one more attempt runs through.
    enum class End { leaseRunsOut,
                     exitRecorded,
                     runsThrough };
    void endJob(const std::string& id, End end, double now) {
        switch (end) {
        case End::leaseRunsOut:
            EXPECT_FALSE(catalog->claimJob(now, 60, std::set<std::string>{id}));
            break;
        case End::exitRecorded:
            EXPECT_TRUE(catalog->failJob(id, token, "Processing worker exited with status 9; inspect its log",
                                         Date::now().secondsSince1970, 30));
            break;
        case End::runsThrough: {
            const auto worker = startWorker(id, now);
            EXPECT_TRUE(worker->wait().succeeded());
            break;
        }
        }
    }

    // Until the worker waits for the meeting's write lock, held by the test
    // (a bound on a broken run, not a speed claim).
    bool waitsInItsPublication(const ChildProcess& worker) const {
        return eventually([&] { return waitsForLock(worker.pid(), directory / "transcripts"); },
                          std::chrono::minutes(2));
    }

    TranscriptCorrectionResult correct(const std::string& revisionID, const std::string& utteranceID,
                                       const std::string& text) {
        return service.saveTranscriptCorrection(directory, revisionID, utteranceID, text, std::nullopt, false).get();
    }

    // The newest revision of a track as the listing, the review and search
    // have it (empty where there is none).
    struct Shown {
        std::string listed;
        std::string reviewed;
        std::string searched;
    };
    Shown shown(const std::string& sourceID, const std::string& query) {
        Shown result;
        for (const TranscriptDocument& revision : TranscriptArtifacts::loadAll(directory)) {
            if (revision.sourceID == sourceID) {
                result.listed = revision.id;
            }
        }
        const DerivedArtifactReview review =
            service.reviewDerivedArtifacts(ArchiveEntry(directory, Archive::read(directory))).get();
        EXPECT_TRUE(review.transcriptProblems.empty());
        for (const TranscriptDocument& revision : review.validTranscripts) {
            if (revision.sourceID == sourceID) {
                result.reviewed = revision.id;
            }
        }
        for (const TranscriptSearchHit& hit :
             catalog->search(query, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 100)) {
            if (hit.sourceID == sourceID && hit.meetingID == meetingID) {
                result.searched = hit.transcriptID;
            }
        }
        return result;
    }

    fs::path microphoneSound = folder.path() / "microphone.wav";
    fs::path windowSound = folder.path() / "window.wav";
    fs::path model;
    fs::path directory;
    std::string meetingID;
    std::string windowID; // the window audio's machine revision
    std::string token;
    CatalogService service{Archive(root)};
};

// The user corrects the window audio's revision, as the review opened it,
// while the microphone's job publishes and writes the name into it. Saved
// at any moment of the publication, the correction is accepted, is the
// newest revision of its track in the folder, the review and search, and
// can be corrected again. Columns: the moment, and how many times it is
// tried: when both wait for the meeting's write lock, the kernel decides
// which gets it first.
TEST_F(TranscriptPublicationProcesses, ACorrectionSavedAsTheOtherTrackPublishesStaysNewest) {
    enum class Moment { beforeThePublication,
                        whileItWaitsToName,
                        afterItNamed };
    const struct {
        const char* name;
        Moment moment;
        int rounds;
    } rows[] = {
        {"before the publication", Moment::beforeThePublication, 1},
        {"while it waits to name the track", Moment::whileItWaitsToName, 6},
        {"after it named the track", Moment::afterItNamed, 1},
    };
    for (const auto& row : rows) {
        for (int round = 0; round < row.rounds; ++round) {
            SCOPED_TRACE(std::string(row.name) + ", round " + std::to_string(round + 1));
            const std::string id = meeting(std::string(row.name) + " " + std::to_string(round + 1));
            std::optional<TranscriptCorrectionResult> result;
            std::unique_ptr<ChildProcess> worker;
            switch (row.moment) {
            case Moment::beforeThePublication:
                result = correct(windowID, "w1", correctedText);
                worker = startWorker(id, Date::now().secondsSince1970);
                break;
            case Moment::whileItWaitsToName: {
                std::future<TranscriptCorrectionResult> saving;
                {
                    const TranscriptArtifacts::WriteLock held(directory);
                    worker = startWorker(id, Date::now().secondsSince1970);
                    ASSERT_TRUE(waitsInItsPublication(*worker));
                    ASSERT_TRUE(TranscriptArtifacts::loadRevision(id, directory)) << "its own revision is saved";
                    saving = service.saveTranscriptCorrection(directory, windowID, "w1", correctedText,
                                                              std::nullopt, false);
                }
                result = saving.get();
                break;
            }
            case Moment::afterItNamed:
                worker = startWorker(id, Date::now().secondsSince1970);
                break;
            }
            EXPECT_TRUE(worker->wait().succeeded());
            EXPECT_EQ(jobWithID(id).state, ProcessingJobState::succeeded);
            if (row.moment == Moment::afterItNamed) {
                ASSERT_TRUE(TranscriptArtifacts::loadRevision(sha256Hex(windowID + ":names"), directory));
                result = correct(windowID, "w1", correctedText);
            }
            ASSERT_TRUE(result);
            const TranscriptDocument& saved = result->document;
            EXPECT_EQ(saved.revisionOrigin, TranscriptDocument::RevisionOrigin::userCorrection);
            EXPECT_EQ(saved.utterances.at(0).text, correctedText);
            const Shown corrected = shown("application_audio", "budget");
            EXPECT_EQ(corrected.listed, saved.id);
            EXPECT_EQ(corrected.reviewed, saved.id);
            EXPECT_EQ(corrected.searched, saved.id);

            const TranscriptDocument again = correct(saved.id, "w1", "We spoke to Stefano about the budget.").document;
            EXPECT_EQ(again.parentVersionID, saved.id);
            const Shown correctedAgain = shown("application_audio", "budget");
            EXPECT_EQ(correctedAgain.listed, again.id);
            EXPECT_EQ(correctedAgain.reviewed, again.id);
            EXPECT_EQ(correctedAgain.searched, again.id);
        }
    }
}

// The worker killed (SIGKILL) inside its publication, where it waits for
// the meeting's write lock, which the test holds: on the first attempt its
// revision is saved and the job not recorded; later attempts publish that
// revision again and die at the same place. A job the catalog ends as
// failed leaves nothing of it listed, reviewed or found, unless the user
// corrected it meanwhile: then the correction is what the track shows. A
// job that succeeds shows its revision. Columns:
// the case, the attempts killed, whether the user corrects the revision
// after the first kill, and how the job ends after the last kill.
TEST_F(TranscriptPublicationProcesses, AJobKilledInsideItsPublicationShowsItsRevisionOnlyOnSuccess) {
    const struct {
        const char* name;
        int kills;
        bool corrected;
        End end;
    } rows[] = {
        {"killed three times", 3, false, End::leaseRunsOut},
        {"killed three times, corrected after the first", 3, true, End::leaseRunsOut},
        {"killed three times, the last exit recorded", 3, false, End::exitRecorded},
        {"killed twice, then it runs through", 2, false, End::runsThrough},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string id = meeting(row.name);
        // Each attempt is claimed past the lease of the one before.
        double now = Date::now().secondsSince1970;
        std::string correction;
        for (int attempt = 1; attempt <= row.kills; ++attempt) {
            SCOPED_TRACE("attempt " + std::to_string(attempt));
            {
                const TranscriptArtifacts::WriteLock held(directory);
                const auto worker = startWorker(id, now);
                ASSERT_TRUE(waitsInItsPublication(*worker));
                worker->kill();
                EXPECT_EQ(worker->wait().signal, SIGKILL);
            }
            const auto saved = TranscriptArtifacts::loadRevision(id, directory);
            ASSERT_TRUE(saved) << "killed after its revision was saved";
            EXPECT_EQ(jobWithID(id).state, ProcessingJobState::running);
            if (attempt == 1 && row.corrected) {
                correction =
                    correct(id, saved->utterances.at(0).id, "Stefano said the budget is final, for now.").document.id;
            }
            now += 600;
        }
        endJob(id, row.end, now);

        const Shown microphone = shown("microphone", "final");
        if (row.end == End::runsThrough) {
            EXPECT_EQ(jobWithID(id).state, ProcessingJobState::succeeded);
            EXPECT_EQ(microphone.listed, id);
            EXPECT_EQ(microphone.reviewed, id);
            EXPECT_EQ(microphone.searched, id);
            EXPECT_EQ(shown("application_audio", "budget").listed, sha256Hex(windowID + ":names"));
        } else {
            EXPECT_EQ(jobWithID(id).state, ProcessingJobState::failed);
            EXPECT_EQ(microphone.listed, correction);
            EXPECT_EQ(microphone.reviewed, correction);
            EXPECT_EQ(microphone.searched, correction);
            EXPECT_EQ(shown("application_audio", "budget").listed, windowID);
        }
    }
}

// A kill campaign on one job: each attempt of the real worker is killed
// (SIGKILL) either as soon as it starts, before it saved anything, or
// inside its publication, where it waits for the meeting's write lock the
// test holds; between attempts the user corrects what a track shows. When
// the job ends as failed, by its lease running out or by its last exit
// being recorded, no correction the user saved is set aside: every one is
// still listed, the newest of each track is the user's last correction,
// with the user's text, in the folder, the review and search, and only
// the job's own revision of a track the user left alone lies set aside.
// Set aside or not, the revisions go with the meeting to the Trash. Columns: the case, how each attempt is killed,
// the track corrected after each attempt (empty: none), how the job ends.
TEST_F(TranscriptPublicationProcesses, AFailedJobNeverSetsAsideTheUsersCorrections) {
    enum class Kill { atItsStart,
                      insideItsPublication };
    const char* const microphone = "microphone";
    const char* const window = "application_audio";
    const struct {
        const char* name;
        std::vector<Kill> kills;
        std::vector<std::string> corrected; // after each attempt
        End end;
    } rows[] = {
        {"corrected after the first kill, the lease runs out",
         {Kill::insideItsPublication, Kill::insideItsPublication, Kill::insideItsPublication},
         {microphone, "", ""},
         End::leaseRunsOut},
        {"corrected after every kill, the last exit recorded",
         {Kill::insideItsPublication, Kill::insideItsPublication, Kill::insideItsPublication},
         {microphone, microphone, microphone},
         End::exitRecorded},
        {"both tracks corrected between kills",
         {Kill::insideItsPublication, Kill::insideItsPublication, Kill::insideItsPublication},
         {window, microphone, window},
         End::leaseRunsOut},
        {"killed at its start first, corrected after the last kill",
         {Kill::atItsStart, Kill::insideItsPublication, Kill::insideItsPublication},
         {"", "", microphone},
         End::exitRecorded},
        {"only the other track corrected",
         {Kill::insideItsPublication, Kill::insideItsPublication, Kill::insideItsPublication},
         {window, "", window},
         End::exitRecorded},
        {"killed at its start last, corrected in between",
         {Kill::insideItsPublication, Kill::atItsStart, Kill::atItsStart},
         {"", microphone, ""},
         End::leaseRunsOut},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string id = meeting(row.name);
        std::map<std::string, std::string> lastCorrection; // by track
        std::set<std::string> corrections;
        double now = Date::now().secondsSince1970;
        for (std::size_t attempt = 0; attempt < row.kills.size(); ++attempt) {
            SCOPED_TRACE("attempt " + std::to_string(attempt + 1));
            {
                const TranscriptArtifacts::WriteLock held(directory);
                const auto worker = startWorker(id, now);
                if (row.kills[attempt] == Kill::insideItsPublication) {
                    ASSERT_TRUE(waitsInItsPublication(*worker));
                }
                worker->kill();
                EXPECT_EQ(worker->wait().signal, SIGKILL);
            }
            EXPECT_EQ(jobWithID(id).state, ProcessingJobState::running);
            if (const std::string& track = row.corrected[attempt]; !track.empty()) {
                // The user corrects what the review shows of the track.
                const std::string shownID = shown(track, "budget").reviewed;
                ASSERT_FALSE(shownID.empty()) << "the track shows a revision to correct";
                const TranscriptDocument document = *TranscriptArtifacts::loadRevision(shownID, directory);
                const std::string text = "The budget is final, says Stefano, correction " +
                                         std::to_string(attempt + 1) + ".";
                const TranscriptDocument saved = correct(shownID, document.utterances.at(0).id, text).document;
                lastCorrection[track] = saved.id;
                corrections.insert(saved.id);
            }
            now += 600;
        }
        endJob(id, row.end, now);
        EXPECT_EQ(jobWithID(id).state, ProcessingJobState::failed);

        std::set<std::string> listed;
        for (const TranscriptDocument& revision : TranscriptArtifacts::loadAll(directory)) {
            listed.insert(revision.id);
        }
        for (const std::string& correction : corrections) {
            EXPECT_TRUE(listed.contains(correction)) << correction << " is still listed";
        }
        for (const char* track : {microphone, window}) {
            SCOPED_TRACE(track);
            const Shown seen = shown(track, "budget");
            if (const auto found = lastCorrection.find(track); found != lastCorrection.end()) {
                EXPECT_EQ(seen.listed, found->second);
                EXPECT_EQ(seen.reviewed, found->second);
                EXPECT_EQ(seen.searched, found->second);
                const auto newest = TranscriptArtifacts::loadRevision(seen.listed, directory);
                ASSERT_TRUE(newest);
                EXPECT_TRUE(textOf(*newest).starts_with("The budget is final, says Stefano, correction"))
                    << textOf(*newest);
            } else if (std::string(track) == window) {
                EXPECT_EQ(seen.listed, windowID) << "as it was";
            } else {
                EXPECT_EQ(seen.listed, "") << "nothing of the failed job is shown";
                EXPECT_EQ(seen.reviewed, "");
                EXPECT_EQ(seen.searched, "");
            }
        }
        std::vector<std::string> setAside;
        for (const auto& entry : fs::directory_iterator(directory / "transcripts")) {
            if (entry.path().filename().string().starts_with(".set-aside-")) {
                std::ifstream file(entry.path() / "transcript.json");
                const TranscriptDocument document = TranscriptDocument::fromJSON(nlohmann::json::parse(file));
                EXPECT_NE(document.revisionOrigin, TranscriptDocument::RevisionOrigin::userCorrection)
                    << document.id << " was set aside";
                setAside.push_back(entry.path().filename().string());
            }
        }
        if (lastCorrection.contains(microphone)) {
            EXPECT_TRUE(setAside.empty()) << "the job's revision is the parent of the correction";
        } else {
            ASSERT_EQ(setAside.size(), 1u);
            EXPECT_TRUE(setAside[0].starts_with(".set-aside-" + id + "-"));
        }

        // Set-aside folders belong to the meeting folder: they go with it.
        const fs::path entry = Archive(root).moveToTrash(directory, meetingID);
        EXPECT_FALSE(fs::exists(directory));
        for (const std::string& name : setAside) {
            EXPECT_TRUE(fs::is_directory(entry / "transcripts" / name)) << name;
        }
    }
}

} // namespace
} // namespace mirvak::test
