// A meeting application's window for the accessibility tests, built like a
// desktop meeting client: a titled main window whose controls and status
// texts are on the accessibility bus, with a chat list beside them.
//
//   zoom [--title <title>] [--size <width>x<height>]
//
// Built as "tests/fake-meeting-window/zoom": its executable and its window
// class ("zoom") both name the Zoom application. Lines on standard input change it; each is
// answered with "ok <line>" once shown:
//   lobby          a "Join" button
//   joined         "Leave" and "Mute" buttons
//   reconnecting   the text "Reconnecting…"
//   ended          the text "Meeting ended"
//   windows <n>    <n> more top-level windows of the same kind (n ≥ 0)
//   size <w>x<h>   resizes the main window
//   title <text>   retitles the main window
//   rows <n>       the chat list holds <n> messages ("Sam: message <k>")
//   chat-pane <w>  the chat list becomes a chat pane as desktop clients
//                  build theirs: a section named "Chat" holding <w> single
//                  panels, the innermost holding an unnamed list whose rows
//                  ("list item") each hold an author label and a text label
//   say <author>|<text>
//                  one more row in the pane
//   blank          one more row in the pane whose labels are empty or white
//                  space
// It starts in the lobby and prints "ready" once its window is shown.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

QSize parseSize(const QString& text, QSize fallback) {
    const QStringList parts = text.split('x');
    if (parts.size() != 2) {
        return fallback;
    }
    bool wide = false;
    bool tall = false;
    const int width = parts[0].toInt(&wide);
    const int height = parts[1].toInt(&tall);
    return wide && tall ? QSize(width, height) : fallback;
}

// Widgets given a role of their own (the "role" property) are shown with it
// on the accessibility bus: Qt's plain widgets are fillers.
QAccessibleInterface* roleOverride(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr || !widget->property("role").isValid()) {
        return nullptr;
    }
    return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(widget->property("role").toInt()));
}

QWidget* withRole(QWidget* widget, QAccessible::Role role, const QString& name = {}) {
    widget->setProperty("role", static_cast<int>(role));
    widget->setAccessibleName(name);
    return widget;
}

// One meeting window (a frame on the accessibility bus): a row of call
// controls, a status line and the chat list.
class MeetingWindow : public QMainWindow {
public:
    explicit MeetingWindow(const QString& title) {
        setWindowTitle(title);
        auto* content = new QWidget(this);
        setCentralWidget(content);
        auto* column = new QVBoxLayout(content);
        auto* controls = new QWidget(content);
        controlRow_ = new QHBoxLayout(controls);
        column->addWidget(controls);
        status_ = new QLabel(content);
        column->addWidget(status_);
        chat_ = new QListWidget(content);
        chat_->setAccessibleName("Chat");
        chat_->addItems({"Rita: Good morning", "Sam: Can everyone hear me?", "Rita: Yes"});
        column->addWidget(chat_);
        enter("lobby");
    }

    void enter(const std::string& state) {
        for (QPushButton* button : buttons_) {
            delete button;
        }
        buttons_.clear();
        status_->clear();
        if (state == "lobby") {
            add("Join");
        } else if (state == "joined") {
            add("Leave");
            add("Mute");
        } else if (state == "reconnecting") {
            add("Leave");
            status_->setText(QString::fromUtf8("Reconnecting…"));
        } else if (state == "ended") {
            status_->setText("Meeting ended");
        }
    }

    void fillChat(int rows) {
        if (paneRows_ == nullptr) {
            chat_->clear();
            for (int row = 0; row < rows; ++row) {
                chat_->addItem(QString("Sam: message %1").arg(row + 1));
            }
            return;
        }
        for (QWidget* row : rowWidgets_) {
            delete row;
        }
        rowWidgets_.clear();
        for (int row = 0; row < rows; ++row) {
            addRow("Sam", QString("message %1").arg(row + 1));
        }
    }

