// The meeting notes export: one snapshot of everything a meeting's notes
// document can hold, read in one pass with a problem text for each section
// that cannot be read, and the protected save of the rendered document.
// The automation actions' transcript, summary and document exports are
// made from the same snapshot.

#include "Mirvak/catalog/service/CatalogService.h"

#include "Mirvak/catalog/ArtifactItems.h"
#include "Mirvak/catalog/ExportFileReplacement.h"
#include "MirvakCore/archive/catalog/ProcessingRequest.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/artifacts/ChapterArtifacts.h"
#include "MirvakCore/artifacts/MeetingNotesExport.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "MirvakCore/platform/Error.h"

#include <algorithm>
#include <cerrno>
#include <map>

#include <sys/stat.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// Collects a meeting's notes, transcripts, chapters, summary and action items into one snapshot
// and turns that snapshot into files or text. The public methods hand work to `perform` and return
// a future; the matching `Now` methods do the work. `notesExportSnapshotNow` fills the snapshot
// section by section, and the transcript, summary and document requests look up the live entry by
// meeting id, take a fresh snapshot and decide which section problems are fatal. `exportNotesNow`
// instead receives a snapshot made earlier, so it checks the meeting and the destination again
// before it writes.
ProcessingRequest summaryInputRequest(const SummaryDocument& summary, const fs::path& folder) {
    // Source id, fingerprints, model and prompt version are the ones stored in the summary, so the
    // planner is asked for the input this summary records, not for input chosen by current
    // settings.
    return ProcessingRequest(ProcessingKind::summary, summary.meetingID, folder.string(), summary.summarySourceID(),
                             summary.inputFingerprint, summary.model, summary.modelFingerprint, "auto",
                             summary.promptVersion);
}

// lstat without following a final link; failures as `PosixError`.
struct stat linkStatus(const fs::path& path) {
    // The `struct` keyword is needed here: `<sys/stat.h>` also declares a function named `stat`,
    // which hides the type's plain name.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        throw PosixError(errno, path.string(), "Read the saved revision");
    }
    return status;
}

// Runs `body`; any failure but a cancellation becomes `prefix` + its
// description in `problem`.
template <class F>
void recording(std::optional<std::string>& problem, const char* prefix, F body) {
    // The body runs at once, in the caller's frame, so lambdas passed in may capture locals by
    // reference. `problem` is written only on failure; after a success it keeps the value it had,
    // which is empty in a new snapshot.
    try {
        body();
    } catch (const CancellationError&) {
        // Handlers are tried in order, so this one has to stand before the general one. Below it,
        // a cancellation that derives from `std::exception` would be stored as a section's problem
        // and the request would carry on.
        throw;
    } catch (const std::exception& error) {
        problem = prefix + describe(error);
    }
}

// One revision per source (a later one of the listing replaces an earlier
// one), in the order of the manifest's sources; unlisted sources last, by
// id.
std::vector<TranscriptDocument> latestPerSource(const std::vector<TranscriptDocument>& all, const Meeting& meeting) {
    // Example: with manifest sources mic, system and a listing of system r1, mic r1, system r2,
    // the map ends with mic r1 and system r2, and the result is mic r1, system r2. The outcome
    // depends on the listing's order, since nothing here compares dates.
    std::map<std::string, TranscriptDocument> latest;
    for (const TranscriptDocument& transcript : all) {
        latest.insert_or_assign(transcript.sourceID, transcript);
    }
    const auto position = [&](const std::string& sourceID) {
        const auto found = std::find_if(meeting.sources.begin(), meeting.sources.end(),
                                        [&](const Source& source) { return source.id == sourceID; });
        // A source missing from the manifest gives `end()`, so its position is `sources.size()`,
        // one more than the last listed source. With two listed sources the positions are 0 and 1,
        // and each unlisted one gets 2.
        return static_cast<std::size_t>(found - meeting.sources.begin());
    };
    std::vector<TranscriptDocument> kept;
    for (auto& entry : latest) {
        // Moving the document out leaves the map's key intact. The sort below reads `sourceID`
        // from the moved documents, not from the map.
        kept.push_back(std::move(entry.second));
    }
    // `latest` is ordered by source id, so a stable sort by position leaves
    // equal positions (unlisted sources) in id order.
    std::stable_sort(kept.begin(), kept.end(), [&](const TranscriptDocument& a, const TranscriptDocument& b) {
        return position(a.sourceID) < position(b.sourceID);
    });
    return kept;
}

} // namespace

