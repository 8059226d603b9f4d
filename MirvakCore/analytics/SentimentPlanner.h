#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/library/manifest/Segment.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class Catalog;

// Which transcript revisions of a finished meeting need a sentiment
// reading, and the local sentiment jobs that make them; also the ids that
// tie a job and a sidecar to the exact analyser and input.
struct SentimentPlanner {
    static constexpr std::string_view model = "mirvak-local-sentiment";
    // The analyser's version, "+" and the built-in lexicon's version: a new
    // version of either must change it, which plans every revision anew.
    static constexpr std::string_view fingerprint = "mirvak-sentiment-1+builtin-1";

    // SHA-256 (64 lower-case hex digits) of the revision's compact sorted
    // JSON, the segments' and the analyser fingerprint.
    static std::string inputFingerprint(const TranscriptDocument& document, const std::vector<Segment>& segments);

    // The newest revision (`documents` oldest first) of each source that is
    // not video, in manifest order.
    static std::vector<TranscriptDocument> latestRevisions(const std::vector<TranscriptDocument>& documents,
                                                           const Meeting& meeting);

    // One job per newest revision with utterances, its request recorded
    // in "processing/requests" (an existing file is kept). Nothing for a
    // meeting that forbids transcription or is still recording. Returns
    // the job ids in source order; the first failure is thrown.
    static std::vector<std::string> enqueue(const std::vector<TranscriptDocument>& documents, const Meeting& meeting,
                                            const std::filesystem::path& directory, Catalog& catalog);
};

} // namespace mirvak
