/*
 * Copies a prepared package to Google Drive through a resumable upload session and checks the
 * stored copy before it gives out a receipt. The file ID is reserved first and reported through
 * `progress`, so that later attempts work on the same file. The session address is kept in the
 * secret store under the job's ID; a stored one is asked for its state and continued, otherwise a
 * new one is opened. Chunks go out from the last byte Drive confirmed, not the last byte sent.
 * Each way to a receipt runs `verify` and then removes the session item.
 */
#include "Mirvak/cloud/GoogleDriveUploader.h"

#include "Mirvak/cloud/CloudPackageBuilder.h"
#include "Mirvak/cloud/CloudSecretStoring.h"
#include "Mirvak/cloud/CloudUploadError.h"
#include "Mirvak/cloud/GoogleDriveAccount.h"
#include "MirvakCore/llm/HttpRequest.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/GoogleEndpoints.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"

#include <cerrno>
#include <charconv>
#include <utility>

#include <nlohmann/json.hpp>
#include <unistd.h>

namespace mirvak {

namespace {

constexpr std::string_view sessionPath = "/upload/drive/v3/files";
// `verify` compares all four of these fields. Drive leaves the size, checksum and properties out
// of its answer unless they are asked for.
constexpr std::string_view fileFields = "fields=id,size,sha256Checksum,appProperties";

const char* const unsafeAddress = "Google returned an unsafe upload address.";
const char* const packageChanged = "The prepared backup changed. Cancel this job and upload a new copy.";
const char* const copyMismatch =
    "Google Drive\u2019s stored copy did not match this backup. Retry after checking Drive access.";
const char* const unreadableAnswer =
    "Google Drive sent an answer that could not be read. Retry later. Your local recording is unchanged.";
const char* const noProgress =
    "Google Drive kept taking too little of the upload. Retry later. Your local recording is unchanged.";

// A chunk of which Drive takes less than this (or than the whole chunk,
// when it is shorter) is no real progress; an upload ends after this many
// such chunks, so that a server confirming one byte at a time cannot keep
// it sending for ever.
constexpr std::int64_t progressGranularity = 256 * 1024;
constexpr int chunksWithoutProgressLimit = 8;

// A body of Drive's read as JSON; what the parser says of a broken one is
// no text for the user.
nlohmann::json driveAnswer(const std::string& body) {
    try {
        return json::parse(body);
    } catch (const json::DecodingError&) {
        throw CloudUploadError::invalid(unreadableAnswer);
    }
}

std::string apiAddress(std::string_view pathAndQuery) {
    return "https://" + std::string(google::apiHost) + std::string(pathAndQuery);
}

HttpRequest driveRequest(std::string method, const Url& url) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = url;
    request.timeout = std::chrono::seconds(60);
    return request;
}

void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

bool isComplete(std::int64_t status) { return status == 200 || status == 201; }
// Drive answers like this for a session it no longer knows. The stored address is useless then,
// and the callers remove it.
bool isExpired(std::int64_t status) { return status == 404 || status == 410; }

// Reads up to `length` bytes at the current position; fewer only at the
// end of the file.
std::string readChunk(int descriptor, std::int64_t length, const std::string& shownPath) {
    std::string chunk(static_cast<std::size_t>(length), '\0');
    std::size_t filled = 0;
    // `read` may return less than was asked for before the end of the file, so it is repeated
    // until the chunk is full. A call interrupted by a signal is tried again and keeps what was
    // filled so far.
    while (filled < chunk.size()) {
        const ssize_t got = ::read(descriptor, chunk.data() + filled, chunk.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw PosixError(errno, shownPath, "read");
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    // Cuts off the unused zero bytes, so the caller can recognise a short read by the size: asking
    // for 100 bytes with 60 left gives a string of 60.
    chunk.resize(filled);
    return chunk;
}

} // namespace

GoogleDriveUploader::GoogleDriveUploader(std::shared_ptr<GoogleDriveAccount> account,
                                         std::shared_ptr<CloudSecretStoring> secrets)
    : account_(std::move(account)), secrets_(std::move(secrets)) {}

std::string GoogleDriveUploader::sessionAccount(std::string_view jobID) {
    return "google-upload-" + std::string(jobID);
}

CloudHTTPResponse GoogleDriveUploader::send(const HttpRequest& request, const std::string& connectionID,
                                            const std::stop_token& stop) {
    // The check before the request avoids sending anything after a stop; the one after it keeps an
    // answer that came in too late from being acted on.
    throwIfStopped(stop);
    CloudHTTPResponse response = account_->send(request, connectionID, stop);
    throwIfStopped(stop);
    return response;
}

CloudUploadReceipt GoogleDriveUploader::upload(const CloudPreparedPackage& package, const CloudUploadJob& job,
                                               const Progress& progress, std::stop_token stop) {
    if (!job.accountID) {
        throw CloudUploadError::reconnect();
    }
    const std::optional<GoogleDriveCredentials> credentials = account_->credentials();
    // `accessToken` makes the same comparison for each request. Making it here as well ends a job
    // from an earlier sign-in before its checkpoint or session item is touched.
    if (!credentials || credentials->connectionID != *job.accountID) {
        throw CloudUploadError::reconnect();
    }
    const std::string& connectionID = *job.accountID;
    std::string fileID;
    if (job.checkpoint.remoteID) {
        fileID = *job.checkpoint.remoteID;
    } else {
        fileID = reserveFileID(connectionID, stop);
        // Reported before any file content goes out: if this attempt breaks off, the next one
        // finds the ID in the checkpoint and does not create a second file.
        progress(CloudUploadCheckpoint{fileID, job.checkpoint.uploadedBytes});
    }
    return uploadWithFileID(package, job, connectionID, fileID, progress, stop);
}

CloudUploadReceipt GoogleDriveUploader::uploadWithFileID(const CloudPreparedPackage& package,
                                                         const CloudUploadJob& job, const std::string& connectionID,
                                                         const std::string& fileID, const Progress& progress,
                                                         const std::stop_token& stop) {
    const std::optional<std::string> stored = secrets_->read(sessionAccount(job.id));
    // An item that is no text is no address: a new session replaces it.
    if (!stored || !text::isValidUtf8(*stored)) {
        return openSession(package, job, connectionID, fileID, progress, stop);
    }
    // Validated on each read from the store, because requests to this address carry the access
    // token.
    const Url session = validatedSessionURL(*stored);
    // Drive's own count decides where to continue. The checkpoint may lag behind it when an
    // attempt ended between sending a chunk and reporting it.
    const CloudHTTPResponse status = sessionStatus(session, package, connectionID, stop);
    // The last chunk may have arrived while its answer was lost; only the check and the cleanup
    // are left then.
    if (isComplete(status.status)) {
        return finish(fileID, package, job, connectionID, stop);
    }
    if (status.status == 308) {
        const std::int64_t committed = committedBytes(status, package.bytes);
        progress(CloudUploadCheckpoint{fileID, committed});
        return sendFile(session, committed, package, job, connectionID, fileID, progress, stop);
    }
    if (isExpired(status.status)) {
        // Once per call: the session item is gone, so the second pass opens
        // a new session for the same file.
        secrets_->remove(sessionAccount(job.id));
        // The byte count goes back to 0 because a new session holds nothing of what the old one
        // received. The file ID stays, so the restart still targets the same file.
        CloudUploadJob restarted = job;
        restarted.checkpoint = CloudUploadCheckpoint{fileID, 0};
        progress(restarted.checkpoint);
        return uploadWithFileID(package, restarted, connectionID, fileID, progress, stop);
    }
    throw GoogleDriveAccount::uploadError(status.status);
}

// An ID reserved before the file exists makes creation repeatable: opening a session for an ID
// already in use is answered with 409, which `openSession` takes as an upload that has completed.
std::string GoogleDriveUploader::reserveFileID(const std::string& connectionID, const std::stop_token& stop) {
    const CloudHTTPResponse response = send(
        driveRequest("GET", *Url::parse(apiAddress("/drive/v3/files/generateIds?count=1&space=drive&type=files"))),
        connectionID, stop);
    if (response.status != 200) {
        throw GoogleDriveAccount::uploadError(response.status);
    }
    const nlohmann::json body = driveAnswer(response.body);
    // The list is used only when all its entries are text and the first is not empty. `["a1"]`
    // gives a1, while `[]`, `["a1", 7]` and `[""]` fall through to the error below, which is
    // `invalid` for status 200 and not `transient`.
    if (body.is_object()) {
        const auto ids = body.find("ids");
        if (ids != body.end() && ids->is_array() && !ids->empty() && ids->front().is_string() &&
            std::all_of(ids->begin(), ids->end(), [](const nlohmann::json& id) { return id.is_string(); })) {
            std::string first = ids->front().get<std::string>();
            if (!first.empty()) {
                return first;
            }
        }
    }
    throw GoogleDriveAccount::uploadError(200);
}

CloudUploadReceipt GoogleDriveUploader::openSession(const CloudPreparedPackage& package, const CloudUploadJob& job,
                                                    const std::string& connectionID, const std::string& fileID,
                                                    const Progress& progress, const std::stop_token& stop) {
    // This request carries only the file's description and announces the package's type and
    // length; the content follows in `sendFile`.
    HttpRequest request =
        driveRequest("POST", *Url::parse(apiAddress(std::string(sessionPath) + "?uploadType=resumable&" +
                                                    std::string(fileFields))));
    request.headers = {{"Content-Type", "application/json; charset=UTF-8"},
                       {"X-Upload-Content-Type", "application/zip"},
                       {"X-Upload-Content-Length", std::to_string(package.bytes)}};
    // The package hash is stored with the file as a property, which `verify` later compares along
    // with the checksum Drive reports.
    request.body = nlohmann::json{{"id", fileID},
                                  {"name", "Mirvak-" + job.meetingID + ".zip"},
                                  {"appProperties",
                                   {{"mirvakMeetingID", job.meetingID}, {"mirvakSHA256", package.sha256}}}}
                       .dump();
    const CloudHTTPResponse response = send(request, connectionID, stop);
    if (isComplete(response.status)) {
        const std::optional<std::string> location = response.header("Location");
        if (!location) {
            throw GoogleDriveAccount::uploadError(response.status);
        }
        // Validation comes before the save, so a refused address never enters the store. The save
        // comes before the first chunk, so that an interrupted upload can be continued.
        const Url session = validatedSessionURL(*location);
        secrets_->save(*location, sessionAccount(job.id));
        progress(CloudUploadCheckpoint{fileID, 0});
        return sendFile(session, 0, package, job, connectionID, fileID, progress, stop);
    }
    if (response.status == 409) {
        // The file exists already: an earlier attempt completed at Drive.
        return finish(fileID, package, job, connectionID, stop);
    }
    throw GoogleDriveAccount::uploadError(response.status);
}

CloudHTTPResponse GoogleDriveUploader::sessionStatus(const Url& session, const CloudPreparedPackage& package,
                                                     const std::string& connectionID, std::stop_token stop) {
    HttpRequest request = driveRequest("PUT", session);
    request.headers = {{"Content-Range", "bytes */" + std::to_string(package.bytes)}};
    return send(request, connectionID, stop);
}

CloudUploadReceipt GoogleDriveUploader::sendFile(const Url& session, std::int64_t start,
                                                 const CloudPreparedPackage& package, const CloudUploadJob& job,
                                                 const std::string& connectionID, const std::string& fileID,
                                                 const Progress& progress, const std::stop_token& stop) {
    // Closed on every way out.
    const FileDescriptor file = CloudPackageBuilder::openRegularFile(package.url);
    const std::int64_t total = package.bytes;
    std::int64_t offset = start;
    // Besides the chunks without progress, all that is sent in this call
    // stays within twice what was left to send and two chunks.
    const std::int64_t sendLimit = 2 * (total - start) + 2 * chunkSize;
    std::int64_t sent = 0;
    // Counted over the whole call: a chunk with good progress in between does not set it back to
    // 0.
    int chunksWithoutProgress = 0;
    while (offset < total) {
        throwIfStopped(stop);
        // The confirmed offset can lie before the point where the last read ended, so the position
        // is set anew for each chunk.
        if (::lseek(file.get(), static_cast<off_t>(offset), SEEK_SET) < 0) {
            throw PosixError(errno, package.url.string(), "seek");
        }
        const std::int64_t length = std::min(total - offset, chunkSize);
        // Bytes sent again count again. With 10 units left at the start and chunks of 4, the limit
        // is 2 * 10 + 2 * 4 = 28: seven full chunks fit, and an eighth would end the upload.
        if (sent + length > sendLimit) {
            throw CloudUploadError::invalid(noProgress);
        }
        sent += length;
        HttpRequest request = driveRequest("PUT", session);
        // Read straight into the request: one chunk in memory.
        request.body = readChunk(file.get(), length, package.url.string());
        // The file is now shorter than when it was prepared. Sending the rest would contradict the
        // Content-Range below, and the announced total could not be reached.
        if (static_cast<std::int64_t>(request.body.size()) < length) {
            throw CloudUploadError::invalid(packageChanged);
        }
        // Both ends of the range are inclusive, hence the - 1: offset 0 and length 500 of 1200
        // bytes give `bytes 0-499/1200`.
        request.headers = {{"Content-Type", "application/zip"},
                           {"Content-Range", "bytes " + std::to_string(offset) + "-" +
                                                 std::to_string(offset + length - 1) + "/" + std::to_string(total)}};
        const CloudHTTPResponse response = send(request, connectionID, stop);
        if (isComplete(response.status)) {
            // The check comes before the full count is reported and the session item removed. When
            // it fails, the item stays, and the next attempt can ask the session again and repeat
            // the check.
            verify(fileID, package, connectionID, stop);
            progress(CloudUploadCheckpoint{fileID, total});
            secrets_->remove(sessionAccount(job.id));
            return CloudUploadReceipt{fileID, std::nullopt};
        }
        if (response.status == 308) {
            const std::int64_t committed = committedBytes(response, total);
            // A usable answer moves forward, but not beyond what was just sent. With offset 500
            // and length 300, values from 501 to 800 pass. Accepting 500 would repeat the same
            // chunk, and 801 would skip a byte that was not sent in this call.
            if (committed <= offset || committed > offset + length) {
                throw CloudUploadError::network();
            }
            progress(CloudUploadCheckpoint{fileID, committed});
            // A chunk of 100 KiB has to be taken whole, a larger one than 256 KiB at least up to
            // 256 KiB. The count rises only when the first condition holds, and the eighth such
            // chunk ends the upload, after its progress was reported.
            if (committed - offset < std::min(length, progressGranularity) &&
                ++chunksWithoutProgress >= chunksWithoutProgressLimit) {
                throw CloudUploadError::invalid(noProgress);
            }
            // What Drive did not confirm goes again at the head of the next
            // chunk.
            offset = committed;
            continue;
        }
        if (isExpired(response.status)) {
            // The next attempt opens a new session and starts from byte 0.
            secrets_->remove(sessionAccount(job.id));
            throw CloudUploadError::network();
        }
        throw GoogleDriveAccount::uploadError(response.status);
    }
    // Reached when `start` already equals the total or a 308 confirmed the last byte. No
    // completing status was seen in either case, so the check in `finish` has to show that the
    // file is there.
    return finish(fileID, package, job, connectionID, stop);
}

CloudUploadReceipt GoogleDriveUploader::finish(const std::string& fileID, const CloudPreparedPackage& package,
                                               const CloudUploadJob& job, const std::string& connectionID,
                                               const std::stop_token& stop) {
    verify(fileID, package, connectionID, stop);
    secrets_->remove(sessionAccount(job.id));
    return CloudUploadReceipt{fileID, std::nullopt};
}

void GoogleDriveUploader::verify(const std::string& fileID, const CloudPreparedPackage& package,
                                 const std::string& connectionID, std::stop_token stop) {
    // The ID is Drive's text: one path segment, whatever it holds.
    const CloudHTTPResponse response = send(
        driveRequest("GET", *Url::parse(apiAddress("/drive/v3/files/" + percentEncoded(fileID) + "?" +
                                                   std::string(fileFields)))),
        connectionID, stop);
    if (response.status != 200) {
        throw GoogleDriveAccount::uploadError(response.status);
    }
    const nlohmann::json body = driveAnswer(response.body);
    // A missing key and a value of another type both give nothing. An empty optional never equals
    // a string, so either one counts as a mismatch below.
    const auto text = [&](const nlohmann::json& object, const char* key) -> std::optional<std::string> {
        const auto found = object.find(key);
        if (found == object.end() || !found->is_string()) {
            return std::nullopt;
        }
        return found->get<std::string>();
    };
    bool matches = body.is_object();
    if (matches) {
        const auto properties = body.find("appProperties");
        const bool propertiesAreText =
            properties != body.end() && properties->is_object() &&
            std::all_of(properties->begin(), properties->end(), [](const nlohmann::json& value) {
                return value.is_string();
            });
        std::optional<std::string> checksum = text(body, "sha256Checksum");
        if (checksum) {
            // The comparison with the package hash is exact, so a checksum in upper case would
            // fail without this. Only A to Z change, whatever the locale.
            for (char& c : *checksum) {
                if (c >= 'A' && c <= 'Z') {
                    c = static_cast<char>(c - 'A' + 'a');
                }
            }
        }
        // Drive sends the size as text, so 1200 bytes match "1200" but not the JSON number 1200.
        // `propertiesAreText` has to come before `*properties`, since that iterator may be the end
        // one, which must not be dereferenced.
        matches = text(body, "id") == fileID && text(body, "size") == std::to_string(package.bytes) &&
                  propertiesAreText && text(*properties, "mirvakSHA256") == package.sha256 &&
                  checksum == package.sha256;
    }
    if (!matches) {
        throw CloudUploadError::invalid(copyMismatch);
    }
}

// Accepts only the Drive API host and the upload path, on the default port or an explicit 443. The
// query is left unchecked, as it is the part that differs between sessions.
Url GoogleDriveUploader::validatedSessionURL(std::string_view text) {
    const std::optional<Url> url = Url::parse(text);
    // The parser lower-cases the scheme; the scheme must be written so.
    const bool accepted = url && text.starts_with("https://") && url->scheme() == "https" &&
                          url->host() == std::string(google::apiHost) &&
                          (!url->port() || *url->port() == "443") && !url->hasUserInfo() && !url->fragment() &&
                          url->path() == sessionPath;
    if (!accepted) {
        throw CloudUploadError::invalid(unsafeAddress);
    }
    return *url;
}

std::int64_t GoogleDriveUploader::committedBytes(const CloudHTTPResponse& response, std::int64_t total) {
    const std::optional<std::string> range = response.header("Range");
    // Drive leaves this header out as long as it holds no bytes, so the upload starts at the
    // beginning.
    if (!range) {
        return 0;
    }
    constexpr std::string_view prefix = "bytes=0-";
    if (!range->starts_with(prefix)) {
        throw CloudUploadError::network();
    }
    std::string_view digits = std::string_view(*range).substr(prefix.size());
    // `std::from_chars` does not accept a leading plus sign.
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
    }
    std::int64_t last = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), last);
    // The rest must be one whole number inside the package: `499x` stops before the end, a number
    // too large for 64 bits sets `error`, and with a total of 1200 the highest index accepted is
    // 1199.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || last < 0 ||
        last >= total) {
        throw CloudUploadError::network();
    }
    // The header names the index of the last stored byte, so `bytes=0-499` means 500 bytes, which
    // is also the offset of the next byte to send.
    return last + 1;
}

} // namespace mirvak
