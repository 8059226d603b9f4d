#include "Mirvak/ui/ApplicationAccessible.h"

#include "Mirvak/ui/LineEditAccessible.h"
#include "Mirvak/ui/SpinBoxAccessible.h"
#include "Mirvak/ui/TabBarAccessible.h"

#include <QGuiApplication>
#include <QWindow>

namespace mirvak {

namespace {

// The objects behind the application's windows, in the order Qt keeps
// them; a window without an object of its own has nothing to list.
QObjectList windows() {
    QObjectList list;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->type() == Qt::Desktop) {
            continue;
        }
        if (QAccessibleInterface* root = window->accessibleRoot(); root && root->object()) {
            list.append(root->object());
        }
    }
    return list;
}

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (object && object == QCoreApplication::instance() && className == QLatin1String("QApplication")) {
        return new ApplicationAccessible;
    }
    return nullptr;
}

} // namespace

void ApplicationAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        // The application's tab bars report one focused node at a time.
        TabBarAccessible::install();
        // Its text fields answer a screen reader's questions about their
        // words in one pass, whatever they hold.
        LineEditAccessible::install();
        SpinBoxAccessible::install();
        return true;
    }();
    (void)installed;
    QAccessibleInterface* described = QAccessible::queryAccessibleInterface(QCoreApplication::instance());
    if (described && !dynamic_cast<ApplicationAccessible*>(described)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(described));
    }
}

ApplicationAccessible::ApplicationAccessible() : QAccessibleObject(QCoreApplication::instance()) {}

QWindow* ApplicationAccessible::window() const {
    return nullptr; // the application has no window of its own
}

int ApplicationAccessible::childCount() const {
    return static_cast<int>(windows().size());
}

int ApplicationAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child || !child->object()) {
        return -1;
    }
    return static_cast<int>(windows().indexOf(child->object()));
}

QAccessibleInterface* ApplicationAccessible::focusChild() const {
    if (QWindow* focused = QGuiApplication::focusWindow()) {
        return focused->accessibleRoot();
    }
    return nullptr;
}

QAccessibleInterface* ApplicationAccessible::parent() const {
    return nullptr;
}

QAccessibleInterface* ApplicationAccessible::child(int index) const {
    const QObjectList list = windows();
    if (index < 0 || index >= list.size()) {
        return nullptr;
    }
    return QAccessible::queryAccessibleInterface(list.at(index));
}

QString ApplicationAccessible::text(QAccessible::Text kind) const {
    switch (kind) {
    case QAccessible::Name:
        return QGuiApplication::applicationName();
    case QAccessible::Description:
        return QGuiApplication::applicationVersion();
    default:
        return {};
    }
}

QAccessible::Role ApplicationAccessible::role() const {
    return QAccessible::Application;
}

QAccessible::State ApplicationAccessible::state() const {
    return {};
}

} // namespace mirvak
