#pragma once

#include "MirvakCore/analytics/SentimentDocument.h"

#include <filesystem>
#include <optional>
#include <string>

namespace mirvak {

// The sentiment sidecars of a meeting: `sentiment/<transcript id>.json` in
// its folder, one per transcript revision, each a `SentimentDocument`.
class SentimentArtifacts {
public:
    SentimentArtifacts() = delete;

    // Where the revision's sidecar lies. "Invalid sentiment location" for an
    // id that could name another place or a folder that is not absolute.
    static std::filesystem::path sidecarURL(const std::string& transcriptID, const std::filesystem::path& folder);

    // The revision's validated reading; none when the meeting has no sidecar
    // for it (or no sentiment folder). The sidecar must be a regular file,
    // never a link ("Sentiment sidecar has an unexpected file type"), and
    // name the revision asked for ("Sentiment sidecar does not match its
    // transcript revision"). Read and decoding errors, other lstat
    // failures (`PosixError`) and those of `validate()` pass through.
    // A "sentiment" entry that is a symbolic link or no folder gives
    // "Invalid sentiment location" here and in `save`.
    static std::optional<SentimentDocument> load(const std::string& transcriptID,
                                                 const std::filesystem::path& folder);

    // Validates `document` and writes it as its revision's sidecar through a
    // ".staging-<UUID>.json" file and a rename, replacing an earlier one.
    // The sentiment folder is made inside the meeting folder, never the
    // meeting folder itself: a meeting moved away meanwhile gives ENOENT
    // and nothing is created. A failed rename is a `PosixError`; the
    // staging file is removed in every outcome.
    static void save(const SentimentDocument& document, const std::filesystem::path& folder);
};

} // namespace mirvak
