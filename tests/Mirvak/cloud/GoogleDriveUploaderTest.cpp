// The Drive uploader through the real account and transport against
// FakeDrive, which stands in for Google's token and API hosts on 127.0.0.1.
#include "Mirvak/cloud/GoogleDriveUploader.h"

#include "Mirvak/cloud/CloudKeyringStore.h"
#include "Mirvak/cloud/CloudCurlTransport.h"
#include "Mirvak/cloud/CloudUploadError.h"
#include "Mirvak/cloud/GoogleDriveAccount.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/MemorySecretStore.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/Mirvak/cloud/CloudQueueFixture.h"
#include "tests/Mirvak/cloud/GoogleDriveAccountFixture.h"
#include "tests/support/FakeDrive.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestAuthority.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::FakeDrive;

// The tests read and write session addresses straight in the keyring under this service name, so
// it has to equal the one the store is built with.
const std::string service = CloudKeyringStore::defaultService;
const std::string unsafeAddress = "invalid: Google returned an unsafe upload address.";
const std::string mismatch =
    "invalid: Google Drive\u2019s stored copy did not match this backup. Retry after checking Drive access.";
const std::string networkText = "network: The connection was interrupted. Your local recording is unchanged.";

// Folds the outcome of a call into one string, so a test compares the kind of failure and its
// wording together: a CloudUploadError gives "kind: description", a cancellation "cancelled". An
// exception of another type passes through and fails the test in gtest.
template <class Call>
std::string failureOf(Call&& call) {
    try {
        call();
    } catch (const CloudUploadError& error) {
        // Indexed by the numeric value of the error's kind, so the words must stand in the order
        // of the enumerators, and a further kind needs a further word here.
        const char* kinds[] = {"invalid", "transient", "reconnect", "network"};
        return std::string(kinds[static_cast<int>(error.kind())]) + ": " + error.description();
    } catch (const CancellationError&) {
        return "cancelled";
    }
    return "(nothing thrown)";
}

// The seed is fixed, so a given size gives the same bytes on each call, and a smaller result is a
// prefix of a larger one. Calling package() twice with one size therefore yields the same content
// and digest.
std::string noise(std::size_t size) {
    std::string bytes(size, '\0');
    std::mt19937 random(7);
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    return bytes;
}

class GoogleDriveUploaderTest : public ::testing::Test {
protected:
    // Signs in once for each test and makes a job that belongs to that connection. The certificate
    // authority and the connect entries lead the real transport to the fake server while requests
    // keep the host names of Google's addresses.
    GoogleDriveUploaderTest() {
        CloudCurlTransport::Options options;
        options.certificateAuthorities = test::TestAuthority::shared().certificate().string();
        options.connectTo = drive.connectEntries();
        account = std::make_shared<GoogleDriveAccount>(store, std::make_shared<CloudCurlTransport>(options),
                                                       clock);
        account->importClient(test::clientFile());
        connection = account->completeSignIn("code", "verifier", "http://127.0.0.1:1/oauth/callback");
        job.id = Uuid::random().text();
        job.meetingID = Uuid::random().text();
        job.destination = CloudStorageDestination::googleDrive;
        // Ties the job to the connection just made; upload refuses a job whose account ID is
        // another one or absent.
        job.accountID = connection;
    }

    // The file name depends on the meeting ID alone, so a second call in one test writes over the
    // first file. Size and digest are taken from the bytes in memory; a test that wants a mismatch
    // changes the file or the server's record afterwards.
    CloudPreparedPackage package(std::size_t size) {
        const fs::path file = folder.path() / ("Mirvak-" + job.meetingID + ".zip");
        const std::string bytes = noise(size);
        test::writeFile(file, bytes);
        return {file, static_cast<std::int64_t>(size), sha256Hex(bytes)};
    }

