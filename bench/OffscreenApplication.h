#pragma once

#include <QApplication>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>

namespace mirvak::bench {

// The one QApplication of a benchmark process, made on first use on the
// offscreen platform (unless QT_QPA_PLATFORM names another) and never
// destroyed: GUI-thread continuations may outlive every benchmark. With
// `fusion`, Qt's Fusion style, so that widget metrics do not follow the
// desktop's theme.
inline QApplication& offscreenApplication(bool fusion = false) {
    static int argc = 1;
    static char name[] = "mirvak-bench";
    static char* argv[] = {name, nullptr};
    // A process runs one benchmark program, so the first call decides.
    static QApplication* instance = [fusion] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        auto* created = new QApplication(argc, argv);
        if (fusion) {
            QApplication::setStyle(QStyleFactory::create("Fusion"));
        }
        return created;
    }();
    return *instance;
}

// Runs the GUI thread's event loop (waiting up to 5 ms at a time for more
// events) until `done` holds. Asleep while it waits: processEvents with a
// time limit drops WaitForMoreEvents and spins, which counted the wait as
// the GUI thread's own processor time; a 5 ms timer wakes the wait instead,
// for a `done` that another thread makes true without posting an event.
inline void serveUntil(const std::function<bool()>& done) {
    QTimer wake;
    wake.start(5);
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// A shown window of 1,300 x 1,000 to hold the page under measure: a shown
// parent delivers a child's resizes at once.
inline QWidget& hostWindow() {
    static QWidget window;
    if (!window.isVisible()) {
        window.resize(1300, 1000);
        window.show();
        QCoreApplication::processEvents();
    }
    return window;
}

} // namespace mirvak::bench
