// The review of a meeting's derived artifacts: which transcript and summary
// revisions the review screen may trust, and one plain line for each that it
// may not. Each revision is judged on its own, so one damaged or foreign
// revision never hides the others. Nothing is repaired, moved or deleted.

#include "Mirvak/catalog/ArtifactItems.h"
#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/archive/catalog/ProcessingRequest.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/llm/SummaryPlanner.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// Judges the saved transcript and summary revisions of one meeting and returns the usable ones
// together with a problem line for each rejected one. The manifest is read again first, and its id
// and track ids are what the revisions are tested against. Transcripts that load and belong to the
// meeting are collected before their parent links are judged, because a parent may come later in
// the folder listing. Summaries follow, each checked together with its stored input transcripts.
// Ordinary failures inside a step become text through `problemLine`, while cancellation leaves the
// whole review.
constexpr const char* summaryFileName = "summary.json";
constexpr std::size_t fingerprintLength = 64;

// Used both when no loaded revision has the parent's id and when the one found has another meeting
// or source id.
constexpr const char* missingParent = "Its correction parent is unavailable or belongs to another track.";
constexpr const char* cycle = "Its correction ancestry contains a cycle.";
// Given to descendants of a revision that failed for a reason of its own, so a reader can tell the
// cause from its consequences.
constexpr const char* invalidAncestry = "Its parent revision has invalid or incomplete ancestry.";

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Exactly 64 hex digits in either case; an empty or shorter text fails on its length. The value
// becomes a file name, so this also rules out path separators and dots.
bool isInputFingerprint(const std::string& text) {
    return text.size() == fingerprintLength && std::all_of(text.begin(), text.end(), isHexDigit);
}

std::unordered_set<std::string> trackIDs(const Meeting& meeting) {
    std::unordered_set<std::string> ids;
    for (const Source& source : meeting.sources) {
        ids.insert(source.id);
    }
    return ids;
}

// Both ids must match: a transcript with the right meeting id is still refused if its source is
// absent from the manifest.
bool belongsToMeeting(const TranscriptDocument& transcript, const Meeting& meeting,
                      const std::unordered_set<std::string>& tracks) {
    return transcript.meetingID == meeting.id() && tracks.contains(transcript.sourceID);
}

// Runs `body`; a failure other than cancellation becomes `prefix` + its
// description in `problems`, after one more look at cancellation.
template <class F>
void problemLine(std::vector<std::string>& problems, const std::string& prefix, const std::function<void()>& check,
                 F body) {
    std::string description;
    try {
        body();
        return;
    } catch (const CancellationError&) {
        // Cancellation must end the review instead of appearing as a damaged revision, so this
        // handler has to stand before the general one.
        throw;
    } catch (const std::exception& error) {
        description = describe(error);
    }
    // A stop requested while `body` was failing wins here: the check throws and no line is added.
    // It runs outside the try block, so its exception reaches the caller.
    check();
    problems.push_back(prefix + description);
}

} // namespace

std::future<DerivedArtifactReview> CatalogService::reviewDerivedArtifacts(ArchiveEntry entry, std::stop_token stop) {
    return perform(std::move(stop), [this, entry = std::move(entry)](const Cancellation& cancellation) {
        return reviewDerivedArtifactsNow(entry, cancellation);
    });
}

