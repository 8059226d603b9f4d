#pragma once

#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <filesystem>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace mirvak {

class RecordingLibraryStartup;

// The start-up screen every window shows until the recorder exists:
// "Preparing your recording library" with progress or an "Open Library"
// button, or "Your library needs attention" with the problem, "Try Again"
// and buttons that open the library's folder and the older location in the
// file manager. Starts the preparation when first shown.
class RecordingLibraryStartupView : public QWidget {
    Q_OBJECT

public:
    // Opens a folder in the file manager; QDesktopServices when empty.
    using OpenFolder = std::function<void(const std::filesystem::path&)>;

    RecordingLibraryStartupView(RecordingLibraryStartup& startup, Theme theme, QWidget* parent = nullptr,
                                OpenFolder openFolder = {});

    void setTheme(Theme theme);
    // Redraws from the start-up model.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    RecordingLibraryStartup& startup_;
    Theme theme_;
    OpenFolder openFolder_;
    QLabel* symbol_;
    QLabel* title_;
    QLabel* body_;
    QProgressBar* progress_;
    QPushButton* openLibrary_;
    QPushButton* tryAgain_;
    QWidget* folderButtons_;
    bool started_ = false;
};

} // namespace mirvak