    // One attempt as the runner makes it: every report becomes the job's
    // checkpoint.
    CloudUploadReceipt attempt(const CloudPreparedPackage& prepared, std::stop_token stop = {},
                               std::function<void(const CloudUploadCheckpoint&)> also = {}) {
        return uploader.upload(
            prepared, job,
            [&](const CloudUploadCheckpoint& checkpoint) {
                reports.push_back(checkpoint.uploadedBytes);
                job.checkpoint = checkpoint;
                // Runs after the checkpoint is stored, so a callback that requests a stop leaves
                // the job holding the progress it reacted to.
                if (also) {
                    also(checkpoint);
                }
            },
            stop);
    }

    std::vector<std::string> ranges(FakeDrive::Kind kind = FakeDrive::Kind::chunk) const {
        std::vector<std::string> found;
        for (const auto& request : drive.requests(kind)) {
            found.push_back(request.contentRange);
        }
        return found;
    }
    // Reads the keyring directly instead of through the store, under the key the uploader derives
    // from the job ID. After job.id changes, this looks at a different item.
    std::optional<std::string> sessionItem() {
        return keyring->read(service, GoogleDriveUploader::sessionAccount(job.id));
    }

    // Declared first, so the server is running before the constructor body signs in and is
    // destroyed after the account and the uploader that talk to it.
    FakeDrive drive;
    test::TemporaryFolder folder;
    std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>();
    // Shares the keyring declared just above, which must therefore be initialized earlier. What a
    // test saves in the keyring is what the uploader finds through this store.
    std::shared_ptr<CloudKeyringStore> store = std::make_shared<CloudKeyringStore>(keyring, service);
    std::shared_ptr<test::ManualCloudClock> clock = std::make_shared<test::ManualCloudClock>();
    std::shared_ptr<GoogleDriveAccount> account;
    // Starts with null pointers, because the account is created in the constructor body, after the
    // members are initialized. SetUp runs after that and puts the working uploader in place before
    // the test body.
    GoogleDriveUploader uploader{nullptr, nullptr};
    std::string connection;
    CloudUploadJob job;
    std::vector<std::int64_t> reports;

    void SetUp() override { uploader = GoogleDriveUploader(account, store); }
};

