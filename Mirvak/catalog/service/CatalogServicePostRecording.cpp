// Storing a user's request to process one finished meeting.

#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/processing/PostRecordingProcessing.h"

namespace mirvak {

std::future<ArchiveEntry>
CatalogService::persistPostRecordingRequest(ArchiveEntry entry, std::optional<std::string> summarySettingsFingerprint) {
    // The lambda owns its copies of the entry and the fingerprint, as it may run after this call
    // has returned.
    return perform({}, [this, entry = std::move(entry), fingerprint = std::move(summarySettingsFingerprint)](
                           const Cancellation& cancellation) {
        cancellation.check();
        // The check goes in as a callback, so a cancel can also stop the request from inside this
        // call.
        Meeting stored = PostRecordingProcessing::requestProcessing(archive_, entry.directory, entry.meeting.id(),
                                                                    Date::now(), fingerprint,
                                                                    [&cancellation] { cancellation.check(); });
        // The folder stays the same, while the meeting is the one just returned.
        return ArchiveEntry(entry.directory, std::move(stored));
    });
}

} // namespace mirvak
