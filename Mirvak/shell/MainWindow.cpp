/*
 * Builds one main window in two stages. The constructor sets up the menus, the undo stack and the
 * commands, which work without a recorder; showContent adds the page, the toolbar, the
 * presentations and the notice banner once the start-up object has a store. Control flows back out
 * through the public callbacks, looked up at the moment of use, while notices for the user go
 * through the optional router. The toolbar and the Edit menu share the window's undo stack, so a
 * step registered by one is undone by the other.
 */
#include "Mirvak/shell/MainWindow.h"

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/settings-views/AboutPanel.h"
#include "Mirvak/shell/ApplicationCommands.h"
#include "Mirvak/shell/OnboardingCommands.h"
#include "Mirvak/ui/MenuEntry.h"
#include "Mirvak/ui/ScreenFit.h"
#include "Mirvak/shell/ContentView.h"
#include "Mirvak/ui/SidebarUpdateButton.h"
#include "Mirvak/shell/DeepLinkNoticeBanner.h"
#include "Mirvak/shell/DeepLinkRouter.h"
#include "Mirvak/review/ReviewCommandKeys.h"
#include "Mirvak/review/ReviewToolbarPreference.h"
#include "Mirvak/shell/MainToolbar.h"
#include "Mirvak/shell/MainWindowPresentations.h"
#include "Mirvak/shell/RecordingLibraryStartup.h"
#include "Mirvak/shell/RecordingLibraryStartupView.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>

