/*
 * Builds processing requests, converts them to and from JSON, and derives the form that names a
 * job. For that name a caller takes `identityRequest()` first and then its `canonicalJSON()`; the
 * text of the request itself would change with the folder's location. Whatever `toJSON()` writes
 * therefore enters the identity, except `identityDirectory`, which is folded into `directory`
 * beforehand.
 */
#include "MirvakCore/archive/catalog/ProcessingRequest.h"

#include "MirvakCore/platform/Json.h"

#include <utility>

namespace mirvak {

// `identityDirectory`, `transcriptVersionID` and `maximumAttempts` are not parameters and start
// absent; a caller that needs them sets them afterwards.
ProcessingRequest::ProcessingRequest(ProcessingKind kind, std::string meetingID, std::string directory,
                                     std::string sourceID, std::string inputFingerprint, std::string model,
                                     std::string modelFingerprint, std::string language,
                                     std::optional<std::string> promptVersion)
    : kind(kind), meetingID(std::move(meetingID)), directory(std::move(directory)), sourceID(std::move(sourceID)),
      inputFingerprint(std::move(inputFingerprint)), model(std::move(model)),
      modelFingerprint(std::move(modelFingerprint)), language(std::move(language)),
      promptVersion(std::move(promptVersion)) {}

// Works on a copy, so the request keeps the folder where the work really runs. With `directory`
// "/new/m" and `identityDirectory` "/old/m" the result has `directory` "/old/m", the same as the
// request planned before the move.
ProcessingRequest ProcessingRequest::identityRequest() const {
    ProcessingRequest identity = *this;
    if (identity.identityDirectory) {
        identity.directory = *identity.identityDirectory;
    }
    // Were it left in place, its key would appear in the text and a moved request would no longer
    // match the one first planned.
    identity.identityDirectory.reset();
    return identity;
}

std::string ProcessingRequest::canonicalJSON() const { return json::compact(toJSON(), json::SlashStyle::escaped); }

// Renaming a key or adding one that is always written changes the identity text of every request,
// and so the job it finds. An optional that is absent adds nothing, which keeps earlier texts
// unchanged.
nlohmann::json ProcessingRequest::toJSON() const {
    nlohmann::json object = nlohmann::json::object();
    object["kind"] = std::string(toString(kind));
    object["meetingID"] = meetingID;
    object["directory"] = directory;
    json::setOptional(object, "identityDirectory", identityDirectory);
    object["sourceID"] = sourceID;
    object["inputFingerprint"] = inputFingerprint;
    object["model"] = model;
    object["modelFingerprint"] = modelFingerprint;
    object["language"] = language;
    json::setOptional(object, "promptVersion", promptVersion);
    json::setOptional(object, "transcriptVersionID", transcriptVersionID);
    json::setOptional(object, "maximumAttempts", maximumAttempts);
    return object;
}

ProcessingRequest ProcessingRequest::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    ProcessingRequest request;
    std::string kindText = json::required<std::string>(value, "kind");
    std::optional<ProcessingKind> kind = parseProcessingKind(kindText);
    // Without this check an unknown kind would pass as the default, `transcription`.
    if (!kind) {
        throw json::DecodingError("Cannot initialize ProcessingKind from invalid String value " + kindText, {"kind"});
    }
    request.kind = *kind;
    request.meetingID = json::required<std::string>(value, "meetingID");
    request.directory = json::required<std::string>(value, "directory");
    request.identityDirectory = json::optional<std::string>(value, "identityDirectory");
    request.sourceID = json::required<std::string>(value, "sourceID");
    request.inputFingerprint = json::required<std::string>(value, "inputFingerprint");
    request.model = json::required<std::string>(value, "model");
    request.modelFingerprint = json::required<std::string>(value, "modelFingerprint");
    request.language = json::required<std::string>(value, "language");
    request.promptVersion = json::optional<std::string>(value, "promptVersion");
    request.transcriptVersionID = json::optional<std::string>(value, "transcriptVersionID");
    request.maximumAttempts = json::optional<std::int64_t>(value, "maximumAttempts");
    return request;
}

} // namespace mirvak
