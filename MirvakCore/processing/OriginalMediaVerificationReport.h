#pragma once

#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Uuid.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The verdict of original-media verification for one segment.
enum class OriginalMediaVerificationStatus {
    verified,          // size and SHA-256 match, and the file stayed the same object
    missing,           // no file of the saved name
    sizeMismatch,      // the size differs from the saved byte count
    hashMismatch,      // the size matches, the digest does not
    unreadable,        // the file exists but cannot be opened, examined or read through
    unsupported,       // the reference cannot be checked, or names a link or a non-file
    changedDuringRead, // the file changed, moved or vanished during the run
};

inline constexpr std::array<OriginalMediaVerificationStatus, 7> allOriginalMediaVerificationStatuses{
    OriginalMediaVerificationStatus::verified, OriginalMediaVerificationStatus::missing,
    OriginalMediaVerificationStatus::sizeMismatch, OriginalMediaVerificationStatus::hashMismatch,
    OriginalMediaVerificationStatus::unreadable, OriginalMediaVerificationStatus::unsupported,
    OriginalMediaVerificationStatus::changedDuringRead};

std::string_view toString(OriginalMediaVerificationStatus status);
std::optional<OriginalMediaVerificationStatus> parseOriginalMediaVerificationStatus(std::string_view text);

// The outcome for one segment of the manifest.
struct OriginalMediaVerificationResult {
    Uuid id = Uuid::random();
    std::string segmentID;
    std::string sourceID;
    std::string file;
    OriginalMediaVerificationStatus status = OriginalMediaVerificationStatus::unsupported;
    std::int64_t expectedBytes = 0;          // the saved byte count
    std::optional<std::int64_t> actualBytes; // found or read, where known
    std::optional<std::string> detail;       // the user-facing reason; none when verified

    bool operator==(const OriginalMediaVerificationResult&) const = default;
};

// How far a run is.
struct OriginalMediaVerificationProgress {
    std::int64_t completedFiles = 0;
    std::int64_t totalFiles = 0;
    std::int64_t bytesRead = 0; // saturates instead of overflowing
    // The sum of the saved byte counts; none when one is below 1 or the sum
    // overflows.
    std::optional<std::int64_t> totalBytes;
    // The file being checked; none in the last report of a run.
    std::optional<std::string> currentFile;

    bool operator==(const OriginalMediaVerificationProgress&) const = default;
};

// One result per manifest segment, in manifest order. Kept in memory only.
struct OriginalMediaVerificationReport {
    std::string meetingID;
    Date completedAt;
    std::vector<OriginalMediaVerificationResult> results;

    // Every result verified, and at least one result.
    bool allVerified() const;
};

} // namespace mirvak
