/*
 * Carries out a palette choice by mapping its kind to calls on the recorder, its onboarding,
 * detection and updates, or to callbacks supplied by the application and the review screen.
 * `perform` checks conditions itself even though the command table filters by similar ones,
 * because the state can change between listing a row and choosing it. Two kinds are queued on the
 * event loop; the others make their calls before `perform` returns.
 */
#include "Mirvak/search-views/PaletteAction.h"

#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/MirvakUpdater.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace mirvak {

// Payload fields the kind does not use are ignored: two `markMoment` actions with different
// `meetingID` values are equal. A new kind with a payload needs a case here, or `default` would
// make all its actions equal.
bool operator==(const PaletteAction& a, const PaletteAction& b) {
    if (a.kind != b.kind) {
        return false;
    }
    switch (a.kind) {
    case PaletteAction::Kind::openMeeting:
        return a.meetingID == b.meetingID;
    case PaletteAction::Kind::showSection:
        return a.section == b.section;
    case PaletteAction::Kind::moveReview:
        return a.direction == b.direction;
    default:
        return true;
    }
}

namespace {

// Calling an empty `std::function` throws, so a callback left unset turns its action into a no-op
// here.
void call(const std::function<void()>& function) {
    if (function) {
        function();
    }
}

// Runs `work` on a later turn of the GUI thread's event loop, unless the
// recorder is gone by then.
template <class Work>
void later(RecorderStore& store, Work work) {
    // The queued work must not rely on a plain reference, since the store can be destroyed before
    // the event is handled; `QPointer` then reads as null.
    QPointer<RecorderStore> weak(&store);
    QMetaObject::invokeMethod(
        &store,
        [weak, work = std::move(work)]() mutable {
            if (weak) {
                work(*weak);
            }
        },
        Qt::QueuedConnection);
}

void openMeetingOf(RecorderStore& store, const std::string& id) {
    const std::vector<ArchiveEntry>& entries = store.entries();
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const ArchiveEntry& entry) { return entry.meeting.id() == id; });
    if (found == entries.end()) {
        return;
    }
    const ArchiveEntry entry = *found;
    std::vector<ArchiveEntry> newestFirst = entries;
    // Start times of 100, 300 and 200 become 300, 200, 100; the stable sort leaves meetings with
    // equal starts in their listed order.
    std::stable_sort(newestFirst.begin(), newestFirst.end(), [](const ArchiveEntry& a, const ArchiveEntry& b) {
        return a.meeting.startedAt.secondsSince1970 > b.meeting.startedAt.secondsSince1970;
    });
    store.openReview(entry, std::move(newestFirst));
}

} // namespace

void PaletteAction::perform(RecorderStore& store, const PaletteReviewContext& review, const Services& services) const {
    const bool recording = store.isRecording();
    switch (kind) {
    case Kind::openMeeting:
        openMeetingOf(store, meetingID);
        return;
    case Kind::showSection:
        if (recording) {
            return;
        }
        // The section changes first, so the archive and the search that follow work with the new
        // one.
        store.setArchiveSection(section);
        store.showArchive();
        store.scheduleSearch(true);
        store.loadOrganization();
        return;
    case Kind::moveReview:
        if (!store.reviewSequence() || !store.selection()) {
            return;
        }
        store.reviewAdjacent(direction, store.reviewSequence()->id, *store.selection());
        return;
    case Kind::newRecording:
        if (!recording) {
            store.showNewRecording();
        }
        return;
    case Kind::startRecording:
        if (recording || !store.windowID()) {
            return;
        }
        // As the menus and the tray start one: not a test, the current
        // options, the setup shown when it blocks the start.
        later(store, [](RecorderStore& recorder) { recorder.startRecordingOfChosenWindow(); });
        return;
    case Kind::markMoment:
        store.markMoment(hostUptime());
        return;
    case Kind::pauseRecording:
        // The argument separates the two endings: `true` pauses here, `false` under
        // `stopRecording` ends the recording.
        store.stop(true);
        return;
    case Kind::resumeRecording:
        // A recording tied to a detection is resumed through the detection coordinator alone;
        // `resumeRecording` is for the case without a detection id.
        if (store.currentDetectionID()) {
            if (DetectionCoordinator* detection = store.detection()) {
                detection->userResumed();
            }
            return;
        }
        store.resumeRecording();
        return;
    case Kind::stopRecording:
        store.stop(false);
        return;
    case Kind::backToArchive:
        // Leaving the review: no selection, no pending playback, the archive
        // in front, onboarding dismissed, the search refreshed.
        store.showArchive();
        return;
    case Kind::toggleTranscript:
        if (review.transcript && review.transcript->setShown) {
            review.transcript->setShown(!review.transcript->isShown);
        }
        return;
    case Kind::addNoteAtPlayhead:
        // After the palette has closed, so the note editor takes the focus.
        if (review.note && review.note->begin) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), review.note->begin, Qt::QueuedConnection);
        }
        return;
    case Kind::showSetup:
        if (recording) {
            return;
        }
        // Allowed before onboarding is asked to present; `activate` follows, so that the window is
        // there to be brought forward.
        store.setAllowsSetupPresentation(true);
        store.onboarding().present();
        call(services.activate);
        return;
    case Kind::openSettings:
        call(services.openSettings);
        return;
    case Kind::showIntroduction:
        if (recording) {
            return;
        }
        store.setAllowsSetupPresentation(true);
        store.onboarding().reopenIntroduction();
        call(services.activate);
        return;
    case Kind::showAbout:
        call(services.showAbout);
        return;
    case Kind::checkForUpdates:
        store.updates().checkForUpdates(true);
        return;
    }
}

} // namespace mirvak
