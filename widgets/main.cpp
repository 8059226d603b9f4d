// MirvakWidgets: the recorder widget. Shows one frameless window of the
// chosen family that draws the snapshot the application shares, and runs
// the application's recording automation from its buttons.
//
//   MirvakWidgets [--family small|medium|large]
//
// Usage errors exit with status 64.
#include "widgets/RecorderWidgetFamily.h"
#include "widgets/RecorderWidgetHost.h"
#include "widgets/RecorderWidgetSymbols.h"
#include "widgets/RecordingAutomationClient.h"

#include <QApplication>
#include <QDBusConnection>

#include <cstdio>
#include <string>

namespace {

constexpr int usageError = 64;

int usage() {
    std::fprintf(stderr, "usage: MirvakWidgets [--family small|medium|large]\n");
    return usageError;
}

} // namespace

int main(int argc, char** argv) {
    mirvak::RecorderWidgetFamily family = mirvak::RecorderWidgetFamily::medium;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--family" && index + 1 < argc) {
            const auto parsed = mirvak::parseRecorderWidgetFamily(argv[++index]);
            if (!parsed) {
                return usage();
            }
            family = *parsed;
        } else {
            return usage();
        }
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MirvakWidgets"));
    QApplication::setApplicationDisplayName(QStringLiteral("Mirvak Recorder"));
    mirvak::useDesktopIconThemes();

    mirvak::RecordingAutomationClient automation(QDBusConnection::sessionBus());
    mirvak::RecorderWidgetHost host(family, mirvak::RecorderWidgetProvider(), &automation);
    host.start();
    host.view().show();
    return QApplication::exec();
}
