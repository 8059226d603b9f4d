/*
 * Pins down the stored form of the upload queue and the fixed texts built from it. Cases change a
 * JSON value, dump it to text and pass it to CloudUploadState::decode, which returns a state or
 * throws json::DecodingError; the round trips send a state through encode and decode and compare
 * what comes back. The remaining tests call the status, parsing, error and Base64 functions
 * directly. The tests share constants and a builder but no mutable state, so their order does not
 * matter.
 */
#include "Mirvak/cloud/CloudQueueJson.h"
#include "Mirvak/cloud/CloudUploadError.h"
#include "Mirvak/cloud/CloudUploadState.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

const char* const jobA = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
const char* const jobB = "0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9";
const char* const meetingA = "11111111-2222-4333-8444-555555555555";

// A valid queue file with one pending synced-folder job, as a JSON value
// the cases below change one member at a time.
nlohmann::json validFile() {
    // Parsed anew on each call, so a case may erase or overwrite members without touching the next
    // one. The job has no accountID, package, receipt, retryAt or problem, so accepting this file
    // also shows that those may be absent. The bookmark is Base64 of {"path":"/x"}.
    return nlohmann::json::parse(R"({
        "version": 1,
        "jobs": [{
            "id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
            "meetingID": "11111111-2222-4333-8444-555555555555",
            "meetingTitle": "Planning",
            "source": "file:///home/u/Videos/Mirvak/2024/03/05/m/",
            "destination": "iCloudDrive",
            "folderBookmark": "eyJwYXRoIjoiL3gifQ==",
            "createdAt": 731500000.25,
            "phase": "pending",
            "checkpoint": {"uploadedBytes": 0},
            "attempts": 0
        }],
        "folderBookmark": "eyJwYXRoIjoiL3gifQ==",
        "folderName": "Backups",
        "folderConsent": true,
        "automaticDestinations": [],
        "automaticMeetingKeys": []
    })");
}

