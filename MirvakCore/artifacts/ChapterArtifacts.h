#pragma once

#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/artifacts/ChapterDocument.h"
#include "MirvakCore/artifacts/ChapterSegmenter.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// A meeting's chapters on disk: `chapters.json` directly in its folder,
// read and written whole and validated on both paths, plus the rules that
// decide when saved chapters are still current and carry the user's
// titles over to new ones. Keeps no state; callers serialise the
// operations on one meeting folder.
//
// Errors are `CatalogError::invalid` with the messages below or those of
// `ChapterDocument::validate`; read, decoding and write errors pass through
// as they come.
class ChapterArtifacts {
public:
    ChapterArtifacts() = delete;

    static constexpr std::string_view fileName = "chapters.json";
    // How far (seconds) a renamed chapter's start may lie from a new
    // chapter's for the title to move over.
    static constexpr double renameTolerance = 20;

    // What the chapters panel shows, and whether it was computed now.
    struct Resolution {
        ChapterDocument document;
        bool recomputed = false;
        // "Saved chapter titles could not be read: …" when the saved file
        // is unusable; that file is then never overwritten.
        std::optional<std::string> problem;
        bool operator==(const Resolution&) const = default;
    };

    // The saved document, or none when there is no file. "The chapters file
    // must remain inside its meeting folder." when the name resolves
    // outside the folder.
    static std::optional<ChapterDocument> load(const std::filesystem::path& folder, const std::string& meetingID);
    // Validates the document against its own meeting id and replaces the
    // file atomically; a refusal leaves the old file.
    static void save(const ChapterDocument& document, const std::filesystem::path& folder);

    // The last revision of each source in the list (pass them oldest first,
    // as `TranscriptArtifacts::loadAll` lists them), sorted by source id.
    // Semantic indexing and the catalog service choose revisions with this
    // too.
    static std::vector<TranscriptDocument> latestTranscripts(const std::vector<TranscriptDocument>& transcripts);
    // Source id → revision id; a later revision of a source wins.
    static std::map<std::string, std::string> revisionIdentity(const std::vector<TranscriptDocument>& transcripts);
    // The new chapters, each given the custom title of the nearest renamed
    // previous chapter within `tolerance` seconds; each title moves at
    // most once. Equal distances go to the earlier new chapter, then to
    // the earlier renamed one.
    static std::vector<MeetingChapter> carryRenames(const std::vector<MeetingChapter>& previous,
                                                    std::vector<MeetingChapter> chapters, double tolerance);
    // Gives the chapter a custom title (line breaks joined by one space,
    // trimmed) and saves the document; an empty title, or the generated
    // one, removes it. Refusals: "This chapter changed after the transcript
    // was updated. Reload the meeting and try again." (no saved document or
    // no such chapter), "Chapter titles can have up to 200 characters.".
    static ChapterDocument rename(const std::string& chapterID, std::string_view title,
                                  const std::filesystem::path& folder, const std::string& meetingID);

    // New chapters of the newest revision of each source (the transcripts
    // are not filtered by meeting), with the custom titles of `previous`
    // carried over. What `checkCancellation` throws is passed on.
    static ChapterDocument generate(const std::string& meetingID, const std::vector<TranscriptDocument>& transcripts,
                                    std::optional<double> duration, const std::vector<MeetingChapter>& previous,
                                    const ChapterSegmenter& segmenter,
                                    const std::function<void()>& checkCancellation);
    // The saved chapters while they match the newest revision of each
    // source of this meeting and the segmentation version; otherwise new
    // ones, with the saved titles carried over, saved when `persist` and
    // the meeting has transcripts and the saved file was readable. A file
    // that cannot be read becomes `problem` and is left as it is. Errors of
    // `checkCancellation` and of saving are passed on.
    static Resolution resolve(const std::filesystem::path& folder, const std::string& meetingID,
                              const std::vector<TranscriptDocument>& transcripts, std::optional<double> duration,
                              bool persist, const ChapterSegmenter& segmenter,
                              const std::function<void()>& checkCancellation);
};

} // namespace mirvak
