#pragma once

#include "Mirvak/cloud/CloudHTTPResponse.h"
#include "Mirvak/cloud/CloudUploading.h"
#include "MirvakCore/platform/Url.h"

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

namespace mirvak {

class CloudSecretStoring;
class GoogleDriveAccount;
struct HttpRequest;

// The Google Drive destination: puts one backup package into the user's
// Drive as "Mirvak-<meeting id>.zip" with Drive v3's resumable upload,
// built for interrupted networks and restarts.
//
// Where one job's progress lives: the Drive file ID, reserved before any
// byte is sent and never changed, in the job's checkpoint (`remoteID`);
// the open session's address in the secret store under
// "google-upload-<job id>"; the bytes Drive confirmed in the checkpoint
// (`uploadedBytes`), reported after every chunk. An attempt asks an open
// session how much it holds and continues from there; an expired session
// (404 or 410) is opened anew for the same file ID. Nothing is reported
// done before Drive's own record of the file (ID, size, SHA-256 and the
// recorded package hash) matches the package; then the session item goes.
// No failure deletes anything, here or at Drive: the next attempt resumes.
//
// Every request goes through the account (`GoogleDriveAccount::send`, which
// adds the token and handles 401) with a 60-s wait for data, to Google's
// API host; a session address from Drive is used only once
// `validatedSessionURL` accepted it. Cancellation is checked before and
// after every request and before every chunk read.
//
// Failures: `CloudUploadError` (see the member comments), the store's and
// the package file's errors, JSON parse errors and `CancellationError` as
// they come.
//
// Holds no state of its own: calls may run on any thread at once (the
// runner uploads one job at a time).
class GoogleDriveUploader : public CloudUploading {
public:
    // 4 MiB: Drive wants chunks in multiples of 256 KiB; the last is shorter.
    static constexpr std::int64_t chunkSize = 4 * 1024 * 1024;

    GoogleDriveUploader(std::shared_ptr<GoogleDriveAccount> account, std::shared_ptr<CloudSecretStoring> secrets);

    // A job without `accountID`, with no stored credentials or credentials
    // of another connection: `reconnect` before any request. A chunk the
    // package file cannot fill: `invalid("The prepared backup changed.
    // Cancel this job and upload a new copy.")`. A Drive copy that does not
    // match: `invalid("Google Drive’s stored copy did not match this
    // backup. Retry after checking Drive access.")`. An answer body that is
    // no JSON (or nested past the parser's bound): `invalid("Google Drive
    // sent an answer that could not be read. …")`. A session that keeps
    // confirming too little (eight chunks of which it took less than 256
    // KiB, or more sent in one call than twice what was left plus two
    // chunks): `invalid("Google Drive kept taking too little of the upload.
    // …")`; the session stays, and a retry by the user resumes it. An
    // unexpected status: `GoogleDriveAccount::uploadError`.
    CloudUploadReceipt upload(const CloudPreparedPackage& package, const CloudUploadJob& job,
                              const Progress& progress, std::stop_token stop) override;

    // Asks the session at `session` how much of `package` it holds (an
    // empty PUT with "Content-Range: bytes */<total>").
    CloudHTTPResponse sessionStatus(const Url& session, const CloudPreparedPackage& package,
                                    const std::string& connectionID, std::stop_token stop = {});
    // Reads Drive's record of `fileID` and compares it with `package`.
    void verify(const std::string& fileID, const CloudPreparedPackage& package, const std::string& connectionID,
                std::stop_token stop = {});

    // Accepts only "https" (as written) to Google's API host, on no port or
    // 443, with no user information and no fragment, at the path
    // "/upload/drive/v3/files"; the query is Drive's. Anything else:
    // `invalid("Google returned an unsafe upload address.")`.
    static Url validatedSessionURL(std::string_view text);
    // The bytes a 308 answer confirms: 0 without a `Range` header, else
    // last + 1 of "bytes=0-<last>" with 0 <= last < total; anything else
    // is `network`.
    static std::int64_t committedBytes(const CloudHTTPResponse& response, std::int64_t total);

    // The secret-store account of a job's session address.
    static std::string sessionAccount(std::string_view jobID);

private:
    CloudHTTPResponse send(const HttpRequest& request, const std::string& connectionID, const std::stop_token& stop);
    CloudUploadReceipt uploadWithFileID(const CloudPreparedPackage& package, const CloudUploadJob& job,
                                        const std::string& connectionID, const std::string& fileID,
                                        const Progress& progress, const std::stop_token& stop);
    CloudUploadReceipt openSession(const CloudPreparedPackage& package, const CloudUploadJob& job,
                                   const std::string& connectionID, const std::string& fileID,
                                   const Progress& progress, const std::stop_token& stop);
    CloudUploadReceipt sendFile(const Url& session, std::int64_t start, const CloudPreparedPackage& package,
                                const CloudUploadJob& job, const std::string& connectionID, const std::string& fileID,
                                const Progress& progress, const std::stop_token& stop);
    std::string reserveFileID(const std::string& connectionID, const std::stop_token& stop);
    CloudUploadReceipt finish(const std::string& fileID, const CloudPreparedPackage& package,
                              const CloudUploadJob& job, const std::string& connectionID,
                              const std::stop_token& stop);

    std::shared_ptr<GoogleDriveAccount> account_;
    std::shared_ptr<CloudSecretStoring> secrets_;
};

} // namespace mirvak
