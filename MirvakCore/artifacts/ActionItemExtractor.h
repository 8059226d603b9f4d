#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/artifacts/ActionItem.h"
#include "MirvakCore/artifacts/ActionItemsDocument.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Turns a meeting's transcripts into extracted action items, sentence by
// sentence, with the fixed English and Portuguese rules of
// `ActionItemText`. No state between calls; any thread.
//
// Identifiers are stable: the same revisions and rules give the same
// sentences, match keys, occurrence numbers and so the same ids, whatever
// `now` is; that is how a refresh recognises items the user already edited.
struct ActionItemExtractor {
    ActionItemExtractor() = delete;

    static constexpr std::int64_t version = ActionItemsDocument::currentExtractorVersion;
    static constexpr std::size_t maximumItems = 500;
    static constexpr double duplicateDistance = 3.0;

    // The newest revision of each source of the meeting (the last one listed
    // wins), in the manifest's source order; revisions of other meetings or
    // of unknown sources are left out.
    static std::vector<TranscriptDocument> latestRevisions(const std::vector<TranscriptDocument>& documents,
                                                           const Meeting& meeting);

    // At most 500 items in document order. Owners: "You" on a microphone
    // source, else the trimmed speaker name, else "Others". Due dates count
    // from the meeting's start in its zone (the machine's zone when the
    // manifest names no known one). The same words within three seconds,
    // in one source or two, give one item: the first processed.
    static std::vector<ActionItem> extract(const std::vector<TranscriptDocument>& documents, const Meeting& meeting,
                                           Date now);

    // The single-sentence rule: the cleaned sentence when it is a candidate.
    static std::optional<std::string> candidate(std::string_view sentence);
};

} // namespace mirvak