std::future<MeetingNotesExportSnapshot> CatalogService::notesExportSnapshot(ArchiveEntry entry, std::stop_token stop) {
    // The closure owns its copy of the entry because the work may run after the caller's arguments
    // are gone. The same holds for the other requests here that move their parameters into the
    // lambda.
    return perform(std::move(stop), [this, entry = std::move(entry)](const Cancellation& cancellation) {
        return notesExportSnapshotNow(entry, cancellation);
    });
}

std::future<void> CatalogService::exportNotes(MeetingNotesExportSnapshot snapshot,
                                              MeetingNotesExportSelection selection, fs::path destination,
                                              std::stop_token stop) {
    return perform(std::move(stop), [this, snapshot = std::move(snapshot), selection,
                                     destination = std::move(destination)](const Cancellation& cancellation) {
        exportNotesNow(snapshot, selection, destination, cancellation);
    });
}

std::future<std::vector<SummaryDocument>> CatalogService::validatedSummaries(fs::path folder) {
    // The empty braces make a stop token without a stop state, so a caller cannot cancel this
    // request. The lambda captures no `this`, as the check needs only the folder.
    return perform({}, [folder = std::move(folder)](const Cancellation&) { return validatedSummariesNow(folder); });
}

std::future<std::string> CatalogService::transcriptText(std::string meetingID, std::stop_token stop) {
    return perform(std::move(stop), [this, meetingID = std::move(meetingID)](const Cancellation& cancellation) {
        return transcriptTextNow(meetingID, cancellation);
    });
}

std::future<std::string> CatalogService::summaryText(std::string meetingID, std::stop_token stop) {
    return perform(std::move(stop), [this, meetingID = std::move(meetingID)](const Cancellation& cancellation) {
        return summaryTextNow(meetingID, cancellation);
    });
}

std::future<ExportedDocument> CatalogService::exportDocument(std::string meetingID,
                                                             MeetingAutomationExportFormat format,
                                                             std::stop_token stop) {
    return perform(std::move(stop), [this, meetingID = std::move(meetingID), format](const Cancellation& cancellation) {
        return exportDocumentNow(meetingID, format, cancellation);
    });
}

// Checks the layout `folder/<revision>/<fileName>` before the artifacts are loaded. It looks one
// level deep and judges file types only; the contents are left to the loaders.
void CatalogService::validateSavedRevisionFolders(const fs::path& folder, std::string_view fileName) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        // A meeting that has no such folder has no saved revisions, which is a valid state. Any
        // other failure, such as denied access, must not pass for an empty list.
        if (errno == ENOENT) {
            return;
        }
        throw PosixError(errno, folder.string(), "Read the saved revisions");
    }
    // `lstat` describes a link itself, so a link to a directory fails this test as well.
    if (!S_ISDIR(status.st_mode)) {
        throw CatalogError::invalid("Saved revisions must be folders inside the meeting.");
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Names starting with a dot are passed over, so a hidden file beside the revisions does
        // not make the section unreadable.
        if (name.starts_with(".")) {
            continue;
        }
        const struct stat revision = linkStatus(entry.path());
        // A revision folder without its file ends here with a `PosixError`, before the type test.
        // So does a plain file lying among the revisions, because a path cannot continue below it.
        const struct stat file = linkStatus(entry.path() / fileName);
        // Both halves matter: looking up the inner file follows a link that stands in for the
        // revision folder, so only the test of `revision` notices that link.
        if (!S_ISDIR(revision.st_mode) || !S_ISREG(file.st_mode)) {
            throw CatalogError::invalid("A saved revision has an invalid file or symbolic link.");
        }
    }
}

