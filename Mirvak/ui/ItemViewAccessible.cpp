#include "Mirvak/ui/ItemViewAccessible.h"

#include <QAbstractItemView>
#include <QHash>
#include <QItemSelectionModel>
#include <QWidget>
#include <QWindow>

namespace mirvak {

namespace {

// The views described this way, with the parts of their rows.
QHash<QObject*, ItemViewAccessible::Parts>& installed() {
    static QHash<QObject*, ItemViewAccessible::Parts> views;
    return views;
}

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (!object || !installed().contains(object)) {
        return nullptr;
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(object)) {
        return new ItemViewAccessible(view);
    }
    return nullptr;
}

QModelIndex rowIndex(const QAbstractItemView* view, int row) {
    if (!view || !view->model()) {
        return {};
    }
    return view->model()->index(row, 0, view->rootIndex());
}

QRect onScreen(const QAbstractItemView* view, const QRect& local) {
    return QRect(view->viewport()->mapToGlobal(local.topLeft()), local.size());
}

// One painted control of a row, pressable when it has something to do.
class PartAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PartAccessible(QAbstractItemView* view, int row, int part) : view_(view), row_(row), part_(part) {}

    bool isValid() const override { return found().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        auto* list = view_ ? dynamic_cast<ItemViewAccessible*>(QAccessible::queryAccessibleInterface(view_)) : nullptr;
        return list ? list->child(row_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        const auto part = found();
        return part && kind == QAccessible::Name ? part->name : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const auto part = found();
        return part ? onScreen(view_, part->rect) : QRect();
    }
    QAccessible::Role role() const override {
        const auto part = found();
        return part ? part->role : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        const auto part = found();
        state.invisible = !part || !view_->isVisible();
        state.disabled = part && !part->enabled;
        state.offscreen = !part || !view_->viewport()->rect().intersects(part->rect);
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override {
        const auto part = found();
        return part && part->press ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString& name) override {
        const auto part = found();
        if (name == pressAction() && part && part->enabled && part->press) {
            part->press();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    std::optional<ItemViewAccessible::Part> found() const {
        auto* list = view_ ? dynamic_cast<ItemViewAccessible*>(QAccessible::queryAccessibleInterface(view_)) : nullptr;
        if (!list) {
            return std::nullopt;
        }
        const QModelIndex index = rowIndex(view_, row_);
        if (!index.isValid()) {
            return std::nullopt;
        }
        std::vector<ItemViewAccessible::Part> parts = list->parts(index);
        if (part_ >= static_cast<int>(parts.size())) {
            return std::nullopt;
        }
        return std::move(parts[static_cast<std::size_t>(part_)]);
    }

    QPointer<QAbstractItemView> view_;
    int row_;
    int part_;
};

// One row: its text, its selection, and its parts as children.
class RowAccessible : public QAccessibleInterface {
public:
    RowAccessible(QAbstractItemView* view, int row) : view_(view), row_(row) {}

    bool isValid() const override { return index().isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_) : nullptr;
    }
    int childCount() const override {
        const QModelIndex at = index();
        if (!at.isValid()) {
            return 0;
        }
        return partCount(at) + (view_->indexWidget(at) ? 1 : 0);
    }
    QAccessibleInterface* child(int position) const override {
        const QModelIndex at = index();
        if (!at.isValid() || position < 0) {
            return nullptr;
        }
        const int parts = partCount(at);
        if (position < parts) {
            return list()->partInterface(row_, position);
        }
        QWidget* widget = view_->indexWidget(at);
        return position == parts && widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* wanted) const override {
        for (int position = 0; position < childCount(); ++position) {
            if (child(position) == wanted) {
                return position;
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int position = 0; position < childCount(); ++position) {
            QAccessibleInterface* candidate = child(position);
            if (candidate && candidate->rect().contains(x, y)) {
                return candidate;
            }
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        const QModelIndex at = index();
        if (!at.isValid()) {
            return {};
        }
        switch (kind) {
        case QAccessible::Name: {
            const QString accessible = at.data(Qt::AccessibleTextRole).toString();
            return accessible.isEmpty() ? at.data(Qt::DisplayRole).toString() : accessible;
        }
        case QAccessible::Description:
            return at.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const QModelIndex at = index();
        return at.isValid() ? onScreen(view_, view_->visualRect(at)) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        const QModelIndex at = index();
        state.invisible = !at.isValid() || !view_->isVisible();
        if (!at.isValid()) {
            return state;
        }
        const bool selectable = at.flags().testFlag(Qt::ItemIsSelectable) &&
                                view_->selectionMode() != QAbstractItemView::NoSelection;
        state.selectable = selectable;
        state.focusable = true;
        state.selected = selectable && view_->selectionModel() && view_->selectionModel()->isSelected(at);
        state.focused = view_->hasFocus() && view_->currentIndex() == at;
        // A row of a disabled list takes no input, as it is drawn.
        state.disabled = !at.flags().testFlag(Qt::ItemIsEnabled) || !view_->isEnabled();
        state.offscreen = !view_->viewport()->rect().intersects(view_->visualRect(at));
        return state;
    }

private:
    QModelIndex index() const { return rowIndex(view_, row_); }
    ItemViewAccessible* list() const {
        return dynamic_cast<ItemViewAccessible*>(QAccessible::queryAccessibleInterface(view_));
    }
    int partCount(const QModelIndex& at) const {
        ItemViewAccessible* described = list();
        return described ? static_cast<int>(described->parts(at).size()) : 0;
    }

    QPointer<QAbstractItemView> view_;
    int row_;
};

} // namespace

void ItemViewAccessible::install(QAbstractItemView* view, Parts parts) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)factoryInstalled;
    installed().insert(view, std::move(parts));
    QObject::connect(view, &QObject::destroyed, [view] { installed().remove(view); });
    // A description Qt made earlier (a name set on the view announces
    // itself) would be kept for the view's life: it gives way to this one.
    QAccessibleInterface* described = QAccessible::queryAccessibleInterface(view);
    if (described && !dynamic_cast<ItemViewAccessible*>(described)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(described));
    }
}

ItemViewAccessible::ItemViewAccessible(QAbstractItemView* view) : QAccessibleWidget(view, QAccessible::List) {
    // Rows and parts are described by position: whenever the rows change,
    // the old descriptions go, so that none names another row's meeting.
    const auto follow = [this] { forget(); };
    const auto watch = [this, view, follow](QAbstractItemModel* model) {
        for (const QMetaObject::Connection& connection : watches_) {
            QObject::disconnect(connection);
        }
        watches_.clear();
        if (!model) {
            return;
        }
        watches_.push_back(QObject::connect(model, &QAbstractItemModel::modelReset, view, follow));
        watches_.push_back(QObject::connect(model, &QAbstractItemModel::rowsInserted, view, follow));
        watches_.push_back(QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, follow));
        watches_.push_back(QObject::connect(model, &QAbstractItemModel::rowsMoved, view, follow));
        watches_.push_back(QObject::connect(model, &QAbstractItemModel::layoutChanged, view, follow));
    };
    watch(view->model());
}

ItemViewAccessible::~ItemViewAccessible() {
    for (const QMetaObject::Connection& connection : watches_) {
        QObject::disconnect(connection);
    }
    forget();
}

QAbstractItemView* ItemViewAccessible::view() const {
    return qobject_cast<QAbstractItemView*>(object());
}

std::vector<ItemViewAccessible::Part> ItemViewAccessible::parts(const QModelIndex& index) const {
    QAbstractItemView* described = view();
    if (!described) {
        return {};
    }
    const auto found = installed().constFind(described);
    if (found == installed().constEnd() || !*found) {
        return {};
    }
    return (*found)(index);
}

QAccessibleInterface* ItemViewAccessible::partInterface(int row, int part) const {
    auto found = parts_.find({row, part});
    if (found == parts_.end()) {
        found = parts_.emplace(std::pair{row, part},
                               QAccessible::registerAccessibleInterface(new PartAccessible(view(), row, part)))
                    .first;
    }
    return QAccessible::accessibleInterface(found->second);
}

int ItemViewAccessible::childCount() const {
    QAbstractItemView* described = view();
    if (!described || !described->model()) {
        return 0;
    }
    return described->model()->rowCount(described->rootIndex());
}

QAccessibleInterface* ItemViewAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    auto found = rows_.find(index);
    if (found == rows_.end()) {
        found = rows_.emplace(index, QAccessible::registerAccessibleInterface(new RowAccessible(view(), index))).first;
    }
    return QAccessible::accessibleInterface(found->second);
}