// A chunk is 4 MiB, 4194304 bytes. Two full chunks make 8388608 bytes, which leaves 1611392 for
// the third.
TEST_F(GoogleDriveUploaderTest, ATenMillionBytePackageGoesInThreeChunksAndIsVerified) {
    const CloudPreparedPackage prepared = package(10'000'000);
    const CloudUploadReceipt receipt = attempt(prepared);
    EXPECT_EQ(receipt.fileID, "drive-file-1");
    EXPECT_EQ(receipt.localURL, std::nullopt);
    // Both ends of a range are inclusive, so the first chunk of 4194304 bytes ends at 4194303 and
    // the last one at the total minus one.
    EXPECT_EQ(ranges(), (std::vector<std::string>{"bytes 0-4194303/10000000", "bytes 4194304-8388607/10000000",
                                                  "bytes 8388608-9999999/10000000"}));
    // The reserved ID, the new session, two confirmed chunks, the end.
    EXPECT_EQ(reports, (std::vector<std::int64_t>{0, 0, 4194304, 8388608, 10000000}));
    EXPECT_EQ(job.checkpoint.remoteID, "drive-file-1");
    const auto stored = drive.file("drive-file-1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->sha256Checksum, prepared.sha256);
    EXPECT_EQ(stored->name, "Mirvak-" + job.meetingID + ".zip");
    // The meeting ID and digest stored with the file are what a later check can recognize the copy
    // by.
    EXPECT_EQ(stored->appProperties,
              (nlohmann::json{{"mirvakMeetingID", job.meetingID}, {"mirvakSHA256", prepared.sha256}}));
    // A fresh job has no remote ID to look up beforehand, so the one metadata request is the
    // verification after the last chunk.
    EXPECT_EQ(drive.requests(FakeDrive::Kind::metadata).size(), 1u);
    // The session address is removed from the keyring once the copy has been verified.
    EXPECT_EQ(sessionItem(), std::nullopt);
    // Every Drive request carried the account's token.
    for (const auto& request : drive.requests()) {
        if (request.kind != FakeDrive::Kind::token) {
            EXPECT_EQ(request.authorization, "Bearer access-1") << request.target;
        }
    }
}

// The server keeps 1000001 of the first 4194304 bytes. The next chunk starts at offset 1000001 and
// is again of full size, so it ends at 1000001 + 4194304 - 1 = 5194304; the upload follows the
// server's count and not its own.
TEST_F(GoogleDriveUploaderTest, APartlyConfirmedChunkIsSentAgainAtTheHeadOfTheNext) {
    drive.inject(FakeDrive::Kind::chunk, FakeDrive::Fault::confirmingUpTo(1'000'001));
    attempt(package(10'000'000));
    EXPECT_EQ(ranges(), (std::vector<std::string>{"bytes 0-4194303/10000000", "bytes 1000001-5194304/10000000",
                                                  "bytes 5194305-9388608/10000000", "bytes 9388609-9999999/10000000"}));
    // Entries 0 and 1 are the zeros for the reserved ID and the new session, so index 2 is the
    // first chunk. The report is the confirmed count, not the count sent.
    EXPECT_EQ(reports[2], 1'000'001);
}

// A server that confirms one byte more per chunk never lets the upload end
// by itself: the attempt fails after a few chunks, in words the user
// reads, and keeps its session for a retry.
TEST_F(GoogleDriveUploaderTest, ASessionConfirmingAByteAtATimeEndsTheAttempt) {
    // Each fault answers one chunk request, in order: 1 byte confirmed, then 2, then 3. Two
    // hundred are far more than an attempt may use, so the upload cannot get past them and finish
    // normally.
    for (std::int64_t confirmed = 1; confirmed <= 200; ++confirmed) {
        drive.inject(FakeDrive::Kind::chunk, FakeDrive::Fault::confirmingUpTo(confirmed));
    }
    EXPECT_EQ(failureOf([&] { attempt(package(10'000'000)); }),
              "invalid: Google Drive kept taking too little of the upload. Retry later. Your local recording is "
              "unchanged.");
    EXPECT_LE(ranges().size(), 8u);
    // Each request gained exactly one byte, so the confirmed count equals the number of requests.
    // It also shows that the last answer was still saved before the attempt failed.
    EXPECT_EQ(job.checkpoint.uploadedBytes, static_cast<std::int64_t>(ranges().size()));
    EXPECT_TRUE(sessionItem());
}

// The same with a package smaller than one chunk: each request sends what
// is left, and what one call sends stays bounded by the package's size.
TEST_F(GoogleDriveUploaderTest, AShortPackageConfirmedPiecemealEndsTheAttemptToo) {
    const CloudPreparedPackage prepared = package(1'000'000);
    // Queues confirmations of 300000, 600000 and 900000 bytes. The fourth request meets no fault
    // and completes the file.
    for (std::int64_t confirmed = 300'000; confirmed < 1'000'000; confirmed += 300'000) {
        drive.inject(FakeDrive::Kind::chunk, FakeDrive::Fault::confirmingUpTo(confirmed));
    }
    attempt(prepared);
    // The requests carry 1000000, 700000, 400000 and 100000 bytes, 2200000 in all for a package of
    // 1000000. That repetition is still accepted, because each answer moves the upload forward by
    // a fair part.
    EXPECT_EQ(ranges(), (std::vector<std::string>{"bytes 0-999999/1000000", "bytes 300000-999999/1000000",
                                                  "bytes 600000-999999/1000000", "bytes 900000-999999/1000000"}))
        << "real progress goes on";
}

// A verify answer nested a million levels deep is no copy of ours, and the
// user reads what failed, not what the parser found.
TEST_F(GoogleDriveUploaderTest, AnUnreadableVerifyAnswerIsToldInTheUsersTerms) {
    drive.inject(FakeDrive::Kind::metadata, FakeDrive::Fault::answeringBody(std::string(1'000'000, '[')));
    // The package of 1 MiB fits in one chunk, so the upload itself goes through and the failure
    // comes from reading the metadata answer.
    EXPECT_EQ(failureOf([&] { attempt(package(1'048'576)); }),
              "invalid: Google Drive sent an answer that could not be read. Retry later. Your local recording is "
              "unchanged.");
}

// A missing Range means zero bytes when a session is asked for its status. Right after a chunk was
// sent it is taken as an interrupted connection instead, so the attempt stops after one request
// and the saved session can be asked next time.
TEST_F(GoogleDriveUploaderTest, AChunkAnswerWithoutRangeIsANetworkFailureThatKeepsTheSession) {
    drive.inject(FakeDrive::Kind::chunk, FakeDrive::Fault::withoutRange());
    EXPECT_EQ(failureOf([&] { attempt(package(10'000'000)); }), networkText);
    EXPECT_TRUE(sessionItem());
    EXPECT_EQ(ranges().size(), 1u);
}

// The first attempt loses its connection during the first chunk and leaves the session address in
// the keyring. The second asks that session how far it got, learns that nothing arrived and sends
// from offset 0 without opening another session.
TEST_F(GoogleDriveUploaderTest, AfterADroppedConnectionTheSessionIsAskedAndAnEmptyOneRestartsFromZero) {
    const CloudPreparedPackage prepared = package(5'000'000);
    drive.inject(FakeDrive::Kind::chunk, FakeDrive::Fault::dropping());
    EXPECT_EQ(failureOf([&] { attempt(prepared); }), networkText);
    const auto session = sessionItem();
    ASSERT_TRUE(session);

    // Keeps the first attempt's reports out of the comparison below.
    reports.clear();
    EXPECT_EQ(attempt(prepared).fileID, "drive-file-1");
    EXPECT_EQ(ranges(FakeDrive::Kind::sessionStatus), (std::vector<std::string>{"bytes */5000000"}));
    EXPECT_EQ(drive.requests(FakeDrive::Kind::openSession).size(), 1u);
    // One zero comes first, where a fresh job reports two: the ID and the session already exist,
    // and just the answer to the status query is reported. The chunks then hold 4194304 and 805696
    // bytes.
    EXPECT_EQ(reports, (std::vector<std::int64_t>{0, 4194304, 5000000}));
    EXPECT_EQ(ranges().back(), "bytes 4194304-4999999/5000000");
}

// Drive forgets a session with 404 or 410 alike.
class GoogleDriveExpiredSessionTest : public GoogleDriveUploaderTest, public ::testing::WithParamInterface<int> {};

// The first attempt is cancelled after one confirmed chunk, so a session and progress are saved.
// When the status query then says the session is gone, the uploader opens a second one for the ID
// it already reserved and begins again at byte 0, all within one call to upload.
TEST_P(GoogleDriveExpiredSessionTest, IsOpenedAgainForTheSameFileInTheSameCall) {
    const CloudPreparedPackage prepared = package(10'000'000);
    int chunks = 0;
    std::stop_source stop;
    EXPECT_EQ(failureOf([&] {
                  attempt(prepared, stop.get_token(), [&](const CloudUploadCheckpoint& checkpoint) {
                      // The test for more than zero skips the reports for the reserved ID and the
                      // new session, so the stop comes with the first confirmed chunk.
                      if (checkpoint.uploadedBytes > 0 && ++chunks == 1) {
                          stop.request_stop();
                      }
                  });
              }),
              "cancelled");
    drive.inject(FakeDrive::Kind::sessionStatus, FakeDrive::Fault::answering(GetParam()));
    reports.clear();
    EXPECT_EQ(attempt(prepared).fileID, "drive-file-1");
    EXPECT_EQ(drive.requests(FakeDrive::Kind::generateIds).size(), 1u);
    EXPECT_EQ(drive.requests(FakeDrive::Kind::openSession).size(), 2u);
    // Progress goes back from 4194304 to 0, since the bytes belonged to the lost session.
    EXPECT_EQ(reports.front(), 0);
    // Index 0 is the chunk of the cancelled attempt; index 1 is the first one sent to the new
    // session.
    EXPECT_EQ(ranges()[1], "bytes 0-4194303/10000000");
    EXPECT_EQ(sessionItem(), std::nullopt);
}

// The generator names the cases HTTP404 and HTTP410. A gtest name may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Statuses, GoogleDriveExpiredSessionTest, ::testing::Values(404, 410),
                         [](const ::testing::TestParamInfo<int>& info) { return "HTTP" + std::to_string(info.param); });

