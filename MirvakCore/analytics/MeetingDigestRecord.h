#pragma once

#include "MirvakCore/archive/library/Meeting.h"
#include "MirvakCore/artifacts/MomentMarker.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mirvak {

// What the digest knows of one meeting: its manifest and what was read of
// its folder. An absent value means "not read or its read failed", never
// "there is none". The record owns copies of everything; nothing refers
// back to files.
struct MeetingDigestRecord {
    Meeting meeting;
    std::optional<std::filesystem::path> directory;
    // The summary text the digest may quote as the meeting's excerpt.
    std::optional<std::string> summary;
    std::optional<bool> hasSummary;
    std::vector<MomentMarker> moments; // in stored order
    // Sources with at least one transcript; absent when not examined.
    std::optional<std::set<std::string>> transcribedSourceIDs;
    std::optional<std::int64_t> transcriptWordCount;
    // Artifacts of this meeting that failed to load, as texts to show.
    std::vector<std::string> problems;

    // Field by field, with one rule: a summary given without `hasSummary`
    // makes `hasSummary` true; an explicit `hasSummary` is kept as given.
    explicit MeetingDigestRecord(Meeting meeting, std::optional<std::filesystem::path> directory = std::nullopt,
                                 std::optional<std::string> summary = std::nullopt,
                                 std::optional<bool> hasSummary = std::nullopt,
                                 std::vector<MomentMarker> moments = {},
                                 std::optional<std::set<std::string>> transcribedSourceIDs = std::nullopt,
                                 std::optional<std::int64_t> transcriptWordCount = std::nullopt,
                                 std::vector<std::string> problems = {});

    bool operator==(const MeetingDigestRecord&) const = default;
};

} // namespace mirvak
