#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QMenuBar;

namespace mirvak {

class RecordingLibraryStartup;

// The Help menu of a main window with "Welcome to Mirvak…": disabled
// before the recorder exists and while recording; it reopens the
// introduction and brings its window to the front.
class OnboardingCommands : public QObject {
    Q_OBJECT

public:
    static constexpr const char* welcomeTitle = "Welcome to Mirvak…";

    OnboardingCommands(QMenuBar& bar, RecordingLibraryStartup& startup, QObject* parent = nullptr);

    QMenu* helpMenu() const { return help_; }
    QAction* welcomeAction() const { return welcome_; }
    void refresh();
    // What the item does; nothing before the recorder exists or while it
    // records, even when triggered anyway.
    void run();

private:
    QPointer<RecordingLibraryStartup> startup_;
    QMenu* help_ = nullptr;
    QAction* welcome_ = nullptr;
    QMetaObject::Connection following_;
};

} // namespace mirvak
