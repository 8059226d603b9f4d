/*
 * Passes each intent's fields to the shared catalog service and blocks on the returned future, so
 * a failure there is rethrown from perform as it is.
 */
#include "Mirvak/recording/automation/MeetingIntents.h"

#include "Mirvak/recording/automation/MeetingAutomationCatalog.h"
#include "MirvakCore/archive/library/store/CatalogError.h"

namespace mirvak {

MeetingLookupIntent::MeetingLookupIntent() : catalog_(meetingAutomationCatalog()) {}

std::vector<MeetingEntity> FindMeetingsIntent::perform(std::stop_token stop) const {
    // A missing text is sent as an empty one, which filters nothing; the bounds stay optional.
    return catalog_.meetings(text.value_or(""), from, through, std::move(stop)).get();
}

MeetingEntity GetLatestMeetingIntent::perform(std::stop_token stop) const {
    // Fetches every finished meeting and keeps the first, which relies on the catalog's
    // newest-first order. The test for an empty list has to precede front(), which is undefined
    // without elements.
    const std::vector<MeetingEntity> all = catalog_.meetings("", std::nullopt, std::nullopt, std::move(stop)).get();
    if (all.empty()) {
        throw CatalogError::invalid(noMeetingsMessage);
    }
    return all.front();
}

std::string GetTranscriptIntent::perform(std::stop_token stop) const {
    return catalog_.transcriptText(meetingID, std::move(stop)).get();
}

std::string GetSummaryIntent::perform(std::stop_token stop) const {
    return catalog_.summaryText(meetingID, std::move(stop)).get();
}

ExportedDocument ExportMeetingIntent::perform(std::stop_token stop) const {
    return catalog_.exportDocument(meetingID, format, std::move(stop)).get();
}

} // namespace mirvak
