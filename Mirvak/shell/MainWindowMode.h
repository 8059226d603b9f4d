#pragma once

#include "Mirvak/recorder/ArchiveSection.h"
#include "MirvakCore/platform/Date.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

class RecorderStore;
struct MeetingCollection;

// What the main window shows, derived afresh from the recorder on every
// change: which layers exist, whether the archive pane is visible, the
// title and the subtitle. The window keeps no navigation state of its own.
struct MainWindowMode {
    enum class MeetingLayer { none, review, recording };

    // The recorder's state the rule reads.
    struct Inputs {
        bool recording = false;
        bool archivePresented = true;
        ArchiveSection section;
        // The selected meeting when it is listed: its title and start.
        std::optional<std::string> selectedTitle;
        std::optional<Date> selectedStart;
        // Collection names by id, for a collection's section title.
        std::vector<std::pair<std::string, std::string>> collectionNames;
    };

    // Built (possibly hidden behind the review) while not recording and the
    // archive is presented or a listed meeting is selected.
    bool archiveLayer = false;
    bool archiveVisible = false;
    // The archive search field, over the meetings and collection sections.
    bool searchField = false;
    MeetingLayer meetingLayer = MeetingLayer::none;
    std::string title;
    std::string subtitle;

    bool operator==(const MainWindowMode&) const = default;

    // `locale` names an ICU locale for the subtitle; empty: the user's.
    static MainWindowMode of(const Inputs& inputs, const std::string& locale = {});
    static Inputs inputsOf(const RecorderStore& store);

    // "Dashboard", "Meetings", …; a collection's name or "Collection"; an
    // Explore page's title.
    static std::string sectionTitle(const ArchiveSection& section,
                                    const std::vector<std::pair<std::string, std::string>>& collectionNames);
    // The title trimmed of white space and line breaks, or "Untitled
    // meeting" when nothing is left.
    static std::string meetingTitle(const std::string& title);
    // The start in the locale's abbreviated date and short time.
    static std::string startSubtitle(Date start, const std::string& locale = {});
};

} // namespace mirvak