// One bad member refuses the whole file: decode throws instead of skipping the job or filling in a
// default. Raw names must match in exact letter case, while UUIDs may be in either case.
TEST(CloudUploadRecordsTest, QueueFilesThatAreRefusedOrAccepted) {
    // name | change to the valid file | whether it reads
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        // False asks for json::DecodingError in particular; an exception of another type fails the
        // case as well.
        bool reads;
    };
    // On the less obvious rows: 18446744073709551615 is 2^64 - 1, which the JSON library can hold
    // as an unsigned number but which is above the signed 64-bit maximum of 9223372036854775807.
    // The Base64 row "ab=c" has its padding sign inside the text, and the row after it lacks the
    // two signs its length calls for.
    const std::vector<Case> cases = {
        {"the valid file itself", [](nlohmann::json&) {}, true},
        {"only a version", [](nlohmann::json& f) { f = {{"version", 1}}; }, false},
        {"no folderConsent", [](nlohmann::json& f) { f.erase("folderConsent"); }, false},
        {"no automaticDestinations", [](nlohmann::json& f) { f.erase("automaticDestinations"); }, false},
        {"no automaticMeetingKeys", [](nlohmann::json& f) { f.erase("automaticMeetingKeys"); }, false},
        {"a job without checkpoint", [](nlohmann::json& f) { f["jobs"][0].erase("checkpoint"); }, false},
        {"a job without attempts", [](nlohmann::json& f) { f["jobs"][0].erase("attempts"); }, false},
        {"a phase in other letter case", [](nlohmann::json& f) { f["jobs"][0]["phase"] = "Pending"; }, false},
        {"a destination in other letter case",
         [](nlohmann::json& f) { f["jobs"][0]["destination"] = "icloudDrive"; }, false},
        {"version 2", [](nlohmann::json& f) { f["version"] = 2; }, false},
        {"two jobs with one id", [](nlohmann::json& f) { f["jobs"].push_back(f["jobs"][0]); }, false},
        {"a meeting id that is no UUID", [](nlohmann::json& f) { f["jobs"][0]["meetingID"] = "meeting-1"; }, false},
        {"a job id that is no UUID", [](nlohmann::json& f) { f["jobs"][0]["id"] = "{E621E1F8}"; }, false},
        {"lower-case ids",
         [](nlohmann::json& f) {
             f["jobs"][0]["id"] = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
             // The valid meeting id consists of digits, which have no letter case, so its last
             // digit becomes an "a" to give the row something to test.
             f["jobs"][0]["meetingID"] = "11111111-2222-4333-8444-55555555555a";
         },
         true},
        {"attempts not integral", [](nlohmann::json& f) { f["jobs"][0]["attempts"] = 1.5; }, false},
        {"attempts beyond 64 bits",
         [](nlohmann::json& f) { f["jobs"][0]["attempts"] = nlohmann::json::parse("18446744073709551615"); }, false},
        {"a source that is no file URL",
         [](nlohmann::json& f) { f["jobs"][0]["source"] = "https://example.com/x"; }, false},
        {"a bookmark that is no Base64", [](nlohmann::json& f) { f["folderBookmark"] = "ab=c"; }, false},
        {"a bookmark without padding", [](nlohmann::json& f) { f["folderBookmark"] = "eyJwYXRoIjoiL3gifQ"; }, false},
        {"an unknown destination in the set",
         [](nlohmann::json& f) { f["automaticDestinations"] = {"dropbox"}; }, false},
        {"a createdAt that is text", [](nlohmann::json& f) { f["jobs"][0]["createdAt"] = "2024-03-05T10:00:00Z"; },
         false},
        {"null optionals", [](nlohmann::json& f) {
             // Assigning nullptr stores a JSON null, and creates the member if it was not there. A
             // null therefore has to read the same as a missing member.
             f["folderName"] = nullptr;
             f["jobs"][0]["package"] = nullptr;
             f["jobs"][0]["retryAt"] = nullptr;
             f["jobs"][0]["accountID"] = nullptr;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json file = validFile();
        c.change(file);
        // decode takes text, so the changed value is serialized first, and the JSON parser is part
        // of what is tested.
        const std::string text = file.dump();
        if (c.reads) {
            EXPECT_NO_THROW(CloudUploadState::decode(text));
        } else {
            EXPECT_THROW(CloudUploadState::decode(text), json::DecodingError);
        }
    }
}

// Reading is lenient about unknown members and repeated set entries, and writing normalizes both
// away: a file that is read and saved again keeps just what the state holds.
TEST(CloudUploadRecordsTest, ReadingAndWritingBack) {
    nlohmann::json file = validFile();
    file["folderName"] = nullptr;
    // The nested braces make an object, because their one element is a pair that starts with a
    // string. The flat lists of two strings below make arrays.
    file["someday"] = {{"new", true}};
    file["jobs"][0]["unknown"] = 7;
    file["automaticDestinations"] = {"googleDrive", "googleDrive"};
    file["automaticMeetingKeys"] = {"googleDrive:x", "googleDrive:x"};
    const CloudUploadState state = CloudUploadState::decode(file.dump());

    EXPECT_EQ(state.automaticDestinations, std::set{CloudStorageDestination::googleDrive}) << "set duplicates collapse";
    EXPECT_EQ(state.automaticMeetingKeys.size(), 1U);
    EXPECT_FALSE(state.folderName);
    ASSERT_EQ(state.jobs.size(), 1U);
    const CloudUploadJob& job = state.jobs[0];
    // In memory the source is a plain path without the URL scheme and the closing slash. The write
    // further down puts both back, so a change to one direction needs the same change in the
    // other.
    EXPECT_EQ(job.source, "/home/u/Videos/Mirvak/2024/03/05/m");
    // Bookmarks are held as decoded bytes and turned into Base64 on writing.
    EXPECT_EQ(job.folderBookmark, R"({"path":"/x"})");
    EXPECT_FALSE(job.package);
    EXPECT_FALSE(job.receipt);
    EXPECT_FALSE(job.retryAt);
    EXPECT_FALSE(job.problem);
    EXPECT_FALSE(job.accountID);
    // The fraction .25 has an exact binary form, so comparing with == is sound here.
    EXPECT_EQ(job.createdAt.referenceSeconds(), 731500000.25);

    // Parsed again instead of compared as text, so the checks do not depend on the order of
    // members.
    const nlohmann::json written = nlohmann::json::parse(state.encode());
    EXPECT_FALSE(written.contains("folderName")) << "an absent optional is left out, never null";
    EXPECT_FALSE(written.contains("someday")) << "unknown members are not written back";
    EXPECT_FALSE(written["jobs"][0].contains("unknown"));
    EXPECT_FALSE(written["jobs"][0].contains("package"));
    EXPECT_EQ(written["jobs"][0]["checkpoint"], nlohmann::json({{"uploadedBytes", 0}}));
    EXPECT_EQ(written["jobs"][0]["source"], "file:///home/u/Videos/Mirvak/2024/03/05/m/");
    EXPECT_EQ(written["folderBookmark"], "eyJwYXRoIjoiL3gifQ==");
    EXPECT_EQ(state.encode().find('\n'), std::string::npos) << "compact";
    // Comparing the whole job list after a second pass also covers the members not checked one by
    // one above.
    EXPECT_EQ(CloudUploadState::decode(state.encode()).jobs, state.jobs);
}

// Sets the optional members too, with values picked to break a careless encoder. The combination
// is not one an upload would leave, since an uploaded job here also has a retry time and a
// problem; decode accepts it, as it does not check such members against the phase.
TEST(CloudUploadRecordsTest, EveryFieldOfAFinishedJobRoundTrips) {
    CloudUploadState state;
    state.googleConsentAccountID = "account-1";
    state.automaticDestinations = {CloudStorageDestination::iCloudDrive, CloudStorageDestination::googleDrive};
    CloudUploadJob job;
    job.id = jobB;
    job.meetingID = meetingA;
    // The quotation marks need JSON escaping, and the other signs outside ASCII must survive as
    // UTF-8.
    job.meetingTitle = "Übersicht \"Q3\" / ☕";
    // The space and the "#" must be escaped in the file URL: a bare "#" would begin a fragment and
    // cut the path short.
    job.source = "/tmp/lib rary/2024/#1";
    job.destination = CloudStorageDestination::googleDrive;
    job.accountID = "account-1";
    // A time with a fraction that a decimal form with few digits would not
    // keep exactly.
    job.createdAt = Date::fromReferenceSeconds(0.1 + 731500000.123456789);
    job.phase = CloudUploadPhase::uploaded;
    // No file is created at this path, so decoding must not depend on the package being there.
    job.package = CloudPreparedPackage{"/tmp/cache/" + std::string(jobB) + "/Mirvak-x.zip", 4096, std::string(64, 'a')};
    job.checkpoint = {"session-9", 4096};
    job.receipt = CloudUploadReceipt{"drive-file", std::nullopt};
    job.attempts = 3;
    // One third has no finite binary or decimal form, so a writer that rounds to few digits would
    // be caught here too.
    job.retryAt = Date{1.0e9 + 1.0 / 3.0};
    job.problem = "Something";
    // The length is given because the literal begins with a zero byte, at which a plain conversion
    // would stop and yield an empty string. The byte 0xff is not valid UTF-8, so these bytes could
    // not be stored as a JSON string without Base64.
    job.folderBookmark = std::string("\0\xff\x01", 3);
    state.jobs.push_back(job);

    const CloudUploadState read = CloudUploadState::decode(state.encode());
    ASSERT_EQ(read.jobs.size(), 1U);
    EXPECT_EQ(read.jobs[0], job);
    EXPECT_EQ(read.jobs[0].createdAt.referenceSeconds(), job.createdAt.referenceSeconds()) << "exactly";
    EXPECT_EQ(read.automaticDestinations, state.automaticDestinations);
    EXPECT_EQ(read.googleConsentAccountID, "account-1");
    // Encoding what was read gives the same text again, so repeated saves do not drift.
    EXPECT_EQ(read.encode(), state.encode());
}

TEST(CloudUploadRecordsTest, StatusTexts) {
    // phase | destination | retryAt | text
    struct Case {
        CloudUploadPhase phase;
        CloudStorageDestination destination;
        // Whether retryAt is set. Its value does not count: a pending job with a retry time reads
        // "Waiting to retry" even when that time has passed.
        bool retry;
        const char* text;
    };
    using P = CloudUploadPhase;
    using D = CloudStorageDestination;
    // retryAt changes the text of a pending job but not of a failed one, and the destination
    // decides between the two texts for an uploaded job.
    const std::vector<Case> cases = {
        {P::pending, D::iCloudDrive, false, "Queued"},
        {P::pending, D::googleDrive, true, "Waiting to retry"},
        {P::preparing, D::googleDrive, false, "Preparing copy"},
        {P::uploading, D::iCloudDrive, false, "Uploading"},
        {P::uploaded, D::googleDrive, false, "Uploaded"},
        {P::uploaded, D::iCloudDrive, false, "Copied to synced folder"},
        {P::failed, D::iCloudDrive, true, "Upload needs attention"},
        {P::cancelled, D::googleDrive, false, "Cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CloudUploadJob job;
        job.phase = c.phase;
        job.destination = c.destination;
        if (c.retry) {
            job.retryAt = Date{0}; // long past: still waiting, not queued
        }
        // Set in each row to show that the problem text does not leak into the status.
        job.problem = "not part of the status";
        EXPECT_EQ(job.statusText(), c.text);
        EXPECT_EQ(isActive(c.phase), c.phase == P::pending || c.phase == P::preparing || c.phase == P::uploading);
    }
}

TEST(CloudUploadRecordsTest, RawValuesAndErrorTexts) {
    EXPECT_EQ(parseCloudUploadPhase("cancelled"), CloudUploadPhase::cancelled);
    // Raw names are matched whole: neither another letter case nor a trailing space is forgiven.
    EXPECT_FALSE(parseCloudUploadPhase("Cancelled"));
    EXPECT_FALSE(parseCloudUploadPhase("cancelled "));
    EXPECT_EQ(parseCloudStorageDestination("iCloudDrive"), CloudStorageDestination::iCloudDrive);
    EXPECT_FALSE(parseCloudStorageDestination("iclouddrive"));
    EXPECT_EQ(allCloudStorageDestinations[0], CloudStorageDestination::iCloudDrive);
    EXPECT_EQ(displayName(CloudStorageDestination::iCloudDrive), "Synced Folder");

    EXPECT_EQ(CloudUploadError::transient(429).description(),
              "Google Drive is temporarily unavailable (HTTP 429). Your local recording is unchanged.");
    // The status number goes into the text as given, even one that is no HTTP status.
    EXPECT_EQ(CloudUploadError::transient(-1).description(),
              "Google Drive is temporarily unavailable (HTTP -1). Your local recording is unchanged.");
    EXPECT_EQ(CloudUploadError::reconnect().description(),
              "Reconnect Google Drive in Settings, then retry. Your local recording is unchanged.");
    EXPECT_EQ(CloudUploadError::network().description(),
              "The connection was interrupted. Your local recording is unchanged.");
    EXPECT_EQ(CloudUploadError::invalid("As it stands.").description(), "As it stands.");
    EXPECT_TRUE(CloudUploadError::network().isRetryable());
    EXPECT_FALSE(CloudUploadError::reconnect().isRetryable());

    // Base64 turns three bytes into four characters and pads a shorter last group. The single byte
    // "f" is 01100110, split into 011001 and 10 filled up to 100000, that is 25 and 32, or "Zg"
    // and two padding signs.
    EXPECT_EQ(cloudjson::base64(""), "");
    EXPECT_EQ(cloudjson::base64("f"), "Zg==");
    EXPECT_EQ(cloudjson::base64("fo"), "Zm8=");
    EXPECT_EQ(cloudjson::fromBase64("Zm8="), "fo");
    EXPECT_EQ(cloudjson::fromBase64("Zg=="), "f");
    // Refused in turn: text that goes on after padding, a space inside the text, and a group whose
    // one character carries six bits, too few for a byte.
    EXPECT_FALSE(cloudjson::fromBase64("Zm8=Zm8="));
    EXPECT_FALSE(cloudjson::fromBase64("Zm 8"));
    EXPECT_FALSE(cloudjson::fromBase64("Z==="));
}

} // namespace
} // namespace mirvak
