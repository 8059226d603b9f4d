#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <map>
#include <vector>

class QAbstractItemView;
class QModelIndex;

namespace mirvak {

// A list view to assistive technologies when its rows hold more than their
// text: controls the delegate paints (a row's "Restore") and widgets set on
// a row (a footer's "Load More Recordings"). Qt's own description of an
// item view knows only the model's cells, so those parts would be seen but
// never reached. Each row is a list item named by the model's accessible
// text (else its display text) and described by its accessible
// description, disabled when its item is or the whole list is (Qt's own
// cells report every row enabled); its children are the painted parts the
// view reports, then the widget set on the row. One node reads as focused
// at a time: the current row while the view has the focus, else the view
// itself, never both, and no row once the focus has left the view.
class ItemViewAccessible : public QAccessibleWidget {
public:
    // One control drawn in a row; `rect` in the viewport's coordinates.
    struct Part {
        QAccessible::Role role = QAccessible::Button;
        QString name;
        QRect rect;
        bool enabled = true;
        std::function<void()> press; // empty: not pressable
    };
    using Parts = std::function<std::vector<Part>(const QModelIndex&)>;

    // Describes `view` this way from now on; call before anything asks for
    // its description (in the view's owner's constructor). `parts` may be
    // empty when the rows only carry widgets.
    static void install(QAbstractItemView* view, Parts parts = {});

    explicit ItemViewAccessible(QAbstractItemView* view);
    ~ItemViewAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessible::State state() const override;

    // For the row and part descriptions.
    QAbstractItemView* view() const;
    std::vector<Part> parts(const QModelIndex& index) const;
    QAccessibleInterface* partInterface(int row, int part) const;

private:
    void forget();

    mutable std::map<int, QAccessible::Id> rows_;                  // row → its description
    mutable std::map<std::pair<int, int>, QAccessible::Id> parts_; // (row, part) → description
    std::vector<QMetaObject::Connection> watches_;
};

} // namespace mirvak
