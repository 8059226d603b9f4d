#pragma once

#include "MirvakCore/explore/ExploreMeeting.h"

#include <filesystem>
#include <vector>

namespace mirvak {

class Meeting;
struct TranscriptDocument;

// Reads meeting folders into Explore's values: the single meeting the
// tracker notifier and the MCP server read, and the fingerprint that tells
// them when a meeting they already read must be read again.
namespace ExploreCorpusLoader {

inline constexpr const char* yourName = "You";
inline constexpr const char* othersName = "Others";

// The meeting of `directory`, read in this order from its transcripts, its
// summaries (the newest revision of the whole meeting, not of one
// speaker), "moments.json" and "action-items.json" (each only when the
// file exists; the items not dismissed), and the manifest's linked event
// (title, attendees other than the user). Never fails: a document that
// cannot be read becomes one problem text ("Transcripts could not be read:
// ", "Summary could not be read: ", "Marked moments could not be read: ",
// "Action items could not be read: " and the error) and the meeting is
// loaded without it. `analyzesLanguage` is accepted for the corpus build;
// nothing here analyses language yet.
ExploreMeeting load(const Meeting& meeting, const std::filesystem::path& directory, bool analyzesLanguage);

// Eight texts joined with "|": the title, the linked event (its compact
// JSON, empty without one), the duration and the segment count, the folder
// stamps of "transcripts" and "summaries" and the file stamps of
// "moments.json" and "action-items.json". Reads two listings and two file
// attributes; never fails.
std::string fingerprint(const Meeting& meeting, const std::filesystem::path& directory);

// The names directly inside the subfolder, those beginning with "."
// dropped, sorted and joined with ","; empty when it is missing or cannot
// be listed.
std::string folderStamp(const std::string& name, const std::filesystem::path& directory);

// The file's modification time as seconds since 2001-01-01T00:00:00Z in
// the shortest form that reads back ("1834.25", whole numbers with ".0");
// "-" when it is missing or its attributes cannot be read.
std::string fileStamp(const std::string& name, const std::filesystem::path& directory);

// A number in the shortest decimal form that reads back as the same
// double, whole numbers with a trailing ".0".
std::string stampNumber(double value);

// The utterances of the meeting's tracks, in track order: the user's own
// microphone (the primary one when it has a transcript, else the first
// microphone that has one) as "You", then every other non-video source
// with a transcript, in manifest order, under the transcript's speaker
// name or "Others". Only each source's newest revision of this meeting
// counts; empty texts and utterances without a finite start are left out.
std::vector<ExploreUtterance> utterances(const Meeting& meeting, const std::vector<TranscriptDocument>& transcripts);

} // namespace ExploreCorpusLoader

} // namespace mirvak
