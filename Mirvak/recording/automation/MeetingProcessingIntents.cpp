/*
 * Hands out the summary settings with a token and accepts a processing request only while that
 * token still matches the coordinator's settings. A request runs in two halves around an
 * asynchronous archive lookup: the first compares the token and starts the lookup, the second
 * compares again and passes the entry to the store. Refusals and lookup errors reach the caller
 * through the completion.
 */
#include "Mirvak/recording/automation/MeetingProcessingIntents.h"

#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/recorder/ContinueOnGuiThread.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/llm/SummaryProviderHandOver.h"

#include <QPointer>

#include <optional>

namespace mirvak {

namespace {

std::exception_ptr refusal(const char* message) { return std::make_exception_ptr(CatalogError::invalid(message)); }

// Whether the store's current settings are still those of the token; no
// coordinator counts as changed.
bool stillConfirmed(const RecorderStore* store, const std::string& token) {
    const ProcessingCoordinator* coordinator = store ? store->processing() : nullptr;
    return coordinator && MeetingProcessingIntents::settingsToken(coordinator->preferences().summarySettings()) == token;
}

} // namespace

SummaryPreferences MeetingProcessingIntents::summarySettingsForAutomation(const RecorderStore& store,
                                                                          bool requireEnabled) {
    const ProcessingCoordinator* coordinator = store.processing();
    if (!coordinator) {
        throw CatalogError::invalid(unavailableMessage);
    }
    SummaryPreferences settings = coordinator->preferences().summarySettings();
    if (requireEnabled && !settings.enabled) {
        throw CatalogError::invalid(summariesOffMessage);
    }
    return settings;
}

AutomationSummarySettings MeetingProcessingIntents::describe(const SummaryPreferences& settings) {
    AutomationSummarySettings described;
    // Consent is needed only when summaries are on and the effective provider is the AI one.
    // Otherwise both descriptions keep their defaults, but the token is still set, as the later
    // request is checked against it either way.
    described.askConsent = settings.enabled && settings.effectiveProvider() == SummaryProvider::aiProvider;
    if (described.askConsent) {
        described.destination = SummaryProviderHandOver::destinationDescription(settings);
        described.keyDescription = SummaryProviderHandOver::apiKeyDescription(settings);
    }
    described.settingsToken = settingsToken(settings);
    return described;
}

std::string MeetingProcessingIntents::settingsToken(const SummaryPreferences& settings) {
    return settings.settingsFingerprint();
}

void MeetingProcessingIntents::requestMeetingProcessing(RecorderStore& store, std::string meetingID,
                                                        std::string settingsToken, RecorderStore::Completion done) {
    // Reading the settings can throw, and that too must end in `done`.
    try {
        if (!stillConfirmed(&store, settingsToken)) {
            done(refusal(changedBeforeLookupMessage));
            return;
        }
    } catch (...) {
        done(std::current_exception());
        return;
    }
    // The store may be destroyed while the lookup runs. The guarded pointer then turns null, which
    // stillConfirmed counts as changed, so the code after that check does not follow a dangling
    // pointer.
    QPointer<RecorderStore> guarded(&store);
    continueOnGuiThread(
        &store, store.catalogService().liveArchiveEntry(meetingID),
        [guarded, settingsToken, done](std::future<ArchiveEntry> found) {
            std::optional<ArchiveEntry> entry;
            try {
                // get() comes before the comparison, so a failed lookup reports the archive's own
                // error even when the settings have changed too.
                entry = found.get();
                // The settings pane may have changed them while the lookup
                // ran on the catalog's worker.
                if (!stillConfirmed(guarded.data(), settingsToken)) {
                    done(refusal(changedDuringLookupMessage));
                    return;
                }
            } catch (...) {
                done(std::current_exception());
                return;
            }
            // Store and coordinator exist here because the check above passed. Nothing else runs
            // on this thread in between, so these are the settings just compared.
            const SummaryPreferences settings = guarded->processing()->preferences().summarySettings();
            guarded->requestPostRecordingProcessing(*entry, settings, done);
        });
}

} // namespace mirvak
