#pragma once

#include "Mirvak/search-views/PaletteReviewContext.h"
#include "Mirvak/shell/MainWindowSlots.h"
#include "Mirvak/ui/Theme.h"

#include <QMainWindow>

class QUndoStack;

#include <functional>

namespace mirvak {

class ApplicationCommands;
struct ArchiveEntry;
class ContentView;
class DeepLinkNoticeBanner;
class DeepLinkRouter;
class FocusedValues;
class MainToolbar;
class MainWindowPresentations;
class RecordingLibraryStartup;
class RecordingLibraryStartupView;

// One main window: the start-up screen until the recorder exists, then the
// main content. Its object name begins with "main", which is how the rest
// of the application finds it. Closing it hides it; the application keeps
// running.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // With a router, the window shows its link notices in a banner over the
    // top of its content.
    MainWindow(RecordingLibraryStartup& startup, MainWindowSlots screens, Theme theme,
               DeepLinkRouter* router = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Called with the recorder when the ready content first appears.
    std::function<void()> readyContentAppeared;
    // The quit request of Ctrl+Q.
    std::function<void()> quitRequested;
    // Ctrl+, and Mirvak → Settings….
    std::function<void()> settingsRequested;
    // The "Meeting Brief" window, from the Window menu.
    std::function<void()> meetingBriefRequested;
    // Ctrl+K and File → Quick Open…, with what this window's focused
    // review offers the palette.
    std::function<void(PaletteReviewContext)> quickOpenRequested;
    PaletteReviewContext paletteReviewContext() const;

    ContentView* content() const { return content_; }
    MainToolbar* toolbar() const { return toolbar_; }
    MainWindowPresentations* presentations() const { return presentations_; }
    QUndoStack* undoStack() const { return undoStack_; }
    RecordingLibraryStartupView* startupView() const { return startupView_; }
    // What this window's focused review publishes for the menu commands.
    FocusedValues* focusedValues() const { return focusedValues_; }
    ApplicationCommands* commands() const { return commands_; }
    DeepLinkNoticeBanner* noticeBanner() const { return banner_; }

private:
    void showContent();
    void meetingTrashed(const ArchiveEntry& trashed);

    RecordingLibraryStartup& startup_;
    MainWindowSlots screens_;
    Theme theme_;
    ContentView* content_ = nullptr;
    MainToolbar* toolbar_ = nullptr;
    MainWindowPresentations* presentations_ = nullptr;
    QUndoStack* undoStack_ = nullptr;
    RecordingLibraryStartupView* startupView_ = nullptr;
    FocusedValues* focusedValues_ = nullptr;
    ApplicationCommands* commands_ = nullptr;
    DeepLinkRouter* router_ = nullptr;
    DeepLinkNoticeBanner* banner_ = nullptr;
};

} // namespace mirvak
