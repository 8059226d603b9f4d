/*
 * Derives the toolbar's labels, help texts and flags from the recorder in two steps. inputsOf
 * copies the few facts that matter out of the store, and of works from that copy alone, so the
 * same inputs give the same contents. Fields that do not apply keep their defaults, so two results
 * can be compared field by field.
 */
#include "Mirvak/shell/MainToolbarContents.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/CommandShortcuts.h"

#include <QKeySequence>

namespace mirvak {

std::string MainToolbarContents::shortcutText(QKeyCombination key) {
    return QKeySequence(key).toString(QKeySequence::NativeText).toStdString();
}

MainToolbarContents MainToolbarContents::of(const Inputs& inputs) {
    MainToolbarContents contents;
    const bool reviewing = inputs.selection && inputs.selectionListed;
    contents.reviewGroup = reviewing && !inputs.recording;
    if (contents.reviewGroup) {
        // The selection holds a value inside this branch, so an absent published id never equals
        // it and the review's actions stay off.
        contents.reviewActions = inputs.reviewToolbarMeetingID == inputs.selection;
        contents.backLabel = "Back to " + inputs.archiveSectionTitle;
        contents.backHelp = contents.backLabel + " (" + shortcutText(CommandShortcuts::backToArchive) + ")";
        const std::string transcriptKeys = shortcutText(CommandShortcuts::toggleTranscript);
        contents.transcriptLabel = inputs.showsReviewTranscript ? "Hide Transcript" : "Show Transcript";
        contents.transcriptHelp =
            (inputs.showsReviewTranscript ? "Hide the transcript (" : "Show the transcript (") + transcriptKeys + ")";
    }
    // Recording while the archive is presented gives a button that is shown but disabled; no
    // recording, no archive and no listed selection gives no button.
    contents.newRecordingShown = inputs.recording || inputs.archivePresented || reviewing;
    contents.newRecordingEnabled = contents.newRecordingShown && !inputs.recording;
    contents.newRecordingHelp = "New Recording (" + shortcutText(CommandShortcuts::newRecording) + ")";
    return contents;
}

MainToolbarContents::Inputs MainToolbarContents::inputsOf(const RecorderStore& store, bool showsReviewTranscript,
                                                          std::optional<std::string> reviewToolbarMeetingID) {
    Inputs inputs;
    inputs.selection = store.selection();
    if (inputs.selection) {
        // A selection whose meeting is not among the entries leaves selectionListed false, and of
        // then builds no review group.
        for (const ArchiveEntry& entry : store.entries()) {
            if (entry.meeting.id() == *inputs.selection) {
                inputs.selectionListed = true;
                break;
            }
        }
    }
    inputs.recording = store.isRecording();
    inputs.archivePresented = store.archivePresented();
    inputs.archiveSectionTitle = store.archiveSectionTitle();
    inputs.showsReviewTranscript = showsReviewTranscript;
    inputs.reviewToolbarMeetingID = std::move(reviewToolbarMeetingID);
    return inputs;
}

} // namespace mirvak