// The stop is requested from inside the report of the first chunk, and the attempt ends before the
// second is sent. The resumed attempt asks the session once and goes on at offset 4194304.
TEST_F(GoogleDriveUploaderTest, ACancelBetweenChunksThenAResumeSendsEveryByteOnce) {
    const CloudPreparedPackage prepared = package(10'000'000);
    std::stop_source stop;
    EXPECT_EQ(failureOf([&] {
                  attempt(prepared, stop.get_token(), [&](const CloudUploadCheckpoint& checkpoint) {
                      if (checkpoint.uploadedBytes == 4194304) {
                          stop.request_stop();
                      }
                  });
              }),
              "cancelled");
    EXPECT_EQ(job.checkpoint.uploadedBytes, 4194304);
    EXPECT_TRUE(sessionItem());

    attempt(prepared);
    EXPECT_EQ(drive.requests(FakeDrive::Kind::sessionStatus).size(), 1u);
    // Counts the bytes of both attempts together: 4194304 before the cancel and 5805696 after it.
    // A chunk sent twice would push the sum above the package size.
    EXPECT_EQ(drive.chunkBytesReceived(), 10'000'000);
    EXPECT_EQ(ranges()[1], "bytes 4194304-8388607/10000000");
}

// The checkpoint names a file that is already complete on the server, as after an attempt that
// ended before its result was recorded. Its name differs from the package's, which shows that the
// name plays no part in the verification.
TEST_F(GoogleDriveUploaderTest, AnExistingFileOfTheIDIsVerifiedAndNothingIsSent) {
    const CloudPreparedPackage prepared = package(1000);
    drive.storeFile({"drive-file-9", "Mirvak-x.zip", 1000, prepared.sha256, {{"mirvakMeetingID", job.meetingID}, {"mirvakSHA256", prepared.sha256}}});
    job.checkpoint = {"drive-file-9", 0};
    EXPECT_EQ(attempt(prepared).fileID, "drive-file-9");
    EXPECT_TRUE(ranges().empty());
    // Without a new ID, session or chunk there is no progress to save, so the callback is not
    // called.
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(drive.requests(FakeDrive::Kind::generateIds).size(), 0u);
}

