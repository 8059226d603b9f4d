/*
 * Keeps a meeting's chapters in a file in its folder and rebuilds them when they no longer fit the
 * transcripts. The main path, resolve, reduces the transcripts to one per source and compares
 * their ids and the algorithm version with the saved document. On a match the saved document is
 * returned; otherwise new chapters are generated and the user's titles are carried over by start
 * time. Renaming loads, changes and saves the same file, and both load and save validate the
 * document.
 */
#include "MirvakCore/artifacts/ChapterArtifacts.h"

#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>

#include <sys/stat.h>

namespace mirvak {

namespace {

namespace fs = std::filesystem;

// Loading and saving both get their path here, so neither touches a file that the folder check has
// refused.
fs::path chaptersFile(const fs::path& folder) {
    const auto file = Archive::safeMediaURL(ChapterArtifacts::fileName, folder);
    if (!file) {
        throw CatalogError::invalid("The chapters file must remain inside its meeting folder.");
    }
    return *file;
}

// Line breaks become single spaces between the non-empty lines; spaces
// inside a line stay as typed.
std::string normalisedTitle(std::string_view title) {
    std::string joined;
    std::u32string line;
    const auto flush = [&] {
        // Skipping empty lines keeps the separator single: "Intro\n\nGoals" becomes "Intro Goals".
        if (!line.empty()) {
            if (!joined.empty()) {
                joined += ' ';
            }
            joined += text::utf8(line);
            line.clear();
        }
    };
    for (char32_t c : text::codePoints(title)) {
        if (text::isLineBreak(c)) {
            flush();
        } else {
            line.push_back(c);
        }
    }
    // The last line has no break after it; without this call a one-line title would come out
    // empty.
    flush();
    return text::trimmed(joined);
}

} // namespace

std::optional<ChapterDocument> ChapterArtifacts::load(const fs::path& folder, const std::string& meetingID) {
    const fs::path file = chaptersFile(folder);
    struct stat status {};
    // Only a missing entry means that there are no chapters yet; another failure, such as a denied
    // permission, goes on to the decoding. Because lstat does not follow links, a link whose
    // target is gone still counts as present.
    if (::lstat(file.c_str(), &status) != 0 && errno == ENOENT) {
        return std::nullopt;
    }
    ChapterDocument document = ChapterDocument::fromJSON(Archive::decodeJson(file));
    document.validate(meetingID);
    return document;
}

void ChapterArtifacts::save(const ChapterDocument& document, const fs::path& folder) {
    // Validation runs before the write, so a document that fails it does not replace the saved
    // file. The expected id is the document's own, so the caller must pair the document with the
    // right folder.
    document.validate(document.meetingID);
    Archive::encodeJson(document.toJSON(), chaptersFile(folder));
}

// A later entry replaces an earlier one of the same source, so the input must run from oldest to
// newest. The map orders the result by source id: t1 of source A, t2 of B and t3 of A give t3, t2.
// The pointers refer to the caller's list, and just the remaining transcripts are copied.
std::vector<TranscriptDocument> ChapterArtifacts::latestTranscripts(const std::vector<TranscriptDocument>& transcripts) {
    std::map<std::string, const TranscriptDocument*> latest;
    for (const TranscriptDocument& transcript : transcripts) {
        latest[transcript.sourceID] = &transcript;
    }
    std::vector<TranscriptDocument> result;
    result.reserve(latest.size());
    for (const auto& entry : latest) {
        result.push_back(*entry.second);
    }
    return result;
}

// Being a map, the result does not depend on the order of the transcripts, so resolve can compare
// it directly with the saved one.
std::map<std::string, std::string> ChapterArtifacts::revisionIdentity(const std::vector<TranscriptDocument>& transcripts) {
    std::map<std::string, std::string> identity;
    for (const TranscriptDocument& transcript : transcripts) {
        identity[transcript.sourceID] = transcript.id;
    }
    return identity;
}

// Matches renamed chapters to new ones by start time, closest pair first. With renamed starts 10
// and 14, new starts 12 and 15 and a tolerance of 5, the pair 14–15 (distance 1) is taken first,
// then 10–12 (distance 2). A distance equal to the tolerance still matches, and a title without a
// partner is dropped.
std::vector<MeetingChapter> ChapterArtifacts::carryRenames(const std::vector<MeetingChapter>& previous,
                                                           std::vector<MeetingChapter> chapters, double tolerance) {
    std::vector<const MeetingChapter*> renamed;
    for (const MeetingChapter& chapter : previous) {
        if (chapter.isRenamed()) {
            renamed.push_back(&chapter);
        }
    }
    if (renamed.empty()) {
        return chapters;
    }
    struct Pair {
        double distance;
        std::size_t chapter;
        std::size_t renamed;
    };
    std::vector<Pair> pairs;
    for (std::size_t r = 0; r < renamed.size(); ++r) {
        for (std::size_t n = 0; n < chapters.size(); ++n) {
            const double distance = std::abs(chapters[n].start - renamed[r]->start);
            if (distance <= tolerance) {
                pairs.push_back(Pair{distance, n, r});
            }
        }
    }
    // std::sort does not keep equal elements in order, so ties are settled by index to give the
    // same result on each run.
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        if (a.distance != b.distance) {
            return a.distance < b.distance;
        }
        if (a.chapter != b.chapter) {
            return a.chapter < b.chapter;
        }
        return a.renamed < b.renamed;
    });
    std::vector<bool> chapterUsed(chapters.size(), false);
    std::vector<bool> renamedUsed(renamed.size(), false);
    for (const Pair& pair : pairs) {
        // A title goes to at most one chapter and a chapter takes at most one title; as the pairs
        // are sorted, a skipped pair has lost to one that ranks before it.
        if (chapterUsed[pair.chapter] || renamedUsed[pair.renamed]) {
            continue;
        }
        chapterUsed[pair.chapter] = true;
        renamedUsed[pair.renamed] = true;
        // The dereference relies on isRenamed, checked when the list was gathered, being true only
        // when a custom title is set.
        chapters[pair.chapter].customTitle = text::trimmed(*renamed[pair.renamed]->customTitle);
    }
    return chapters;
}

