#pragma once

#include <QApplication>
#include <QStyleFactory>

#include <cstdlib>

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

} // namespace mirvak::bench