    void makePane(int wrappers) {
        if (paneRows_ != nullptr) {
            return;
        }
        delete chat_;
        chat_ = nullptr;
        QWidget* outer = withRole(new QWidget(centralWidget()), QAccessible::Section, "Chat");
        outer->setObjectName("pane");
        outer->setMinimumHeight(240);
        centralWidget()->layout()->addWidget(outer);
        QWidget* parent = outer;
        for (int level = 0; level < wrappers; ++level) {
            QWidget* panel = withRole(new QWidget(parent), QAccessible::Pane);
            panel->setObjectName(QString("wrapper-%1").arg(level + 1));
            panel->setGeometry(0, 0, 760, 240);
            parent = panel;
        }
        paneRows_ = withRole(new QWidget(parent), QAccessible::List);
        paneRows_->setObjectName("rows");
        paneRows_->setGeometry(0, 0, 760, 240);
        outer->show();
    }

    // A row below the last; rows beyond the pane's height are clipped but
    // stay in the tree, as in a scrolled list.
    void addRow(const QString& author, const QString& text) {
        if (paneRows_ == nullptr) {
            chat_->addItem(author + ": " + text);
            return;
        }
        QWidget* row = withRole(new QWidget(paneRows_), QAccessible::ListItem);
        row->setObjectName(QString("row-%1").arg(rowWidgets_.size() + 1));
        row->setGeometry(0, static_cast<int>(rowWidgets_.size()) * 22, 760, 22);
        auto* name = new QLabel(author, row);
        name->setGeometry(0, 0, 120, 22);
        auto* words = new QLabel(text, row);
        words->setGeometry(130, 0, 620, 22);
        row->show();
        rowWidgets_.push_back(row);
    }

private:
    void add(const QString& label) {
        auto* button = new QPushButton(label);
        controlRow_->addWidget(button);
        buttons_.push_back(button);
    }

    QHBoxLayout* controlRow_ = nullptr;
    QLabel* status_ = nullptr;
    QListWidget* chat_ = nullptr;
    QWidget* paneRows_ = nullptr;
    std::vector<QWidget*> rowWidgets_;
    std::vector<QPushButton*> buttons_;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication application(argc, argv);
    QAccessible::installFactory(roleOverride);
    QApplication::setApplicationName("zoom");

    QString title = "Zoom Meeting";
    QSize size(800, 600);
    const QStringList arguments = QApplication::arguments();
    for (int index = 1; index + 1 < arguments.size(); index += 2) {
        if (arguments[index] == "--title") {
            title = arguments[index + 1];
        } else if (arguments[index] == "--size") {
            size = parseSize(arguments[index + 1], size);
        }
    }

    MeetingWindow main(title);
    main.resize(size);
    main.show();
    std::vector<std::unique_ptr<MeetingWindow>> more;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            QApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(count));
        for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            const QString command = QString::fromStdString(line);
            if (command.startsWith("windows ")) {
                const int count = command.mid(8).toInt();
                for (int index = 0; index < count; ++index) {
                    auto window = std::make_unique<MeetingWindow>(title + " " + QString::number(index + 2));
                    window->resize(400, 300);
                    window->show();
                    more.push_back(std::move(window));
                }
            } else if (command.startsWith("size ")) {
                main.resize(parseSize(command.mid(5), main.size()));
            } else if (command.startsWith("rows ")) {
                main.fillChat(command.mid(5).toInt());
            } else if (command.startsWith("chat-pane ")) {
                main.makePane(command.mid(10).toInt());
            } else if (command.startsWith("say ")) {
                const QString said = command.mid(4);
                const auto bar = said.indexOf('|');
                main.addRow(said.left(bar), bar < 0 ? QString() : said.mid(bar + 1));
            } else if (command == "blank") {
                main.addRow("", "   ");
            } else if (command.startsWith("title ")) {
                main.setWindowTitle(command.mid(6));
            } else {
                main.enter(line);
            }
            std::printf("ok %s\n", line.c_str());
            std::fflush(stdout);
        }
    });

    QMetaObject::invokeMethod(
        &application,
        [] {
            std::printf("ready\n");
            std::fflush(stdout);
        },
        Qt::QueuedConnection);
    return application.exec();
}