int ItemViewAccessible::indexOfChild(const QAccessibleInterface* wanted) const {
    for (const auto& [row, id] : rows_) {
        if (QAccessible::accessibleInterface(id) == wanted) {
            return row;
        }
    }
    return -1;
}

QAccessibleInterface* ItemViewAccessible::childAt(int x, int y) const {
    QAbstractItemView* described = view();
    if (!described) {
        return nullptr;
    }
    const QModelIndex at = described->indexAt(described->viewport()->mapFromGlobal(QPoint(x, y)));
    return at.isValid() ? child(at.row()) : nullptr;
}

QAccessibleInterface* ItemViewAccessible::focusChild() const {
    QAbstractItemView* described = view();
    if (!described || !described->hasFocus() || !described->currentIndex().isValid()) {
        return nullptr;
    }
    return child(described->currentIndex().row());
}

QAccessible::State ItemViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    // The focus is on the current row: that row is what a screen reader
    // reads as focused, the list around it only holds it.
    if (state.focused && focusChild()) {
        state.focused = false;
    }
    return state;
}

void ItemViewAccessible::forget() {
    for (const auto& [key, id] : parts_) {
        QAccessible::deleteAccessibleInterface(id);
    }
    parts_.clear();
    for (const auto& [row, id] : rows_) {
        QAccessible::deleteAccessibleInterface(id);
    }
    rows_.clear();
}

} // namespace mirvak