// These bytes are not valid UTF-8, so the saved item cannot be an address. It is dropped without a
// status query, while the reserved file ID from the checkpoint is kept for the new session.
TEST_F(GoogleDriveUploaderTest, ASavedAddressThatIsNoTextIsReplacedByANewSession) {
    keyring->save(service, GoogleDriveUploader::sessionAccount(job.id), "", "\xff\xfe\x80");
    job.checkpoint = {"drive-file-5", 0};
    EXPECT_EQ(attempt(package(1000)).fileID, "drive-file-5");
    EXPECT_TRUE(drive.requests(FakeDrive::Kind::sessionStatus).empty());
    EXPECT_EQ(drive.requests(FakeDrive::Kind::openSession).size(), 1u);
}

// An address is checked both when the server hands it out and when it is read back from the
// keyring. The first is plain http and is not saved; the second has a foreign host. Unlike bytes
// that are no text, a readable but refused address ends the attempt and is not replaced.
TEST_F(GoogleDriveUploaderTest, AnUnsafeLocationOrSavedAddressIsRefusedAndNothingIsSentThere) {
    drive.inject(FakeDrive::Kind::openSession, FakeDrive::Fault::locatedAt("http://www.googleapis.com/upload/drive/v3/files?id=1"));
    EXPECT_EQ(failureOf([&] { attempt(package(1000)); }), unsafeAddress);
    EXPECT_EQ(sessionItem(), std::nullopt);

    keyring->save(service, GoogleDriveUploader::sessionAccount(job.id), "", "https://evil.example/upload/drive/v3/files");
    EXPECT_EQ(failureOf([&] { attempt(package(1000)); }), unsafeAddress);
    // Left in place.
    EXPECT_EQ(sessionItem(), "https://evil.example/upload/drive/v3/files");
    EXPECT_TRUE(ranges().empty());
}

