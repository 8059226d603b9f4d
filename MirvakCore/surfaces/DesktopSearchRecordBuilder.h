#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/surfaces/DesktopSearchRecord.h"
#include "MirvakCore/surfaces/DesktopSearchRecordInput.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Decides what a finished meeting's entry in the desktop search index
// says. The builder does no input or output: the indexer loads the
// documents, calls `record`, and keeps per meeting the input signature (to
// tell, before reading any transcript or summary, whether the record must
// be built again) and the record's fingerprint (to tell whether the entry
// it submitted is still current).
//
// Pure functions without shared state; callable from any thread.
class DesktopSearchRecordBuilder {
public:
    static constexpr std::string_view domainIdentifier = "local.mirvak.recorder.meetings";
    // Leads every signature and fingerprint as "v1".
    static constexpr std::int64_t version = 1;
    static constexpr std::int64_t maxTextContentBytes = 200000;
    static constexpr std::int64_t maxDescriptionCharacters = 280;
    static constexpr std::size_t maxSpeakerKeywords = 20;

    // A finished meeting (finalized or incomplete) whose identifier, exactly
    // as stored, is a UUID in its standard form (either case). An identifier
    // with white space around it is refused: the entry would carry it
    // unchanged, and opening the entry could never find the meeting.
    static bool isIndexable(const Meeting& meeting);

    // The meeting an index entry names: the identifier trimmed of white
    // space, when it is a UUID in its standard form; none otherwise.
    static std::optional<std::string> meetingID(std::string_view itemIdentifier);

    // The newest revision of each source (by creation time, then revision
    // id), ordered by source id.
    static std::vector<TranscriptDocument> latestTranscripts(const std::vector<TranscriptDocument>& transcripts);

    // SHA-256 (lower-case hex) of "v1", id, title, state, start, duration,
    // provider, transcript setting, and the sorted transcript and summary
    // revision ids, joined by U+001F. The order of the revision ids does not
    // matter; every other change does.
    static std::string inputSignature(const Meeting& meeting, double durationSeconds,
                                      std::vector<std::string> transcriptRevisionIDs,
                                      std::vector<std::string> summaryRevisionIDs, bool includeTranscript);

    // The record of an indexable meeting, none otherwise. `locale` is an ICU
    // locale id and `timeZone` an IANA zone; both are used only for the
    // start date in the display name.
    static std::optional<DesktopSearchRecord> record(const DesktopSearchRecordInput& input, const std::string& locale,
                                                 const std::string& timeZone);

    // The parts joined by line feeds, as many whole parts from the first as
    // fit in `maxBytes` (stopping at the first that does not); when not even
    // the first fits, its longest prefix of whole characters that does.
    static std::string bounded(const std::vector<std::string>& parts, std::int64_t maxBytes);

    // SHA-256 (lower-case hex) of "v1", U+001F and the record's compact JSON
    // (keys sorted, dates as seconds since 1970) with an empty fingerprint.
    static std::string fingerprint(const DesktopSearchRecord& record);

    // The start date in the locale's medium date and short time styles, in
    // the given zone ("Jun 10, 2024, 2:05 PM").
    static std::string displayDate(Date date, const std::string& locale, const std::string& timeZone);

    // At most 280 characters: a longer text is cut to 279, back to its last
    // space when it has one, trimmed of spaces and tabs, and ended with "…".
    static std::string truncatedDescription(std::string_view text);
};

} // namespace mirvak
