/*
 * Builds the guide window on the first show that has both the browser guide content and a
 * recorder, then keeps it: later shows only retitle, show and raise it. Hiding or closing leaves
 * the widget alive, so its contents carry over to the next show.
 */
#include "Mirvak/shell/BrowserGuidePanel.h"

#include "Mirvak/detection-views/BrowserConnectionGuideView.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace mirvak {

namespace {

// The panel's window: tells the panel when the user closes it.
class PanelWindow : public QWidget {
public:
    explicit PanelWindow(std::function<void()> closed)
        : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), closed_(std::move(closed)) {}

protected:
    // Runs on a close but not on hide(), so hiding the panel from code reports nothing. Accepting
    // only hides the window, as it is not set to delete on close.
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (closed_) {
            closed_();
        }
    }

private:
    std::function<void()> closed_;
};

} // namespace

BrowserGuidePanel::BrowserGuidePanel(std::function<RecorderStore*()> store, Theme theme,
                                     std::function<void()> activate)
    : store_(std::move(store)), theme_(theme), activate_(std::move(activate)) {}

// The window has no parent that would delete it; if it was never built, the pointer is null and
// this does nothing.
BrowserGuidePanel::~BrowserGuidePanel() { delete window_; }

void BrowserGuidePanel::show(Content content, std::optional<std::string>, bool, std::string title, bool) {
    RecorderStore* store = store_ ? store_() : nullptr;
    if (content != Content::browserConnectionGuide || !store) {
        hide();
        return;
    }
    if (!window_) {
        // `onClose` is read at closing time, so a handler set after the window was built still
        // runs.
        window_ = new PanelWindow([this] {
            if (onClose) {
                onClose();
            }
        });
        window_->setObjectName("browserGuidePanel");
        auto* layout = new QVBoxLayout(window_);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea(window_);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(new BrowserConnectionGuideView(*store, theme_, activate_));
        layout->addWidget(scroll);
        window_->resize(width, height);
        // Beside the browser, which takes the rest of the screen: the panel
        // stands at the right edge.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // With an available area from 0 to 1919 across, x is 1919 - 440 - 24 = 1455.
            window_->move(area.right() - width - 24, area.top() + 48);
        }
    }
    window_->setWindowTitle(QString::fromStdString(title));
    window_->show();
    window_->raise();
}

void BrowserGuidePanel::hide() {
    if (window_) {
        window_->hide();
    }
}

} // namespace mirvak
