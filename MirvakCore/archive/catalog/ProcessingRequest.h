#pragma once

#include "MirvakCore/archive/catalog/ProcessingKind.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace mirvak {

// One unit of post-recording work as planners describe it and the job
// queue stores it. The job that runs it is named by the SHA-256 of the
// request's identity text (`canonicalJSON()` of `identityRequest()`), so
// planning the same work again finds the same job.
struct ProcessingRequest {
    ProcessingKind kind = ProcessingKind::transcription;
    std::string meetingID;
    // Absolute path of the meeting folder the work reads and writes.
    std::string directory;
    // The folder location that names the job's identity in place of
    // `directory`, so that work planned before a meeting folder moved keeps
    // its job. Set only by the core library's relocation code (and by
    // decoding); planners leave it absent.
    std::optional<std::string> identityDirectory;
    std::string sourceID;
    std::string inputFingerprint;
    std::string model;
    std::string modelFingerprint;
    std::string language;
    std::optional<std::string> promptVersion;
    std::optional<std::string> transcriptVersionID;
    // Attempt limit of this request; when absent the enqueuing caller's
    // limit applies. Part of the identity.
    std::optional<std::int64_t> maximumAttempts;

    ProcessingRequest() = default;
    ProcessingRequest(ProcessingKind kind, std::string meetingID, std::string directory, std::string sourceID,
                      std::string inputFingerprint, std::string model, std::string modelFingerprint,
                      std::string language, std::optional<std::string> promptVersion = std::nullopt);

    // The request with `directory` replaced by `identityDirectory` when
    // that is present, and `identityDirectory` removed.
    ProcessingRequest identityRequest() const;
    // Compact JSON with sorted keys and "\/" for a solidus: the identity
    // text when called on `identityRequest()`.
    std::string canonicalJSON() const;

    nlohmann::json toJSON() const;
    // Strict reading: required keys must be present with their types,
    // unknown keys are ignored. Throws `json::DecodingError`.
    static ProcessingRequest fromJSON(const nlohmann::json& value);

    bool operator==(const ProcessingRequest&) const = default;
};

} // namespace mirvak
