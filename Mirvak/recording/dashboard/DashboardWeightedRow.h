#pragma once

#include <QLayout>

#include <vector>

namespace mirvak {

// Two widgets side by side, the first `leadingWeight` shares of the width
// (less the spacing) against one share for the second, both as tall as
// the taller needs at its width. It never wraps: a narrow page stacks its
// cards instead.
class DashboardWeightedRow : public QLayout {
public:
    explicit DashboardWeightedRow(double leadingWeight, double spacing = 16, QWidget* parent = nullptr);
    ~DashboardWeightedRow() override;

    double leadingWeight() const { return leadingWeight_; }
    // The column widths for a total width, as whole pixels.
    std::vector<int> columnWidths(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    int itemHeight(QLayoutItem* item, int width) const;

    double leadingWeight_;
    double gap_;
    // The last height asked for: the layouts above ask it several times a
    // pass, and each answer lays out every label of both cards.
    mutable int cachedWidth_ = -1;
    mutable int cachedHeight_ = 0;
    std::vector<QLayoutItem*> items_;
};

} // namespace mirvak