TEST_F(GoogleDriveUploaderTest, APackageTruncatedAfterPreparationFailsAtTheChunkPastItsEnd) {
    const CloudPreparedPackage prepared = package(10'000'000);
    // The recorded size stays 10000000. The first chunk, up to offset 4194303, can still be read
    // in full; the second would need bytes up to 8388607, past the new end at 5000000, and fails
    // before it is sent.
    fs::resize_file(prepared.url, 5'000'000);
    EXPECT_EQ(failureOf([&] { attempt(prepared); }),
              "invalid: The prepared backup changed. Cancel this job and upload a new copy.");
    EXPECT_EQ(ranges().size(), 1u);
}

// Drive's record of the file, changed before it is answered: whether the
// copy still verifies.
TEST_F(GoogleDriveUploaderTest, VerificationComparesIDSizeAndBothDigests) {
    struct Case {
        const char* name;
        // Changes the JSON record that the server answers with; the bytes that were uploaded stay
        // correct.
        std::function<void(nlohmann::json&)> edit;
        bool verifies;
    };
    const Case cases[] = {
        {"checksum in capitals", [](nlohmann::json& r) {
             // Hex digits are compared without regard to case. The cast to unsigned char is needed
             // because toupper is undefined for negative values other than EOF.
             std::string text = r["sha256Checksum"];
             for (char& c : text)
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             r["sha256Checksum"] = text;
         },
         true},
        {"a size off by one", [](nlohmann::json& r) { r["size"] = "1048577"; }, false},
        {"a size as a number", [](nlohmann::json& r) { r["size"] = 1048576; }, false},
        {"no appProperties", [](nlohmann::json& r) { r.erase("appProperties"); }, false},
        {"another recorded hash", [](nlohmann::json& r) { r["appProperties"]["mirvakSHA256"] = std::string(64, '0'); }, false},
        {"a wrong checksum", [](nlohmann::json& r) { r["sha256Checksum"] = std::string(64, 'a'); }, false},
        {"another ID", [](nlohmann::json& r) { r["id"] = "drive-file-other"; }, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A new job ID with an empty checkpoint makes each row a fresh upload. Otherwise a row
        // could pick up the file or the session that the row before it left behind.
        job.id = Uuid::random().text();
        job.checkpoint = {};
        drive.editRecords(row.edit);
        const std::string outcome = failureOf([&] { attempt(package(1'048'576)); });
        EXPECT_EQ(outcome, row.verifies ? "(nothing thrown)" : mismatch);
        // A copy that did not verify keeps its session for a later look.
        EXPECT_EQ(sessionItem().has_value(), !row.verifies);
    }
}

// 429 and the 5xx answers are worth another try and count as transient, while a 403 is a
// rejection. A 410 to a chunk ends the attempt as a network failure, unlike a 410 to a status
// query, which opens a new session in the same call.
TEST_F(GoogleDriveUploaderTest, UnexpectedStatusesAreTransientOrRejected) {
    struct Case {
        FakeDrive::Kind kind;
        int status;
        std::string failure;
    };
    const Case cases[] = {
        {FakeDrive::Kind::chunk, 429,
         "transient: Google Drive is temporarily unavailable (HTTP 429). Your local recording is unchanged."},
        {FakeDrive::Kind::chunk, 503,
         "transient: Google Drive is temporarily unavailable (HTTP 503). Your local recording is unchanged."},
        {FakeDrive::Kind::openSession, 403,
         "invalid: Google Drive rejected the request (HTTP 403). Check access in Settings, then retry."},
        {FakeDrive::Kind::generateIds, 500,
         "transient: Google Drive is temporarily unavailable (HTTP 500). Your local recording is unchanged."},
        {FakeDrive::Kind::chunk, 410, networkText},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.status);
        job.id = Uuid::random().text();
        job.checkpoint = {};
        // One fault per row is enough: 1000 bytes make a single chunk, so the first request of the
        // chosen kind meets it.
        drive.inject(row.kind, FakeDrive::Fault::answering(row.status));
        EXPECT_EQ(failureOf([&] { attempt(package(1000)); }), row.failure);
    }
}

