#pragma once

#include "Mirvak/recorder/ArchiveSection.h"
#include "Mirvak/recorder/ReviewMeetingSequence.h"
#include "Mirvak/search-views/PaletteReviewContext.h"

#include <functional>
#include <string>

namespace mirvak {

class RecorderStore;

// What a palette row does when chosen. Only `openMeeting` carries a meeting
// id, only `showSection` a section and only `moveReview` a direction; two
// actions are equal when their kinds and those payloads are.
struct PaletteAction {
    enum class Kind {
        openMeeting,
        showSection,
        moveReview,
        newRecording,
        startRecording,
        markMoment,
        pauseRecording,
        resumeRecording,
        stopRecording,
        backToArchive,
        toggleTranscript,
        addNoteAtPlayhead,
        showSetup,
        openSettings,
        showIntroduction,
        showAbout,
        checkForUpdates,
    };

    Kind kind = Kind::openSettings;
    std::string meetingID;
    ArchiveSection section;
    ReviewMeetingDirection direction = ReviewMeetingDirection::next;

    static PaletteAction of(Kind kind) { return PaletteAction{kind, {}, {}, ReviewMeetingDirection::next}; }
    static PaletteAction openMeeting(std::string id) {
        return PaletteAction{Kind::openMeeting, std::move(id), {}, ReviewMeetingDirection::next};
    }
    static PaletteAction showSection(ArchiveSection section) {
        return PaletteAction{Kind::showSection, {}, std::move(section), ReviewMeetingDirection::next};
    }
    static PaletteAction moveReview(ReviewMeetingDirection direction) {
        return PaletteAction{Kind::moveReview, {}, {}, direction};
    }

    friend bool operator==(const PaletteAction& a, const PaletteAction& b);

    // What the application offers the actions beyond the recorder.
    struct Services {
        std::function<void()> openSettings;
        std::function<void()> showAbout;
        // Brings the application's windows to the front (the setup window
        // once onboarding presents it).
        std::function<void()> activate;
    };

    // Runs the action against the recorder as it is now; an action that
    // does not apply in the current state (most of them while recording)
    // does nothing. Start and add-note run on a later turn of the event loop.
    void perform(RecorderStore& store, const PaletteReviewContext& review, const Services& services) const;
};

} // namespace mirvak
