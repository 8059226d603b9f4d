#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/ExploreMeeting.h"

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <stop_token>
#include <string_view>
#include <vector>

namespace mirvak {

struct TranscriptDocument;

// Reads meeting folders into Explore's values: the corpus of every finished
// meeting, the single meeting the tracker notifier and the MCP server read,
// and the fingerprint that tells when a meeting already read must be read
// again. Only reads files; holds no state of its own.
namespace ExploreCorpusLoader {

inline constexpr const char* yourName = "You";
inline constexpr const char* othersName = "Others";

// A meeting folder with its manifest, as the archive lists them.
struct Session {
    std::filesystem::path directory;
    Meeting meeting;
};

// What a build keeps for the next: per meeting id, the fingerprint of the
// folder when it was read and the meeting read from it.
struct CacheEntry {
    std::string fingerprint;
    ExploreCorpus::MeetingPointer meeting;
    bool operator==(const CacheEntry&) const = default;
};
using Cache = std::map<std::string, CacheEntry>;

// The corpus of the finished (finalized or incomplete) sessions, in corpus
// order, with each meeting's problems as "<manifest title>: <problem>" in
// session order. A meeting whose fingerprint equals its cache entry's, and
// whose cached meeting still has the manifest's start and linked event
// (title and people), is taken from the cache (whatever
// `analyzesLanguage` was when it was read); every other one is read again
// and stored. Entries of ids not met in this
// build are removed afterwards.
//
// Fingerprints and reads run on `threads` threads (0: one per hardware
// thread), each with its own taggers; the result, the problems and the
// cache are those of a build on one thread. The stop token is tested
// before each meeting: a stop throws CancellationError, and the cache then
// keeps every entry it had and every meeting read so far, and loses none.
// One cache must not serve two builds at once.
ExploreCorpus corpus(const std::vector<Session>& sessions, Cache& cache, bool analyzesLanguage,
                     std::stop_token stop = {}, unsigned threads = 0);
// A build with a cache of its own, thrown away afterwards, language on.
ExploreCorpus corpus(const std::vector<Session>& sessions);

// The 15 folded labels that name nobody in particular.
inline constexpr std::array<std::string_view, 15> placeholderLabels{
    "speaker", "speakers", "falante", "locutor", "participant", "participante", "unknown", "desconhecido",
    "guest", "convidado", "overlapping", "multiple", "varios", "multiplos", "sobrepostos"};

// Whether a speaker label names nobody in particular: empty, "You" or
// "Others", or (folded) a label whose first word, or whose text without
// digits, white space and punctuation at its ends, is a placeholder label,
// or one of whose words is "speakers".
bool isPlaceholderSpeaker(std::string_view label);

// The meeting of `directory`, read in this order from its transcripts, its
// summaries (the newest revision of the whole meeting, not of one
// speaker), "moments.json" and "action-items.json" (each only when the
// file exists; the items not dismissed), and the manifest's linked event
// (title, and `eventPeople` as the attendees). Never fails: a document that
// cannot be read becomes one problem text ("Transcripts could not be read:
// ", "Summary could not be read: ", "Marked moments could not be read: ",
// "Action items could not be read: " and the error) and the meeting is
// loaded without it. Transcript revisions are read one by one: an
// unreadable one gives the transcripts' problem (with the first failure)
// and the meeting keeps the tracks of the others. The language features are computed only when
// `analyzesLanguage` is set; the prepared texts always are.
ExploreMeeting load(const Meeting& meeting, const std::filesystem::path& directory, bool analyzesLanguage);

// The people of a calendar event other than the user, as Explore counts
// them among a meeting's attendees: the attendees in the event's order,
// then the organiser. An organiser the attendees already list (the same
// address in any letter case, with or without "mailto:", or, where either
// has none, the same name) is not added again; her entry there takes the
// organiser's name when it has none of its own. An organiser who is the
// user, or whose entry among the attendees is, is left out.
std::vector<CalendarAttendee> eventPeople(const CalendarEvent& event);

// Eight texts joined with "|": the title, the linked event's identity
// (empty without one), the duration and the segment count, the folder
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

// The utterances of the meeting's tracks (MeetingInsightsInput::of: the
// user's microphone, then the other side's sources), in track order: the
// user's as "You", the others under the transcript's speaker name trimmed
// or "Others". Texts are trimmed; empty texts and utterances without a
// finite start are left out; an end that is not finite or before the
// start becomes the start.
std::vector<ExploreUtterance> utterances(const Meeting& meeting, const std::vector<TranscriptDocument>& transcripts);

} // namespace ExploreCorpusLoader

} // namespace mirvak
