#pragma once

#include "MirvakCore/archive/catalog/ProcessingJobState.h"
#include "MirvakCore/archive/catalog/ProcessingRequest.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// One job of the processing queue, stored as its JSON record in the
// catalog's processing_jobs table. Times are seconds since 1970 as the
// caller's clock gave them; the queue never reads a clock itself.
//
// `id`, `request`, `maxAttempts` and `createdAt` are fixed when the job is
// created; only the queue itself ever replaces `request` (when work is
// enqueued again from a moved meeting folder).
struct ProcessingJob {
    // SHA-256 of the request's identity text, 64 lower-case hex digits.
    std::string id;
    ProcessingRequest request;
    ProcessingJobState state = ProcessingJobState::queued;
    // Leases granted and not given back.
    std::int64_t attempts = 0;
    std::int64_t maxAttempts = 0;
    double createdAt = 0;
    // Earliest time a queued job may be leased.
    double availableAt = 0;
    // Present only while running.
    std::optional<std::string> leaseToken;
    std::optional<double> leaseUntil;
    // Last failure detail, recovery note or completion warning.
    std::optional<std::string> lastError;

    // The record text: compact JSON, keys sorted at every level, absent
    // optionals left out, "\/" for a solidus.
    std::string recordJSON() const;
    nlohmann::json toJSON() const;
    // Strict reading of a record; throws `json::DecodingError`.
    static ProcessingJob fromJSON(const nlohmann::json& value);
    static ProcessingJob decodeRecord(std::string_view record);
};

} // namespace mirvak
