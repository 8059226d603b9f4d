#pragma once

#include <QLayout>
#include <QList>
#include <QSizeF>

#include <optional>
#include <vector>

namespace mirvak {

// Flows items into rows like words on a line (chips, badges, names): each
// at its ideal size (never shrunk, stretched or wrapped), `spacing` apart in
// both directions, a new row when the next item would pass the width. An
// item joins a row while the row's width + spacing + its width is at most
// the width, so a row exactly as wide stays one row; the first item of a
// row always stays, however wide, reaching past the bounds. Items of a row
// share their top edge; rows are neither centred nor justified. The rules
// are the static functions, which need no widgets.
class FlowLayout : public QLayout {
public:
    // One row: the indices of its items, its width and its height.
    struct Row {
        std::vector<std::size_t> items;
        double width = 0;
        double height = 0;
        bool operator==(const Row&) const = default;
    };

    explicit FlowLayout(double spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    // The rows of items of these sizes within `limit` (none: unbounded).
    static std::vector<Row> rows(const std::vector<QSizeF>& sizes, std::optional<double> limit, double spacing);
    // The size that fits a proposed width: the rows' heights and the gaps
    // between them, as wide as the proposal when there is one, else as the
    // widest row; nothing without items.
    static QSizeF sizeThatFits(const std::vector<QSizeF>& sizes, std::optional<double> width, double spacing);

    double flowSpacing() const { return spacing_; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSizeF> itemSizes() const;

    double spacing_;
    QList<QLayoutItem*> items_;
};

} // namespace mirvak