std::vector<SummaryDocument> CatalogService::validatedSummariesNow(const fs::path& folder) {
    std::vector<SummaryDocument> summaries = SummaryArtifacts::loadAll(folder);
    if (summaries.empty()) {
        // With no summaries the manifest is not read at all, so a damaged manifest does not fail
        // this request.
        return summaries;
    }
    // The same checks the derived-artifact review makes of each revision;
    // here the first failing one fails the whole request.
    const Meeting meeting = Archive::read(folder);
    for (const SummaryDocument& summary : summaries) {
        validatedSummaryRevision(folder / "summaries" / summary.id, meeting);
    }
    return summaries;
}

// A failure to get the meeting itself leaves this method as an exception, since there would be
// nothing to export. Failures inside a section are stored in that section's problem and the next
// section is still read. Each section keeps one rule: when its problem is set, its content is
// empty.
MeetingNotesExportSnapshot CatalogService::notesExportSnapshotNow(const ArchiveEntry& entry,
                                                                  const Cancellation& cancellation) const {
    cancellation.check();
    const fs::path& folder = entry.directory;
    MeetingNotesExportSnapshot snapshot(exportableMeetingNow(folder, entry.meeting.id()));
    // This refers to the copy inside the snapshot, so the snapshot must stay in place while the
    // sections below are read.
    const Meeting& meeting = snapshot.meeting;
    snapshot.sourceDirectory = folder;

    recording(snapshot.notesProblem, "Saved notes could not be read: ",
              [&] { snapshot.notes = MomentArtifacts::load(folder, meeting.id()); });
    if (snapshot.notesProblem) {
        snapshot.notes.clear();
    }
    cancellation.check();

    recording(snapshot.transcriptsProblem, "Transcripts could not be read: ", [&] {
        // The folder check runs before loading, so a linked or misplaced revision is reported
        // before the loader opens it.
        validateSavedRevisionFolders(folder / "transcripts", "transcript.json");
        const std::vector<TranscriptDocument> all = TranscriptArtifacts::loadAll(folder);
        for (const TranscriptDocument& transcript : all) {
            // One foreign transcript rejects the whole section, even if it is an old revision that
            // `latestPerSource` would have dropped. The check therefore has to run on the full
            // listing.
            if (transcript.meetingID != meeting.id()) {
                throw CatalogError::invalid("A transcript belongs to another meeting.");
            }
        }
        snapshot.transcripts = latestPerSource(all, meeting);
    });
    if (snapshot.transcriptsProblem) {
        snapshot.transcripts.clear();
    }
    cancellation.check();

    // Chapters are computed from the transcripts, so they are tried only when that section was
    // read without a problem.
    if (!snapshot.transcriptsProblem) {
        // Chapters are a courtesy of the document: when they cannot be
        // made, the export goes ahead without them and says nothing.
        try {
            snapshot.chapters = ChapterArtifacts::resolve(folder, meeting.id(),
                                                          chapterTranscripts(snapshot.transcripts, meeting),
                                                          meeting.duration(), false, ChapterSegmenter(), [] {})
                                    .document.chapters;
        } catch (const std::exception&) {
            snapshot.chapters.clear();
        }
    }

    recording(snapshot.summaryProblem, "The summary could not be read: ", [&] {
        validateSavedRevisionFolders(folder / "summaries", "summary.json");
        // Only the summary the document would show is validated: a damaged
        // summary of a speaker must not take the meeting's summary away.
        const std::vector<SummaryDocument> summaries = SummaryArtifacts::loadAll(folder);
        // The search runs backwards to find the last summary in the listing that has no speaker
        // profile. For general A, general B, speaker C it picks B.
        const auto general = std::find_if(summaries.rbegin(), summaries.rend(),
                                          [](const SummaryDocument& summary) { return !summary.speakerProfileID; });
        // Summaries of speakers alone count as no general summary. The section then stays empty
        // without a problem, and `summaryTextNow` answers that there is no summary yet.
        if (general == summaries.rend()) {
            return;
        }
        if (general->meetingID != meeting.id()) {
            throw CatalogError::invalid("The summary belongs to another meeting.");
        }
        std::vector<TranscriptDocument> inputs = SummaryPlanner::loadInput(summaryInputRequest(*general, folder));
        // The summary is checked against its inputs before either is stored. The move into the
        // snapshot must come last because `validate` still needs `inputs`.
        general->validate(inputs);
        snapshot.summary = *general;
        snapshot.summaryInputs = std::move(inputs);
    });
    if (snapshot.summaryProblem) {
        snapshot.summary.reset();
        snapshot.summaryInputs.clear();
    }
    cancellation.check();

    recording(snapshot.actionItemsProblem, "Action items could not be read: ", [&] {
        // When no document is loaded the items stay empty and no problem is set, so a meeting
        // without action items differs from one whose items are unreadable.
        if (const auto document = ActionItemArtifacts::load(folder, meeting.id())) {
            snapshot.actionItems = document->visibleItems();
        }
    });
    if (snapshot.actionItemsProblem) {
        snapshot.actionItems.clear();
    }
    return snapshot;
}