// Returns the revisions whose parent chain is sound, parents before children, and appends a line
// to `problems` for the others. Each start is followed upwards until its fate is known, then the
// whole chain is judged at once and remembered, so shared ancestors are not walked again.
std::vector<TranscriptDocument> CatalogService::validatedTranscriptLineage(
    const std::vector<TranscriptDocument>& revisions, std::vector<std::string>& problems,
    const std::function<void()>& checkCancellation) {
    const auto check = [&] {
        if (checkCancellation) {
            checkCancellation();
        }
    };
    // `walk` and `index` hold pointers into `revisions`, which must stay unchanged while they are
    // in use.
    std::vector<const TranscriptDocument*> walk;
    std::unordered_map<std::string, const TranscriptDocument*> index;
    for (const TranscriptDocument& revision : revisions) {
        // `emplace` keeps the first entry when an id occurs twice, so parent links lead to that
        // one.
        index.emplace(revision.id, &revision);
    }
    // The listing's order, so that the review shows as newest what every
    // other reader takes for it.
    for (std::size_t position : TranscriptArtifacts::creationOrder(revisions)) {
        walk.push_back(&revisions[position]);
    }

    std::unordered_set<std::string> valid;
    std::unordered_set<std::string> invalid;
    std::vector<TranscriptDocument> result;
    for (const TranscriptDocument* start : walk) {
        check();
        // An earlier start may have settled this revision as one of its ancestors; judging it
        // again would repeat its result or its problem line.
        if (valid.contains(start->id) || invalid.contains(start->id)) {
            continue;
        }
        // Walk up to the first ancestor already judged, a revision without
        // a parent, or a failure. `reason` is the failure of the revision at
        // which the walk stopped; those before it in the chain descend from
        // it and only inherit a broken ancestry.
        std::vector<const TranscriptDocument*> chain;
        std::unordered_map<std::string, std::size_t> visited; // id → place in the chain
        const char* reason = nullptr;
        std::size_t causes = 0; // chain[causes…] get `reason`, the rest `invalidAncestry`
        const TranscriptDocument* current = start;
        for (;;) {
            // Reaching a valid ancestor proves the rest of the chain, so `reason` stays null and
            // the revisions gathered so far are all accepted.
            if (valid.contains(current->id)) {
                break;
            }
            check();
            if (invalid.contains(current->id)) {
                reason = invalidAncestry;
                // One past the last place, so nothing in this chain counts as the cause; that
                // revision was reported by an earlier walk.
                causes = chain.size();
                break;
            }
            if (const auto seen = visited.find(current->id); seen != visited.end()) {
                // Every revision of the loop closes it; those leading into
                // the loop only descend from it.
                reason = cycle;
                // With D → A → B → A the chain is D, A, B and the repeated A was seen at place 1.
                // A and B are reported as the cycle, D as a descendant. A revision that is its own
                // parent gives place 0.
                causes = seen->second;
                break;
            }
            visited.emplace(current->id, chain.size());
            chain.push_back(current);
            // A revision without a parent is a root and ends the walk successfully.
            if (!current->parentVersionID) {
                break;
            }
            const auto parent = index.find(*current->parentVersionID);
            if (parent == index.end() || parent->second->meetingID != current->meetingID ||
                parent->second->sourceID != current->sourceID) {
                reason = missingParent;
                // The revision just pushed is the one whose parent link fails, so the chain is
                // never empty here. If C descends from B and B's parent is missing, the chain is
                // C, B and `causes` is 1: B gets this reason, C the inherited one.
                causes = chain.size() - 1;
                break;
            }
            current = parent->second;
        }
        // Ancestors first, both for the valid revisions (each after its
        // parent) and for the problem lines, so that the lines do not
        // depend on the order in which the revisions were created.
        for (auto revision = chain.rbegin(); revision != chain.rend(); ++revision) {
            // Turns the reverse iterator back into an index from the chain's start: in a chain of
            // three the first pass gives 2, the last 0.
            const std::size_t place = static_cast<std::size_t>(chain.rend() - revision) - 1;
            if (!reason) {
                valid.insert((*revision)->id);
                result.push_back(**revision);
                continue;
            }
            invalid.insert((*revision)->id);
            const char* message = place >= causes ? reason : invalidAncestry;
            problems.push_back("Transcript revision " + (*revision)->id + ": " + message);
        }
    }
    return result;
}

// Throws unless the summary, its folder and its stored input all agree with the meeting. The order
// matters: the kind of each item is tested before it is read, and the fingerprint before it is
// used in a path.
SummaryDocument CatalogService::validatedSummaryRevision(const fs::path& revisionFolder, const Meeting& meeting) {
    requireArtifactItem(revisionFolder, ArtifactItemKind::folder, false);
    requireArtifactItem(revisionFolder / summaryFileName, ArtifactItemKind::regularFile, false);
    SummaryDocument summary = Archive::decode<SummaryDocument>(revisionFolder / summaryFileName);
    // The folder name is the revision's identity, so a summary copied into a folder of another
    // name is refused.
    if (summary.schemaVersion != 1 || summary.id != revisionFolder.filename().string() ||
        summary.meetingID != meeting.id()) {
        throw CatalogError::invalid("The summary revision does not match this meeting and revision folder.");
    }
    // Two levels up from the revision folder, past the folder that holds the summaries, is the
    // meeting folder.
    const fs::path folder = revisionFolder.parent_path().parent_path();
    // Built from the summary's own fields so that `loadInput` can find the input it names; nothing
    // is queued here.
    const ProcessingRequest request(ProcessingKind::summary, meeting.id(), folder.string(), summary.summarySourceID(),
                                    summary.inputFingerprint, summary.model, summary.modelFingerprint, "auto",
                                    summary.promptVersion);
    if (!isInputFingerprint(summary.inputFingerprint)) {
        throw CatalogError::invalid("Invalid summary input identity.");
    }
    const fs::path inputs = SummaryPlanner::inputsDirectory(folder);
    // Checked from the outside in, so the input file is examined after both folders leading to it
    // have passed.
    requireArtifactItem(inputs.parent_path(), ArtifactItemKind::folder, false);
    requireArtifactItem(inputs, ArtifactItemKind::folder, false);
    requireArtifactItem(inputs / (summary.inputFingerprint + ".json"), ArtifactItemKind::regularFile, false);
    const std::vector<TranscriptDocument> transcripts = SummaryPlanner::loadInput(request);
    const std::unordered_set<std::string> tracks = trackIDs(meeting);
    for (const TranscriptDocument& transcript : transcripts) {
        // One foreign transcript rejects the whole summary, since its text may rest on any of its
        // inputs.
        if (!belongsToMeeting(transcript, meeting, tracks)) {
            throw CatalogError::invalid("The summary input contains a track outside this meeting.");
        }
    }
    summary.validate(transcripts);
    return summary;
}

