#pragma once

#include "Mirvak/archive/ArchivePresentation.h"
#include "Mirvak/recorder/ArchiveSection.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/shell/MainWindowPresentations.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace mirvak {

class RecorderStore;
struct ArchiveEntry;
class PossibleCallSource;
class ArchiveWorkspaceRegistry;
class MeetingInsightsService;

// Where the neighbouring screens plug into the main window: one factory per
// slot. A slot left unset gets the application's own screen; a section
// kind no screen knows shows a plain page titled with its section.
struct MainWindowSlots {
    // The section view of the archive pane (browser, dashboard, trash,
    // collections, action items, weekly digest, Explore).
    std::function<QWidget*(RecorderStore&, const ArchiveSection&, QWidget* parent)> archiveSection;
    // The review screen of one listed meeting.
    std::function<QWidget*(RecorderStore&, const ArchiveEntry&, QWidget* parent)> review;
    // The new-recording setup and live recording screen.
    std::function<QWidget*(RecorderStore&, QWidget* parent)> recording;
    // The sheets and popovers of the window, and the problem's recovery.
    MainWindowPresentations::Slots presentations;
    // Detection's suggested calls for the sidebar card; none until
    // detection provides them.
    std::function<PossibleCallSource*(RecorderStore&)> possibleCalls;
    // The organisation repositories the application shares between its
    // windows' browsers (one per archive root); made here when absent.
    std::shared_ptr<ArchiveWorkspaceRegistry> workspaces;
    // The archive browser's presentation of each view mode and the previews'
    // loader they share (made here when absent, so the application owns one).
    ArchivePresentations archivePresentations;
    // The speaking statistics every review's "Insights" section and the
    // dashboard's speaking habits ask for, with their cache (made here when
    // absent, so the application owns one).
    std::shared_ptr<MeetingInsightsService> insights;

    // Every empty slot filled with its plain page.
    MainWindowSlots completed() const;

    // A page showing only `title`, as a placeholder screen.
    static QWidget* plainPage(const std::string& title, QWidget* parent);
    // The sections the window places in every review's column.
    static ReviewView::Slots reviewSections();
    // The review header's upload status lines of the meeting.
    static ReviewView::Slots::Factory cloudStatus(RecorderStore& store);
};

} // namespace mirvak