void CatalogService::exportNotesNow(const MeetingNotesExportSnapshot& snapshot,
                                    const MeetingNotesExportSelection& selection, const fs::path& destination,
                                    const Cancellation& cancellation) const {
    cancellation.check();
    // The directory is optional, and `validate` dereferences it without a test, so this check must
    // come first.
    if (!snapshot.sourceDirectory) {
        throw CatalogError::invalid("Reload the meeting before exporting it.");
    }
    const auto validate = [&] {
        // Called only for what it throws; the returned meeting is not used. The text is rendered
        // from the snapshot.
        exportableMeetingNow(*snapshot.sourceDirectory, snapshot.meeting.id());
        validateExportDestinationNow(destination);
    };
    // This first run refuses a changed meeting or a bad destination before time is spent on
    // rendering. The same lambda then goes to `replaceExportFile`, because either may change while
    // the text is made.
    validate();
    const std::string text = MeetingNotesExport::markdown(snapshot, selection, [&] { cancellation.check(); });
    // An optional hook that runs when the text is complete but the destination has not been
    // replaced. If it throws, the export ends there.
    if (beforeNotesExportWrite_) {
        beforeNotesExportWrite_();
    }
    replaceExportFile(destination, validate, std::string_view(text), cancellation.token());
}

std::string CatalogService::transcriptTextNow(const std::string& meetingID, const Cancellation& cancellation) const {
    const MeetingNotesExportSnapshot snapshot = notesExportSnapshotNow(liveArchiveEntryNow(meetingID), cancellation);
    // The problem is tested before the content. A section that failed has been cleared, so the
    // other order would report a damaged transcript as a missing one.
    if (snapshot.transcriptsProblem) {
        throw CatalogError::invalid(*snapshot.transcriptsProblem);
    }
    if (!snapshot.hasTranscripts()) {
        throw CatalogError::invalid(
            "This meeting has no transcript yet. Request transcription and try again after processing finishes.");
    }
    std::string text;
    // Utterances are joined by one line break and tracks by a blank line, with nothing after the
    // last. Tracks [a, b] and [c] give "a\nb\n\nc".
    for (std::size_t t = 0; t < snapshot.transcripts.size(); ++t) {
        if (t > 0) {
            text += "\n\n";
        }
        const std::vector<TranscriptUtterance>& utterances = snapshot.transcripts[t].utterances;
        for (std::size_t u = 0; u < utterances.size(); ++u) {
            text += (u > 0 ? "\n" : "") + utterances[u].text;
        }
    }
    return text;
}

