/*
 * Builds the accessibility nodes for tab bars, their tabs and tab widgets, which Qt obtains
 * through a factory registered once. A bar's node makes a tab's node when that tab is first asked
 * for, registers it with Qt and keeps its id by index, so later requests reach the same node. Tab
 * nodes keep no copy of titles or states; they read the live bar for every answer. The bar's node
 * deletes its tab nodes when it goes.
 */
#include "Mirvak/ui/TabBarAccessible.h"

#include "Mirvak/ui/MnemonicText.h"

#include <QAccessibleActionInterface>
#include <QPointer>
#include <QTabBar>

namespace mirvak {

namespace {

// One tab of a bar: no object of its own, so it is described by its index.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TabAccessible(QTabBar* bar, int index) : bar_(bar), index_(index) {}

    // False once the bar is destroyed, which clears the QPointer, or has shrunk: with 3 tabs cut
    // to 2, the node for index 2 is invalid until a third tab is there again. The methods below
    // check this before they touch the bar.
    bool isValid() const override { return bar_ && index_ < bar_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        QAccessibleInterface* around = parent();
        return around ? around->window() : nullptr;
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(bar_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }

    QString text(QAccessible::Text kind) const override {
        if (!isValid()) {
            return {};
        }
        switch (kind) {
        case QAccessible::Name: {
            // A name set for accessibility wins; otherwise the visible title is used, passed
            // through mnemonicTextAsRead.
            const QString name = bar_->accessibleTabName(index_);
            return name.isEmpty() ? mnemonicTextAsRead(bar_->tabText(index_)) : name;
        }
        case QAccessible::Description:
            return bar_->tabToolTip(index_);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect local = bar_->tabRect(index_);
        // Clients expect screen coordinates, so the corner is mapped and the size kept.
        return QRect(bar_->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const bool chosen = bar_->currentIndex() == index_;
        state.selectable = true;
        state.selected = chosen;
        state.focusable = bar_->focusPolicy() != Qt::NoFocus;
        // The same condition as in TabBarAccessible::focusChild, so the node named there is the
        // one that reads as focused.
        state.focused = chosen && bar_->hasFocus();
        state.disabled = !bar_->isEnabled() || !bar_->isTabEnabled(index_);
        state.invisible = !bar_->isVisible() || !bar_->isTabVisible(index_);
        // A tab can be visible and yet scrolled out of the bar, when its rectangle no longer meets
        // the bar's.
        state.offscreen = state.invisible || !bar_->rect().intersects(bar_->tabRect(index_));
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast must come before the conversion to void*: the action interface is the second
        // base, and its address differs from that of the object's start.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        // A client may hold the node while the bar changes, so validity is tested again, and
        // before the bar is used. A disabled tab ignores the press.
        if (action == pressAction() && isValid() && bar_->isTabEnabled(index_)) {
            bar_->setCurrentIndex(index_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int index() const { return index_; }

private:
    QPointer<QTabBar> bar_;
    int index_;
};

// A tab widget passes its focus to its bar, and Qt reports a widget as
// focused when its focus proxy has the focus: the node of the proxy (and
// of the tab chosen there) tells the focus, not this one as well.
class TabWidgetAccessible : public QAccessibleWidget {
public:
    explicit TabWidgetAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Client) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (widget()->focusProxy()) {
            state.focused = false;
        }
        return state;
    }
};

// Qt tries an object's class name and then those of its base classes, so a subclass of QTabBar
// arrives here under that name too, and the casts hold. A null result leaves the object to Qt's
// other factories.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    if (className == QLatin1String("QTabBar")) {
        return new TabBarAccessible(static_cast<QTabBar*>(object));
    }
    if (className == QLatin1String("QTabWidget")) {
        return new TabWidgetAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

void TabBarAccessible::install() {
    // The static's initialiser runs once, so repeated calls register the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

TabBarAccessible::TabBarAccessible(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}

TabBarAccessible::~TabBarAccessible() {
    // Tab nodes have no QObject whose destruction would make Qt drop them, so they are deleted
    // here by id.
    for (const QAccessible::Id id : std::as_const(tabs_)) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

QTabBar* TabBarAccessible::bar() const { return static_cast<QTabBar*>(widget()); }

int TabBarAccessible::childCount() const { return bar()->count(); }

QAccessibleInterface* TabBarAccessible::child(int index) const {
    // Checked before the lookup, since tabs_ keeps the entries of tabs that have been removed.
    if (index < 0 || index >= bar()->count()) {
        return nullptr;
    }
    if (const auto found = tabs_.constFind(index); found != tabs_.constEnd()) {
        return QAccessible::accessibleInterface(*found);
    }
    auto* tab = new TabAccessible(bar(), index);
    // Registering hands the node to Qt's cache and gives the id by which it is found again; tabs_
    // is mutable because this happens in a const method.
    tabs_.insert(index, QAccessible::registerAccessibleInterface(tab));
    return tab;
}

int TabBarAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (const auto* tab = dynamic_cast<const TabAccessible*>(child)) {
        const int index = tab->index();
        // The index alone is not enough: tab 1 of another bar also has index 1, but its id differs
        // from the one kept here, so the answer is -1.
        return tabs_.value(index) == QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child)) ? index : -1;
    }
    return -1;
}

QAccessible::State TabBarAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    // The chosen tab is the focused node while the bar has the focus.
    if (focusChild()) {
        state.focused = false;
    }
    return state;
}

QAccessibleInterface* TabBarAccessible::focusChild() const {
    // An empty bar has current index -1 and so no focused child, even with the focus.
    return bar()->hasFocus() && bar()->currentIndex() >= 0 ? child(bar()->currentIndex()) : nullptr;
}

QAccessibleInterface* TabBarAccessible::childAt(int x, int y) const {
    // The point comes in screen coordinates, and tabAt gives -1 where no tab lies.
    const int index = bar()->tabAt(bar()->mapFromGlobal(QPoint(x, y)));
    return index >= 0 ? child(index) : nullptr;
}

} // namespace mirvak