ChapterDocument ChapterArtifacts::rename(const std::string& chapterID, std::string_view title, const fs::path& folder,
                                         const std::string& meetingID) {
    std::optional<ChapterDocument> document = load(folder, meetingID);
    // A missing file and an unknown chapter id get the same error, since both mean that the
    // caller's view of the chapters is out of date.
    const auto changed = [] {
        return CatalogError::invalid(
            "This chapter changed after the transcript was updated. Reload the meeting and try again.");
    };
    if (!document) {
        throw changed();
    }
    const auto chapter = std::find_if(document->chapters.begin(), document->chapters.end(),
                                      [&](const MeetingChapter& candidate) { return candidate.id == chapterID; });
    if (chapter == document->chapters.end()) {
        throw changed();
    }
    std::string normalised = normalisedTitle(title);
    if (text::characterCount(normalised) > MeetingChapter::maximumTitleLength) {
        throw CatalogError::invalid("Chapter titles can have up to " +
                                    std::to_string(MeetingChapter::maximumTitleLength) + " characters.");
    }
    // An empty title or the generated one undoes the rename. Storing a copy instead would make
    // carryRenames bring the old generated title over to later chapters.
    if (normalised.empty() || normalised == chapter->generatedTitle) {
        chapter->customTitle.reset();
    } else {
        chapter->customTitle = std::move(normalised);
    }
    save(*document, folder);
    return *document;
}

ChapterDocument ChapterArtifacts::generate(const std::string& meetingID,
                                           const std::vector<TranscriptDocument>& transcripts,
                                           std::optional<double> duration, const std::vector<MeetingChapter>& previous,
                                           const ChapterSegmenter& segmenter,
                                           const std::function<void()>& checkCancellation) {
    // Passages and recorded revisions both come from this list, so the document names exactly the
    // transcripts its chapters were made from. Reducing a list that resolve has already reduced
    // changes nothing.
    const std::vector<TranscriptDocument> latest = latestTranscripts(transcripts);
    std::vector<MeetingChapter> chapters =
        segmenter.chapters(ChapterSegmenter::passages(latest), duration, checkCancellation);
    ChapterDocument document;
    document.algorithmVersion = ChapterSegmenter::algorithmVersion;
    document.meetingID = meetingID;
    document.transcriptRevisions = revisionIdentity(latest);
    document.chapters = carryRenames(previous, std::move(chapters), renameTolerance);
    return document;
}

ChapterArtifacts::Resolution ChapterArtifacts::resolve(const fs::path& folder, const std::string& meetingID,
                                                       const std::vector<TranscriptDocument>& transcripts,
                                                       std::optional<double> duration, bool persist,
                                                       const ChapterSegmenter& segmenter,
                                                       const std::function<void()>& checkCancellation) {
    // Other meetings' transcripts are removed before the reduction; otherwise one with the same
    // source id could displace this meeting's own.
    std::vector<TranscriptDocument> ours;
    for (const TranscriptDocument& transcript : transcripts) {
        if (transcript.meetingID == meetingID) {
            ours.push_back(transcript);
        }
    }
    const std::vector<TranscriptDocument> latest = latestTranscripts(ours);
    const std::map<std::string, std::string> revisions = revisionIdentity(latest);

    std::optional<std::string> problem;
    std::vector<MeetingChapter> previous;
    try {
        if (std::optional<ChapterDocument> saved = load(folder, meetingID)) {
            // A replaced, added or removed source transcript changes the map and forces a rebuild.
            // On a match nothing is written, even when `persist` is set.
            if (saved->transcriptRevisions == revisions &&
                saved->algorithmVersion == ChapterSegmenter::algorithmVersion) {
                return Resolution{std::move(*saved), false, std::nullopt};
            }
            previous = std::move(saved->chapters);
        }
    } catch (const CancellationError&) {
        // Rethrown ahead of the general handler, so that a cancellation ends the work and is not
        // reported as unreadable titles.
        throw;
    } catch (const std::exception& error) {
        // A failed read does not stop the work: `previous` stays empty, so chapters are generated
        // without the user's titles and the problem is returned with them.
        problem = "Saved chapter titles could not be read: " + describe(error);
    }

    if (checkCancellation) {
        checkCancellation();
    }
    ChapterDocument document = generate(meetingID, latest, duration, previous, segmenter, checkCancellation);
    // Checked again after the generation, so that a run cancelled meanwhile ends before it writes.
    // The function may be empty, and calling an empty std::function throws.
    if (checkCancellation) {
        checkCancellation();
    }
    // After a failed read the file is left alone, because it may still hold the user's titles and
    // saving would overwrite them. Chapters made from no transcripts are not saved either.
    if (!persist || problem || latest.empty()) {
        return Resolution{std::move(document), true, problem};
    }
    save(document, folder);
    return Resolution{std::move(document), true, std::nullopt};
}

} // namespace mirvak