std::string CatalogService::summaryTextNow(const std::string& meetingID, const Cancellation& cancellation) const {
    const MeetingNotesExportSnapshot snapshot = notesExportSnapshotNow(liveArchiveEntryNow(meetingID), cancellation);
    if (snapshot.summaryProblem) {
        throw CatalogError::invalid(*snapshot.summaryProblem);
    }
    if (!snapshot.summary) {
        throw CatalogError::invalid(
            "This meeting has no summary yet. Request summarization and try again after processing finishes.");
    }
    return SummaryArtifacts::markdown(*snapshot.summary);
}

// A transcript export looks at the transcript section only, so an unreadable summary does not stop
// it. A notes export fails on the first problem among its sections, because a document with a
// section silently left out would look complete.
ExportedDocument CatalogService::exportDocumentNow(const std::string& meetingID, MeetingAutomationExportFormat format,
                                                   const Cancellation& cancellation) const {
    const ArchiveEntry entry = liveArchiveEntryNow(meetingID);
    const MeetingNotesExportSnapshot snapshot = notesExportSnapshotNow(entry, cancellation);
    switch (format) {
    case MeetingAutomationExportFormat::transcript:
        if (snapshot.transcriptsProblem) {
            throw CatalogError::invalid(*snapshot.transcriptsProblem);
        }
        // No track at all is a meeting still to be transcribed, not one with
        // too many tracks: the user's way on differs.
        if (snapshot.transcripts.empty()) {
            throw CatalogError::invalid(
                "This meeting has no transcript yet. Request transcription and try again after processing finishes.");
        }
        // Zero tracks were handled above, so this means two or more. The snapshot holds one
        // revision per source, so several revisions of a single source still count as one track.
        if (snapshot.transcripts.size() != 1) {
            throw CatalogError::invalid(
                "WebVTT export requires one transcript track. Use meeting notes for multiple tracks.");
        }
        return ExportedDocument{TranscriptArtifacts::vtt(snapshot.transcripts.front()), "transcript.vtt"};
    case MeetingAutomationExportFormat::notes: {
        // A section whose file does not exist cannot block the export.
        const bool moments =
            requireArtifactItem(entry.directory / MomentArtifacts::fileName, ArtifactItemKind::regularFile, true);
        const bool actions = requireArtifactItem(entry.directory / ActionItemArtifacts::fileName,
                                                 ArtifactItemKind::regularFile, true);
        // A null pointer marks a section to pass over. The order of the list decides which message
        // the user gets: with both a transcript and a summary problem, the transcript's is thrown.
        for (const std::optional<std::string>* problem :
             {moments ? &snapshot.notesProblem : nullptr, &snapshot.transcriptsProblem, &snapshot.summaryProblem,
              actions ? &snapshot.actionItemsProblem : nullptr}) {
            if (problem && *problem) {
                throw CatalogError::invalid(**problem);
            }
        }
        // The values are positional: notes, summary, transcripts, action items. Their order must
        // follow the members of the selection type.
        const MeetingNotesExportSelection selection{snapshot.hasNotes(), snapshot.summary.has_value(),
                                                    snapshot.hasTranscripts(), snapshot.hasActionItems()};
        // The sections are every one with content, and the caller has no way
        // to choose them: a meeting with none is told what it lacks, not
        // asked to choose a section.
        if (!selection.includeNotes && !selection.includeSummary && !selection.includeTranscripts &&
            !selection.includeActionItems) {
            throw CatalogError::invalid(
                "This meeting has nothing to export yet: no saved notes, summary, transcript or action items. "
                "Request transcription and try again after processing finishes.");
        }
        return ExportedDocument{MeetingNotesExport::markdown(snapshot, selection, [&] { cancellation.check(); }),
                                MeetingNotesExport::suggestedFilename(snapshot.meeting)};
    }
    }
    // Each case above returns or throws, so this is reached only by a value outside the listed
    // formats.
    throw CatalogError::invalid("Unknown export format");
}

} // namespace mirvak