namespace mirvak {

MainWindow::MainWindow(RecordingLibraryStartup& startup, MainWindowSlots screens, Theme theme,
                       DeepLinkRouter* router, QWidget* parent)
    : QMainWindow(parent), startup_(startup), screens_(std::move(screens)), theme_(theme),
      undoStack_(new QUndoStack(this)), focusedValues_(new FocusedValues(this)), router_(router) {
    // Shared by all windows and only ever counted up, so the names run main-1, main-2 and so on,
    // and a closed window's name is not given out again.
    static int counter = 0;
    setObjectName(QStringLiteral("main-%1").arg(++counter));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Mirvak");
    fitOnScreen(*this, QSize(1180, 780), QSize(980, 680));

    // Each window undoes its own steps ("Undo Move to Trash").
    QMenu* edit = new QMenu("&Edit", menuBar());
    menuBar()->addMenu(edit);
    QAction* undo = undoStack_->createUndoAction(this, "Undo");
    undo->setObjectName("undo");
    undo->setShortcut(QKeySequence::Undo);
    edit->addAction(undo);
    // What was undone is told: the focus stays where it was and nothing
    // else says it. Its name is read before the undo, which drops the step.
    disconnect(undo, &QAction::triggered, undoStack_, &QUndoStack::undo);
    connect(undo, &QAction::triggered, this, [this] {
        const QString undone = undoStack_->undoText();
        undoStack_->undo();
        // Without a router there is nowhere to show the notice. An empty text means there was no
        // named step, so there is nothing to quote.
        if (router_ && !undone.isEmpty()) {
            router_->showNotice("\u201C" + undone.toStdString() + "\u201D was undone.");
        }
    });
    QAction* redo = undoStack_->createRedoAction(this, "Redo");
    redo->setShortcut(QKeySequence::Redo);
    edit->addAction(redo);
    QAction* linkSection = edit->addSeparator();

    // The hooks test their public callbacks when they run, not here, so the owner can assign
    // quickOpenRequested and the others after the constructor has returned; an unset one makes the
    // command do nothing.
    ApplicationCommands::Hooks hooks;
    hooks.about = [] { showAboutPanel(); };
    hooks.quickOpen = [this] {
        if (quickOpenRequested) {
            quickOpenRequested(paletteReviewContext());
        }
    };
    hooks.settings = [this] {
        if (settingsRequested) {
            settingsRequested();
        }
    };
    hooks.quit = [this] {
        if (quitRequested) {
            quitRequested();
        }
    };
    hooks.sectionChosen = [this] {
        if (content_) {
            content_->focusSectionWhenShown();
        }
    };
    hooks.meetingTrashed = [this](const ArchiveEntry& trashed) { meetingTrashed(trashed); };
    commands_ = new ApplicationCommands(*menuBar(), *edit, linkSection, startup_, *focusedValues_, std::move(hooks),
                                        this);
    // The application's other windows; Help stays last.
    QMenu* windows = menuBar()->addMenu("&Window");
    windows->setObjectName("windowMenu");
    syncMenu(*windows, {MenuEntry::item("meetingBrief", "Meeting Brief", true, [this] {
        if (meetingBriefRequested) {
            meetingBriefRequested();
        }
    })});
    new OnboardingCommands(*menuBar(), startup_, this);

    if (startup_.store()) {
        showContent();
    } else {
        startupView_ = new RecordingLibraryStartupView(startup_, theme_, this);
        setCentralWidget(startupView_);
        connect(&startup_, &RecordingLibraryStartup::changed, this, [this] {
            // The signal can arrive many times, before the store exists and after the content is
            // built; the test on content_ keeps showContent to a single run.
            if (startup_.store() && !content_) {
                showContent();
            }
        });
    }
}

MainWindow::~MainWindow() = default;

// The review the command was given in has gone: the user is told what
// happened, and the keyboard is put on the list the meeting left.
void MainWindow::meetingTrashed(const ArchiveEntry& trashed) {
    // The menu command's hook and the toolbar's callback both end here, so the two ways of
    // trashing a meeting give the same notice and the same focus.
    if (router_) {
        router_->showNotice("\u201C" + trashed.meeting.title() + "\u201D was moved to Trash.");
    }
    if (content_) {
        content_->focusSectionWhenShown();
    }
}

PaletteReviewContext MainWindow::paletteReviewContext() const {
    PaletteReviewContext review;
    // Read from the focused values at the moment of the call, so the palette gets what the review
    // offers then and not an earlier copy.
    review.transcript = focusedValues_->value(ReviewKeys::transcript);
    review.note = focusedValues_->value(ReviewKeys::note);
    return review;
}

// Needs a store, which it dereferences at once, so callers test for one first. The content comes
// before the rest because the toolbar takes its review record from it and the presentations and
// the banner are placed on it.
void MainWindow::showContent() {
    content_ = new ContentView(*startup_.store(), screens_, this);
    connect(content_, &ContentView::titleChanged, this,
            [this](const QString& title, const QString&) { setWindowTitle(title); });
    // The connection above reports later changes only, so the title the content already has is set
    // by hand.
    setWindowTitle(QString::fromStdString(content_->mode().title));
    setCentralWidget(content_); // deletes the start-up screen
    content_->updateButton()->setTheme(theme_);
    startupView_ = nullptr;
    toolbar_ = new MainToolbar(*startup_.store(), undoStack_, this);
    addToolBar(Qt::TopToolBarArea, toolbar_);
    toolbar_->meetingTrashed = [this](const ArchiveEntry& trashed) { meetingTrashed(trashed); };
    toolbar_->newRecordingChosen = [this] {
        if (content_) {
            content_->focusRecordingWhenShown();
        }
    };
    ReviewToolbarPreference* reviewToolbar = content_->reviewToolbar();
    connect(reviewToolbar, &ReviewToolbarPreference::changed, toolbar_,
            [this, reviewToolbar] { toolbar_->setReviewToolbarContext(reviewToolbar->value()); });
    // Hands over the record that is there now; the connection above brings only those that follow.
    // With the toolbar as its context object, that connection ends when the toolbar is destroyed.
    toolbar_->setReviewToolbarContext(reviewToolbar->value());
    presentations_ = new MainWindowPresentations(*startup_.store(), content_, screens_.presentations);
    if (router_) {
        // Over the page beside the sidebar, whose rows it would hide.
        QWidget* detail = content_->findChild<QWidget*>("detail");
        banner_ = new DeepLinkNoticeBanner(*router_, theme_, detail ? detail : content_);
    }
    if (readyContentAppeared) {
        readyContentAppeared();
    }
}

} // namespace mirvak
