#include "Mirvak/shell/MainWindow.h"

#include "Mirvak/shell/ContentView.h"
#include "Mirvak/shell/RecordingLibraryStartup.h"
#include "Mirvak/shell/RecordingLibraryStartupView.h"

#include <QAction>
#include <QKeySequence>

namespace mirvak {

MainWindow::MainWindow(RecordingLibraryStartup& startup, MainWindowSlots screens, Theme theme, QWidget* parent)
    : QMainWindow(parent), startup_(startup), screens_(std::move(screens)), theme_(theme) {
    static int counter = 0;
    setObjectName(QStringLiteral("main-%1").arg(++counter));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Mirvak");
    setMinimumSize(980, 680);
    resize(1180, 780);

    auto* quit = new QAction("Quit Mirvak", this);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, [this] {
        if (quitRequested) {
            quitRequested();
        }
    });
    addAction(quit);

    if (startup_.store()) {
        showContent();
    } else {
        startupView_ = new RecordingLibraryStartupView(startup_, theme_, this);
        setCentralWidget(startupView_);
        connect(&startup_, &RecordingLibraryStartup::changed, this, [this] {
            if (startup_.store() && !content_) {
                showContent();
            }
        });
    }
}

MainWindow::~MainWindow() = default;

void MainWindow::setTheme(Theme theme) {
    theme_ = theme;
    if (startupView_) {
        startupView_->setTheme(theme);
    }
}

void MainWindow::showContent() {
    content_ = new ContentView(*startup_.store(), screens_, this);
    connect(content_, &ContentView::titleChanged, this,
            [this](const QString& title, const QString&) { setWindowTitle(title); });
    setWindowTitle(QString::fromStdString(content_->mode().title));
    setCentralWidget(content_); // deletes the start-up screen
    startupView_ = nullptr;
    if (readyContentAppeared) {
        readyContentAppeared();
    }
}

} // namespace mirvak
