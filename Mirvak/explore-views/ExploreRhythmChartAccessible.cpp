/*
 * Presents the per-day meeting chart to assistive technology as a two-column table. Qt asks the
 * installed factory for an interface by class name, and the table it returns makes cells only as
 * cellAt or child reaches them. A cell holds just its row and column and goes back to the table
 * for text and rectangle, which the table reads from the chart at that moment. The table keeps the
 * ids of its registered cells and deletes them when it is destroyed.
 */
#include "Mirvak/explore-views/ExploreRhythmChartAccessible.h"

#include "Mirvak/explore-views/ExploreRhythmDayChart.h"
#include "Mirvak/explore-views/ExploreRhythmRules.h"

namespace mirvak {

namespace {

// One cell of the table: its text and place.
class Cell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    Cell(ExploreRhythmChartAccessible* table, int row, int column) : table_(table), row_(row), column_(column) {}

    bool isValid() const override { return table_ && table_->isValid(); }
    // No QObject stands behind a cell, so Qt cannot tie its lifetime to one; the table's
    // destructor ends it instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return table_->window(); }
    QAccessibleInterface* parent() const override { return table_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override {
        return type == QAccessible::Name || type == QAccessible::Value ? table_->cellText(row_, column_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    // A day's cells lie over its bar, where a pointer picks the day.
    QRect rect() const override { return table_->rowRect(row_); }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override { return {}; }
    // The pointer leaves as void*, so the cast must first select the table-cell base: with two
    // bases, its address differs from that of the cell itself.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return table_; }

private:
    ExploreRhythmChartAccessible* table_;
    int row_;
    int column_;
};

// Returning null leaves the object to other factories or Qt's own handling. The string has to
// match the chart's qualified class name, and the compiler does not check that, so renaming the
// class or namespace would silently lose the table.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className == QLatin1String("mirvak::ExploreRhythmDayChart") && object && object->isWidgetType()) {
        return new ExploreRhythmChartAccessible(static_cast<ExploreRhythmDayChart*>(object));
    }
    return nullptr;
}

} // namespace

ExploreRhythmChartAccessible::ExploreRhythmChartAccessible(ExploreRhythmDayChart* chart)
    : QAccessibleWidget(chart, QAccessible::Table) {}

ExploreRhythmChartAccessible::~ExploreRhythmChartAccessible() {
    // Registered cells sit in Qt's interface cache and hold a raw pointer back to this table, so
    // they have to go before it does.
    for (const auto& [index, id] : cells_) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

void ExploreRhythmChartAccessible::install() {
    // The static's initialiser runs on the first call only, so every chart constructor can call
    // this.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

ExploreRhythmDayChart* ExploreRhythmChartAccessible::chart() const {
    return static_cast<ExploreRhythmDayChart*>(widget());
}

void* ExploreRhythmChartAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface) {
        return static_cast<QAccessibleTableInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QString ExploreRhythmChartAccessible::text(QAccessible::Text type) const {
    if (type == QAccessible::Name) {
        return QString::fromUtf8(ExploreRhythmRules::chartTitle);
    }
    if (type == QAccessible::Description) {
        return QString::fromStdString(chart()->tableDescription());
    }
    return {};
}

int ExploreRhythmChartAccessible::childCount() const { return rowCount() * columnCount(); }

QAccessibleInterface* ExploreRhythmChartAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    // Flat indexes run row by row: with two columns, index 7 is row 3, column 1. This is the
    // numbering cellAt uses for its cache keys, so the two must change together.
    return cellAt(index / columnCount(), index % columnCount());
}

// Searches only the cells made so far; an interface that did not come from cellAt gives -1.
int ExploreRhythmChartAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (const auto& [index, id] : cells_) {
        if (QAccessible::accessibleInterface(id) == child) {
            return index;
        }
    }
    return -1;
}

QAccessibleInterface* ExploreRhythmChartAccessible::caption() const { return nullptr; }

QAccessibleInterface* ExploreRhythmChartAccessible::summary() const { return nullptr; }

QAccessibleInterface* ExploreRhythmChartAccessible::cellAt(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
        return nullptr;
    }
    const int index = row * columnCount() + column;
    if (const auto found = cells_.find(index); found != cells_.end()) {
        return QAccessible::accessibleInterface(found->second);
    }
    // Keeping the id makes repeated requests return the same interface, which indexOfChild relies
    // on. The method is const, while a cell needs a non-const pointer to hand out as its parent,
    // hence the const_cast.
    auto* cell = new Cell(const_cast<ExploreRhythmChartAccessible*>(this), row, column);
    cells_[index] = QAccessible::registerAccessibleInterface(cell);
    return cell;
}

int ExploreRhythmChartAccessible::columnCount() const { return 2; }

int ExploreRhythmChartAccessible::rowCount() const { return static_cast<int>(chart()->tableRows().size()); }

QString ExploreRhythmChartAccessible::columnDescription(int column) const {
    return QString::fromUtf8(column == 0 ? ExploreRhythmRules::dayColumn : ExploreRhythmRules::minutesColumn);
}

QString ExploreRhythmChartAccessible::rowDescription(int row) const { return cellText(row, 0); }

QRect ExploreRhythmChartAccessible::rowRect(int row) const {
    if (row < 0 || row >= rowCount()) {
        return {};
    }
    // The chart gives the day's column in its own coordinates, while accessibility rectangles are
    // in screen coordinates; only the corner is mapped, as the size carries over.
    const QRect column = chart()->dayColumn(static_cast<std::size_t>(row));
    return QRect(chart()->mapToGlobal(column.topLeft()), column.size());
}

QString ExploreRhythmChartAccessible::cellText(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column > 1) {
        return {};
    }
    const auto& entry = chart()->tableRows()[static_cast<std::size_t>(row)];
    return QString::fromStdString(column == 0 ? entry.first : entry.second);
}

} // namespace mirvak
