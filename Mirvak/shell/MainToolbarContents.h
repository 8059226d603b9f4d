#pragma once

#include <QKeyCombination>

#include <optional>
#include <string>

namespace mirvak {

class RecorderStore;

// What the main window's toolbar holds, derived afresh from the recorder on
// every change. The review group (back, the review screen's own actions,
// trash, transcript toggle) belongs to a listed meeting under review; the
// New Recording button is everywhere but on the new-recording screen.
struct MainToolbarContents {
    struct Inputs {
        std::optional<std::string> selection;
        bool selectionListed = false;
        bool recording = false;
        bool archivePresented = true;
        std::string archiveSectionTitle;
        bool showsReviewTranscript = true;
        // The meeting of the latest actions the review screen published.
        std::optional<std::string> reviewToolbarMeetingID;
    };

    bool reviewGroup = false;
    // The review screen's actions belong to the meeting shown.
    bool reviewActions = false;
    std::string backLabel;
    std::string backHelp;
    std::string transcriptLabel;
    std::string transcriptHelp;
    bool newRecordingShown = false;
    bool newRecordingEnabled = false;
    std::string newRecordingHelp;

    bool operator==(const MainToolbarContents&) const = default;

    static MainToolbarContents of(const Inputs& inputs);
    static Inputs inputsOf(const RecorderStore& store, bool showsReviewTranscript,
                           std::optional<std::string> reviewToolbarMeetingID = std::nullopt);
    // "Ctrl+N" and the like, as the desktop writes the binding.
    static std::string shortcutText(QKeyCombination key);
};

} // namespace mirvak
