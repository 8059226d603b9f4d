#pragma once

#include <QAccessibleWidget>

#include <map>

namespace mirvak {

class ExploreRhythmDayChart;

// The per-day chart as assistive technology reads it: a table titled
// "Meeting time per day" with the columns "Day" and "Minutes in meetings",
// one row per day, described by its value range ("0 to 47 minutes").
class ExploreRhythmChartAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ExploreRhythmChartAccessible(ExploreRhythmDayChart* chart);
    ~ExploreRhythmChartAccessible() override;

    // Makes the chart's accessible interface this table (once per program).
    static void install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text type) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    QAccessibleInterface* caption() const override;
    QAccessibleInterface* summary() const override;
    QAccessibleInterface* cellAt(int row, int column) const override;
    int columnCount() const override;
    int rowCount() const override;
    int selectedCellCount() const override { return 0; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    // The text of a cell; empty outside the table.
    QString cellText(int row, int column) const;
    // The screen rectangle of a row's day in the chart.
    QRect rowRect(int row) const;

private:
    ExploreRhythmDayChart* chart() const;
    mutable std::map<int, QAccessible::Id> cells_;
};

} // namespace mirvak
