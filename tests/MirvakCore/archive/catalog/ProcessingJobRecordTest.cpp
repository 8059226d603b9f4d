/*
 * Fixes the exact JSON text of processing requests and job records, and how strictly records are
 * read back. A request is written as canonical JSON, its identity form is a reduced copy of it,
 * and a job record embeds the request's text whole. The tests take a job's id as the SHA-256 of
 * that text, so a change in key order, escaping or number format would give the same work a
 * different id. Most tests start from one sample request and change single fields.
 */
#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/catalog/ProcessingRequest.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace mirvak {
namespace {

// None of the optional fields is set, so the text of this request shows which keys are present at
// the least.
ProcessingRequest sampleRequest() {
    return ProcessingRequest(ProcessingKind::transcription, "M1", "/lib/2024/a", "mic", "in", "base", "mf", "en");
}

// Keys are in alphabetical order with no spaces between them, and each slash is written as a
// backslash and a slash. The expected texts are raw strings, so the backslashes in them are part
// of the JSON.
TEST(ProcessingRequest, IdentityTextIsCompactSortedWithEscapedSolidus) {
    EXPECT_EQ(sampleRequest().identityRequest().canonicalJSON(),
              R"({"directory":"\/lib\/2024\/a","inputFingerprint":"in","kind":"transcription","language":"en",)"
              R"("meetingID":"M1","model":"base","modelFingerprint":"mf","sourceID":"mic"})");

    // Every optional field is filled in, to show where its key sorts and that maximumAttempts is
    // written as a number.
    ProcessingRequest full = sampleRequest();
    full.kind = ProcessingKind::summary;
    full.identityDirectory = "/old/place";
    full.promptVersion = "p2";
    full.transcriptVersionID = "r1";
    full.maximumAttempts = 2;
    EXPECT_EQ(full.canonicalJSON(),
              R"({"directory":"\/lib\/2024\/a","identityDirectory":"\/old\/place","inputFingerprint":"in",)"
              R"("kind":"summary","language":"en","maximumAttempts":2,"meetingID":"M1","model":"base",)"
              R"("modelFingerprint":"mf","promptVersion":"p2","sourceID":"mic","transcriptVersionID":"r1"})");
    // The identity names the old place and leaves the identity key out.
    EXPECT_EQ(full.identityRequest().canonicalJSON(),
              R"({"directory":"\/old\/place","inputFingerprint":"in","kind":"summary","language":"en",)"
              R"("maximumAttempts":2,"meetingID":"M1","model":"base","modelFingerprint":"mf","promptVersion":"p2",)"
              R"("sourceID":"mic","transcriptVersionID":"r1"})");
}

TEST(ProcessingRequest, IdentityFollowsEveryFieldButTheMovedFolder) {
    ProcessingRequest base = sampleRequest();
    ProcessingRequest moved = base;
    // A moved meeting has a new directory and keeps the first one in identityDirectory. The
    // identity form puts the old one back as its directory, so both requests give the same text.
    moved.directory = "/new/place";
    moved.identityDirectory = base.directory;
    EXPECT_EQ(moved.identityRequest().canonicalJSON(), base.identityRequest().canonicalJSON());

    // Two set values are compared with each other, not with an absent one, so the text must carry
    // the number itself and not just the presence of the key.
    ProcessingRequest twoAttempts = base;
    twoAttempts.maximumAttempts = 2;
    ProcessingRequest threeAttempts = base;
    threeAttempts.maximumAttempts = 3;
    ProcessingRequest otherLanguage = base;
    otherLanguage.language = "de";
    EXPECT_NE(twoAttempts.canonicalJSON(), threeAttempts.canonicalJSON());
    EXPECT_NE(otherLanguage.canonicalJSON(), base.canonicalJSON());
}

TEST(ProcessingJob, RecordRoundTripsAndLeavesAbsentKeysOut) {
    ProcessingJob job;
    job.id = sha256Hex(sampleRequest().canonicalJSON());
    job.request = sampleRequest();
    job.state = ProcessingJobState::running;
    job.attempts = 1;
    job.maxAttempts = 3;
    // The eighth of a second is exact in binary while 0.1 is not, so together they show that
    // numbers are written in the shortest form that reads back to the same value.
    job.createdAt = 1700000000.125;
    job.availableAt = 0.1;
    job.leaseToken = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    job.leaseUntil = 1700000060.125;

    const std::string record = job.recordJSON();
    EXPECT_EQ(record, R"({"attempts":1,"availableAt":0.1,"createdAt":1700000000.125,"id":")" + job.id +
                          R"(","leaseToken":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","leaseUntil":1700000060.125,)"
                          R"("maxAttempts":3,"request":)" +
                          sampleRequest().canonicalJSON() + R"(,"state":"running"})");
    // Optional fields without a value, such as lastError here, are left out and not written as
    // null.
    EXPECT_EQ(record.find("null"), std::string::npos);

    ProcessingJob decoded = ProcessingJob::decodeRecord(record);
    // Writing the decoded job again must give the same bytes, which also covers the fields not
    // compared one by one.
    EXPECT_EQ(decoded.recordJSON(), record);
    EXPECT_EQ(decoded.request, job.request);
    EXPECT_EQ(decoded.availableAt, 0.1);
}

// Records are read strictly, but in any key order and with unknown keys.
TEST(ProcessingJob, DecodingAcceptsOnlyWellFormedRecords) {
    // The keys are out of order, the language is empty and there is an unknown key with an array.
    // None of this may cause a refusal.
    const std::string request =
        R"({"sourceID":"mic","model":"m","modelFingerprint":"f","meetingID":"M","language":"","inputFingerprint":"i",)"
        R"("directory":"/d","kind":"diarization","extra":[1]})";
    // Builds a record around one changed part. The attempts go in as raw JSON, so a case can pass
    // a fraction or quoted text, and an empty requestText stands for the well-formed request
    // above. The null for lastError is read as no value.
    auto record = [&](const std::string& state, const std::string& attempts = "0",
                      const std::string& requestText = std::string()) {
        return R"({"state":")" + state + R"(","id":"x","attempts":)" + attempts +
               R"(,"maxAttempts":3,"createdAt":1,"availableAt":1,"lastError":null,"request":)" +
               (requestText.empty() ? request : requestText) + "}";
    };
    // The unchanged template is accepted first, so the refusals built from it below come from the
    // part that each case changes.
    ProcessingJob job = ProcessingJob::decodeRecord(record("failed"));
    EXPECT_EQ(job.state, ProcessingJobState::failed);
    EXPECT_EQ(job.request.kind, ProcessingKind::diarization);
    EXPECT_FALSE(job.lastError);

    struct Case {
        const char* name;
        std::string text;
    };
    // The request with the kind "ocr" is complete otherwise, so only its kind can be the reason
    // for refusing it.
    const Case refused[] = {
        {"unknown state", record("paused")},
        {"unknown kind", record("queued", "0", R"({"kind":"ocr","meetingID":"M","directory":"/d","sourceID":"s",)"
                                                R"("inputFingerprint":"i","model":"m","modelFingerprint":"f","language":""})")},
        {"fractional attempts", record("queued", "1.5")},
        {"attempts as text", record("queued", "\"1\"")},
        {"missing request key", record("queued", "0", R"({"kind":"summary"})")},
        {"not JSON", "{"},
        {"not an object", "[]"},
    };
    for (const Case& c : refused) {
        EXPECT_THROW(ProcessingJob::decodeRecord(c.text), Error) << c.name;
    }
}

} // namespace
} // namespace mirvak
