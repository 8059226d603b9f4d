/*
 * Keeps at most one palette request and settles which registered window it belongs to. present()
 * works as a toggle: it cancels a request that is waiting or showing, and otherwise picks a window
 * or stores a request without one. In the second case registerWindow() completes it when the next
 * window reports in. Each change of the request is followed by changed(), so listeners can ask
 * request() or isPresented() again.
 */
#include "Mirvak/search-views/CommandPalettePresenter.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace mirvak {

namespace {

CommandPalettePresenter::Windowing standardWindowing() {
    CommandPalettePresenter::Windowing windowing;
    windowing.keyWindow = [] { return QApplication::activeWindow(); };
    windowing.isVisible = [](QWidget* window) { return window->isVisible() && !window->isMinimized(); };
    windowing.isMinimized = [](QWidget* window) { return window->isMinimized(); };
    windowing.bringForward = [](QWidget* window) {
        if (window->isMinimized() || !window->isVisible()) {
            window->showNormal();
        }
        window->raise();
        window->activateWindow();
    };
    // Does nothing by default, yet has to be set: present() calls it without testing for an empty
    // function.
    windowing.activateApplication = [] {};
    return windowing;
}

} // namespace

CommandPalettePresenter::CommandPalettePresenter(Windowing windowing, QObject* parent)
    : QObject(parent), windowing_(std::move(windowing)) {
    // Fills each empty slot on its own, so a caller may replace one function and keep Qt's
    // behaviour for the rest. Later calls then need no check, as calling an empty std::function
    // throws.
    const Windowing standard = standardWindowing();
    if (!windowing_.keyWindow) {
        windowing_.keyWindow = standard.keyWindow;
    }
    if (!windowing_.isVisible) {
        windowing_.isVisible = standard.isVisible;
    }
    if (!windowing_.isMinimized) {
        windowing_.isMinimized = standard.isMinimized;
    }
    if (!windowing_.bringForward) {
        windowing_.bringForward = standard.bringForward;
    }
    if (!windowing_.activateApplication) {
        windowing_.activateApplication = standard.activateApplication;
    }
}

std::vector<QWidget*> CommandPalettePresenter::windows() const {
    std::vector<QWidget*> live;
    for (const QPointer<QWidget>& window : windows_) {
        if (window) {
            live.push_back(window.data());
        }
    }
    return live;
}

void CommandPalettePresenter::dropClosedWindows() {
    std::erase_if(windows_, [](const QPointer<QWidget>& window) { return window.isNull(); });
}

void CommandPalettePresenter::present(PaletteReviewContext review, const std::function<void()>& openMainWindow) {
    dropClosedWindows();
    const std::vector<QWidget*> live = windows();
    if (request_) {
        if (!request_->window) {
            // A second press before the new window reported in cancels.
            dismiss();
            return;
        }
        const auto shown = std::find(live.begin(), live.end(), request_->window);
        if (shown != live.end() && windowing_.isVisible(*shown)) {
            dismiss();
            return;
        }
        // Its window closed, hid or was minimised: open anew below.
    }

    QWidget* target = nullptr;
    QWidget* key = windowing_.keyWindow();
    // A null key window matches nothing, since windows() leaves out null entries. One that never
    // registered also falls through to the search below.
    if (std::find(live.begin(), live.end(), key) != live.end()) {
        target = key;
    } else {
        // Newest report first: with A, B and C registered in that order, C hidden and B minimised,
        // B is chosen.
        for (auto it = live.rbegin(); it != live.rend(); ++it) {
            if (windowing_.isVisible(*it) || windowing_.isMinimized(*it)) {
                target = *it;
                break;
            }
        }
    }

    // Stored before openMainWindow runs, because that call may register its window at once and
    // registerWindow() hands over a request that already exists.
    request_ = Request{Uuid::random(), std::move(review), target};
    emit changed();
    if (!target) {
        if (openMainWindow) {
            openMainWindow();
        }
        windowing_.activateApplication();
        return;
    }
    windowing_.bringForward(target);
    windowing_.activateApplication();
}

void CommandPalettePresenter::registerWindow(QWidget* window) {
    if (!window) {
        return;
    }
    // Removing the old entry first keeps a window listed once: reporting A, B, A leaves B, A.
    std::erase_if(windows_, [window](const QPointer<QWidget>& entry) { return entry.isNull() || entry == window; });
    windows_.emplace_back(window);
    if (request_ && !request_->window) {
        request_->window = window;
        emit changed();
    }
}

bool CommandPalettePresenter::isPresented(const QWidget* window) const {
    return window && request_ && request_->window && request_->window == window;
}

void CommandPalettePresenter::dismiss() {
    if (!request_) {
        return;
    }
    request_.reset();
    emit changed();
}

} // namespace mirvak
