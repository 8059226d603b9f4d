/*
 * Composes the consent sheet's wording from a request's destination and meeting title. It uses no
 * widgets and keeps no state, so equal requests give equal texts.
 */
#include "Mirvak/cloud-views/CloudUploadConsentTexts.h"

namespace mirvak {

CloudUploadConsentTexts CloudUploadConsentTexts::of(const CloudUploadRequest& request) {
    CloudUploadConsentTexts texts;
    texts.title = "Upload to " + displayName(request.destination) + "?";
    // The title goes in unescaped, so whoever displays this must treat it as plain text.
    texts.contents = "Mirvak will upload a ZIP copy of “" + request.entry.displayTitle() +
                     "”, including its recording media, transcripts, notes, processing results, and manifest. Your "
                     "originals stay in the local archive.";
    texts.encryption = "The ZIP is not encrypted by Mirvak. Your cloud provider will receive its contents and apply its "
                       "own account, storage, and sharing policies. Only finalized meetings you choose will upload.";
    // There is no default case: a destination added without its own case would leave the note
    // empty, with nothing here to report it.
    switch (request.destination) {
    case CloudStorageDestination::googleDrive:
        texts.destinationNote = "Google access is limited to files created or opened by Mirvak. Credentials stay in "
                                "this computer’s keyring. You can disconnect in General Settings.";
        break;
    // This destination is the synced folder, so the note speaks of the user's sync client and
    // promises only a finished copy.
    case CloudStorageDestination::iCloudDrive:
        texts.destinationNote = "Your sync client synchronises the folder after the copy finishes. Check the sync "
                                "client for remote sync status.";
        break;
    }
    texts.permission = "This permission is saved for this destination. Changing the folder or reconnecting Google "
                       "requires approval again.";
    return texts;
}

} // namespace mirvak
