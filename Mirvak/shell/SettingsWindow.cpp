#include "Mirvak/shell/SettingsWindow.h"
#include "Mirvak/ui/FocusRing.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/RecordingLibraryStartup.h"
#include "Mirvak/shell/RecordingLibraryStartupView.h"
#include "Mirvak/ui/ScreenFit.h"
#include "Mirvak/ui/ScrollPane.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mirvak {

std::vector<SettingsTab> settingsTabs(const SettingsPanes& panes, bool hasProcessing) {
    const std::vector<SettingsTab> all = {
        {"General", "gearshape", panes.general},
        {"Calendars", "calendar", panes.calendars},
        {"Appearance", "paintpalette", panes.appearance},
        {"Recording", "slider.horizontal.3", panes.recording},
        {"Audio", "mic", panes.audio},
        {"Detection", "sparkle.magnifyingglass", panes.detection},
        {"Processing", "text.bubble", hasProcessing ? panes.processing : SettingsPanes::Pane()},
        {"AI", "sparkles", panes.ai},
        {"Integrations", "puzzlepiece.extension", panes.integrations},
    };
    std::vector<SettingsTab> tabs;
    for (const SettingsTab& tab : all) {
        if (tab.pane) {
            tabs.push_back(tab);
        }
    }
    return tabs;
}

SettingsWindow::SettingsWindow(RecordingLibraryStartup& startup, SettingsPanes panes, Theme theme, QWidget* parent)
    : QWidget(parent), startup_(startup), panes_(std::move(panes)), theme_(theme) {
    setObjectName("settingsWindow");
    setWindowTitle("Settings");
    // A settings window closes on Escape, as the desktop's own do.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = ScrollPane().contentKeepsItsSize().horizontalBar(Qt::ScrollBarAsNeeded).make(this);
    scroll_->setAlignment(Qt::AlignCenter);
    layout->addWidget(scroll_);
    content_ = new QWidget;
    content_->setObjectName("settingsContent");
    content_->setFixedSize(contentWidth, contentHeight);
    new QVBoxLayout(content_);
    content_->layout()->setContentsMargins(0, 0, 0, 0);
    scroll_->setWidget(content_);

    if (startup_.store()) {
        showTabs();
    } else {
        startupView_ = new RecordingLibraryStartupView(startup_, theme_, content_);
        content_->layout()->addWidget(startupView_);
        connect(&startup_, &RecordingLibraryStartup::changed, this, [this] {
            if (startup_.store() && !tabs_) {
                showTabs();
            }
        });
    }
    placeOn(QGuiApplication::primaryScreen());
}

void SettingsWindow::placeOn(const QScreen* screen) {
    if (!screen) {
        fitTo(QSize(contentWidth, contentHeight));
        return;
    }
    const QRect available = screen->availableGeometry();
    fitTo(available.size());
    // A window's position is its frame's.
    move(centredOrigin(available, size().grownBy(windowFrame(*this))));
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::fitTo(const QSize& available) {
    // Room for the window's frame, and for a scroll bar when one shows.
    const QMargins frame = windowFrame(*this);
    const QSize content(contentWidth, contentHeight);
    const bool scrolls = sizeWithin(content, available, frame).height() < contentHeight;
    const int bar = scrolls ? scroll_->verticalScrollBar()->sizeHint().width() : 0;
    resize(sizeWithin(content + QSize(bar, 0), available, frame));
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Polished and shown, the tabs have their real sizes.
    fitTabTitles();
}

void SettingsWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fitTabTitles();
    }
}

void SettingsWindow::fitTabTitles() {
    if (!tabs_ || fitting_) {
        return;
    }
    fitting_ = true;
    // With a large desktop font the nine titles and their symbols are wider
    // than the content: the symbols go first, then the titles take a
    // smaller size, so the titles stay whole at the window's fixed width.
    // Each fit starts from the full look, so a smaller font gets it back.
    QTabBar* bar = tabs_->tabBar();
    bar->ensurePolished();
    bar->setFont(QFont());
    for (int index = 0; index < bar->count() && index < static_cast<int>(tabIcons_.size()); ++index) {
        bar->setTabIcon(index, tabIcons_[static_cast<std::size_t>(index)]);
    }
    const auto fits = [&] { return bar->sizeHint().width() <= contentWidth; };
    if (fits()) {
        fitting_ = false;
        return;
    }
    for (int index = 0; index < bar->count(); ++index) {
        bar->setTabIcon(index, QIcon());
    }
    for (const TextStyle style :
         {TextStyle::subheadline, TextStyle::footnote, TextStyle::caption, TextStyle::caption2}) {
        if (fits()) {
            break;
        }
        bar->setFont(textFont(font(), style));
    }
    // A very large desktop font outgrows even the smallest text style: the
    // titles then shrink by half points, down to a size still readable.
    constexpr double smallestPointSize = 7;
    while (!fits() && bar->font().pointSizeF() - 0.5 >= smallestPointSize) {
        QFont smaller = bar->font();
        smaller.setPointSizeF(smaller.pointSizeF() - 0.5);
        bar->setFont(smaller);
    }
    fitting_ = false;
}

bool SettingsWindow::showTab(const std::string& title) {
    if (!tabs_) {
        return false;
    }
    for (int index = 0; index < tabs_->count(); ++index) {
        if (tabs_->tabText(index).toStdString() == title) {
            tabs_->setCurrentIndex(index);
            return true;
        }
    }
    return false;
}

void SettingsWindow::showTabs() {
    delete startupView_;
    startupView_ = nullptr;
    RecorderStore& store = *startup_.store();
    tabs_ = new QTabWidget(content_);
    tabs_->setObjectName("settingsTabs");
    tabs_->setDocumentMode(true);
    // Every tab stays on screen and every title is read whole: no scroll
    // arrows where nobody finds the last tabs, no shortened titles.
    tabs_->setUsesScrollButtons(false);
    tabs_->setElideMode(Qt::ElideNone);
    // Fusion's focus on a document-mode tab is a shade of the tab's own
    // colour: the shared ring goes round the bar, whose arrows move along it.
    FocusRing::install(tabs_->tabBar(), 4);
    for (const SettingsTab& tab : settingsTabs(panes_, store.processing() != nullptr)) {
        QWidget* pane = tab.pane(store, tabs_);
        pane->setObjectName(QString::fromStdString("pane-" + tab.title));
        tabIcons_.push_back(SymbolIcon::icon(tab.symbol));
        tabs_->addTab(pane, tabIcons_.back(), QString::fromStdString(tab.title));
    }
    fitTabTitles();
    content_->layout()->addWidget(tabs_);
    if (tabsAppeared) {
        tabsAppeared();
    }
}

} // namespace mirvak
