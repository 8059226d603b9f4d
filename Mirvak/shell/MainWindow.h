#pragma once

#include "Mirvak/shell/MainWindowSlots.h"
#include "Mirvak/shell/Theme.h"

#include <QMainWindow>

class QUndoStack;

#include <functional>

namespace mirvak {

class ContentView;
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
    MainWindow(RecordingLibraryStartup& startup, MainWindowSlots screens, Theme theme, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Called with the recorder when the ready content first appears.
    std::function<void()> readyContentAppeared;
    // The quit request of Ctrl+Q.
    std::function<void()> quitRequested;
    // Ctrl+, and Edit → Settings….
    std::function<void()> settingsRequested;

    void setTheme(Theme theme);
    ContentView* content() const { return content_; }
    MainToolbar* toolbar() const { return toolbar_; }
    MainWindowPresentations* presentations() const { return presentations_; }
    QUndoStack* undoStack() const { return undoStack_; }
    RecordingLibraryStartupView* startupView() const { return startupView_; }

private:
    void showContent();

    RecordingLibraryStartup& startup_;
    MainWindowSlots screens_;
    Theme theme_;
    ContentView* content_ = nullptr;
    MainToolbar* toolbar_ = nullptr;
    MainWindowPresentations* presentations_ = nullptr;
    QUndoStack* undoStack_ = nullptr;
    RecordingLibraryStartupView* startupView_ = nullptr;
};

} // namespace mirvak