TEST_F(GoogleDriveUploaderTest, AJobOfAnotherConnectionIsRefusedBeforeAnyRequest) {
    // Taken after the fixture has signed in, so requests made for that do not count against the
    // refused uploads.
    const std::size_t before = drive.requests().size();
    const std::string reconnect =
        "reconnect: Reconnect Google Drive in Settings, then retry. Your local recording is unchanged.";
    job.accountID = Uuid::random().text();
    EXPECT_EQ(failureOf([&] { attempt(package(1000)); }), reconnect);
    job.accountID.reset();
    EXPECT_EQ(failureOf([&] { attempt(package(1000)); }), reconnect);
    EXPECT_EQ(drive.requests().size(), before);
}

// Scheme, host, port and path must each match exactly. An explicit port 443 is the https default
// and passes, but a capitalized scheme, user information, a fragment or a trailing slash is
// refused; the query may be anything in the accepted rows or absent.
TEST(GoogleDriveUploaderRulesTest, SessionAddressesAreAcceptedOnlyInDrivesOwnForm) {
    struct Case {
        const char* address;
        bool accepted;
    };
    const Case cases[] = {
        {"https://www.googleapis.com/upload/drive/v3/files?uploadType=resumable&upload_id=x", true},
        {"https://www.googleapis.com/upload/drive/v3/files", true},
        {"https://www.googleapis.com:443/upload/drive/v3/files?a=b", true},
        {"http://www.googleapis.com/upload/drive/v3/files", false},
        {"HTTPS://www.googleapis.com/upload/drive/v3/files", false},
        {"https://uploads.example.com/upload/drive/v3/files", false},
        {"https://www.googleapis.com:8443/upload/drive/v3/files", false},
        {"https://user@www.googleapis.com/upload/drive/v3/files", false},
        {"https://user:pw@www.googleapis.com/upload/drive/v3/files", false},
        {"https://www.googleapis.com/upload/drive/v3/files#frag", false},
        {"https://www.googleapis.com/upload/drive/v3/files/", false},
        {"https://www.googleapis.com/drive/v3/files", false},
        {"not a url", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(failureOf([&] { GoogleDriveUploader::validatedSessionURL(row.address); }),
                  row.accepted ? "(nothing thrown)" : unsafeAddress);
    }
}

// The header names the last byte received, counted from 0, so "bytes=0-99" confirms 100. With a
// total of 1000, "bytes=0-999" is the whole file and "bytes=0-1000" is one byte too many. The
// twenty-digit number does not fit in 64 bits and is refused like malformed text.
TEST(GoogleDriveUploaderRulesTest, ARangeHeaderConfirmsLastPlusOneWithinTheTotal) {
    struct Case {
        std::optional<std::string> range;
        std::int64_t committed; // -1: network
    };
    const Case cases[] = {
        {std::nullopt, 0},
        {"bytes=0-0", 1},
        {"bytes=0-99", 100},
        {"bytes=0-+99", 100},
        {"bytes=0-999", 1000},
        {"bytes=0-1000", -1},
        {"bytes=1-99", -1},
        {"bytes=0-", -1},
        {"bytes=0-9x", -1},
        {"bytes=0--1", -1},
        {"bytes 0-99", -1},
        {"bytes=0-99999999999999999999", -1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.range.value_or("(none)"));
        CloudHTTPResponse response;
        response.status = 308;
        // The row without a value leaves the header out altogether, which reads as nothing
        // confirmed yet.
        if (row.range) {
            response.headers["Range"] = *row.range;
        }
        // Starts at a value that no accepted row expects, so a call that throws by mistake also
        // fails the comparison below.
        std::int64_t committed = -1;
        const std::string failure =
            failureOf([&] { committed = GoogleDriveUploader::committedBytes(response, 1000); });
        if (row.committed < 0) {
            EXPECT_EQ(failure, networkText);
        } else {
            EXPECT_EQ(committed, row.committed);
        }
    }
}

} // namespace
} // namespace mirvak