DerivedArtifactReview CatalogService::reviewDerivedArtifactsNow(const ArchiveEntry& entry,
                                                                const Cancellation& cancellation) const {
    const std::function<void()> check = [&cancellation] { cancellation.check(); };
    cancellation.check();
    const fs::path& folder = entry.directory;
    if (!isLiveMeetingFolder(folder)) {
        throw CatalogError::invalid("Choose a meeting in the live archive before reviewing its derived artifacts.");
    }
    const Meeting meeting = Archive::read(folder);
    // The entry may be older than the disk: if another meeting now occupies the folder, its
    // revisions must not be shown under the old one.
    if (meeting.id() != entry.meeting.id()) {
        throw CatalogError::invalid(
            "The meeting at this location changed. Reload it before reviewing its derived artifacts.");
    }
    const std::unordered_set<std::string> tracks = trackIDs(meeting);
    DerivedArtifactReview review;

    std::vector<TranscriptDocument> transcripts;
    std::vector<fs::path> revisionFolders;
    // If the listing throws, `revisionFolders` stays empty: the loop below does nothing and the
    // summaries are still reviewed.
    problemLine(review.transcriptProblems, "Transcript revisions could not be read: ", check,
                [&] { revisionFolders = artifactRevisionFolders(folder / "transcripts"); });
    for (const fs::path& revision : revisionFolders) {
        if (beforeArtifactReviewRevision_) {
            beforeArtifactReviewRevision_();
        }
        cancellation.check();
        const std::string name = revision.filename().string();
        problemLine(review.transcriptProblems, "Transcript revision " + name + ": ", check, [&] {
            std::optional<TranscriptDocument> document = TranscriptArtifacts::loadRevision(name, folder);
            // An empty result means there was nothing to load, although the name had just been
            // listed; it is reported like any other failure.
            if (!document) {
                throw CatalogError::invalid("The transcript revision was removed while reading it.");
            }
            if (!belongsToMeeting(*document, meeting, tracks)) {
                throw CatalogError::invalid("The transcript does not belong to this meeting and one of its tracks.");
            }
            transcripts.push_back(std::move(*document));
        });
    }
    // Only transcripts that passed the loop are handed over, so a child of an unreadable revision
    // is reported as having an unavailable parent.
    review.validTranscripts = validatedTranscriptLineage(transcripts, review.transcriptProblems, check);

    // Without this, a failed listing of the summaries would leave the transcript folders in place
    // to be reviewed as summaries.
    revisionFolders.clear();
    problemLine(review.summaryProblems, "Summary revisions could not be read: ", check,
                [&] { revisionFolders = artifactRevisionFolders(folder / "summaries"); });
    for (const fs::path& revision : revisionFolders) {
        if (beforeArtifactReviewRevision_) {
            beforeArtifactReviewRevision_();
        }
        cancellation.check();
        // The append happens after validation returns, so a rejected summary adds a problem line
        // and nothing to the valid list.
        problemLine(review.summaryProblems, "Summary revision " + revision.filename().string() + ": ", check,
                    [&] { review.validSummaries.push_back(validatedSummaryRevision(revision, meeting)); });
    }
    // Oldest first, with the id deciding between equal creation times so that the order does not
    // depend on the folder listing.
    std::stable_sort(review.validSummaries.begin(), review.validSummaries.end(),
                     [](const SummaryDocument& a, const SummaryDocument& b) {
                         if (a.createdAt != b.createdAt) {
                             return a.createdAt < b.createdAt;
                         }
                         return a.id < b.id;
                     });
    cancellation.check();
    return review;
}

} // namespace mirvak
