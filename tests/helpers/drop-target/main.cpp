// A small window with one line edit, for tests that drag text out of the
// application into another program's text field, as a user drags a quote
// into a document.
//
//   drop-target
//
// Once the window is shown and placed, prints "ready <x> <y>": the centre
// of the line edit in screen coordinates. Every change of the field's text
// is printed as "text <the whole text>" on one line (line breaks shown as
// "\n"). Quits when its standard input closes.
#include <QApplication>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Drop target");
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    field->setObjectName("dropTargetField");
    field->setMinimumWidth(460);
    field->setPlaceholderText("Drop here");
    layout->addWidget(field);
    window.resize(520, 120);
    QObject::connect(field, &QLineEdit::textChanged, [](const QString& text) {
        QString shown = text;
        shown.replace('\n', "\\n");
        say("text " + shown);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            application.quit();
        }
    });
    window.show();
    // The window manager places the window after it is mapped: the centre
    // is reported once that has settled.
    QTimer::singleShot(500, &window, [field] {
        const QPoint centre = field->mapToGlobal(field->rect().center());
        say(QString("ready %1 %2").arg(centre.x()).arg(centre.y()));
    });
    return application.exec();
}
