#pragma once

#include <QLayout>

#include <vector>

namespace mirvak {

// The review screen's two columns: the review column on the left and, while
// the transcript is shown, the transcript pane on the right. The layout
// takes all the space its parent offers and never asks its children for
// their sizes; the transcript pane gives way first (down to nothing) so
// that the review column keeps its minimum width.
//
// The arithmetic is the plain functions below, so that it is checked
// without a display. Widths are device-independent pixels.
class ReviewSplitLayout : public QLayout {
    Q_OBJECT

public:
    static constexpr double minimumTranscriptWidth = 280;
    static constexpr double maximumTranscriptWidth = 560;
    static constexpr double defaultTranscriptWidth = 380;
    static constexpr double minimumReviewWidth = 340;
    // A review column narrower than this lays its playback bar out as a
    // column.
    static constexpr double compactColumnWidth = 620;

    struct Split {
        double review = 0;
        double transcript = 0;
        bool operator==(const Split&) const = default;
    };

    // The stored width as the layout uses it: 280...560, and 280 for a value
    // that is not a number.
    static double clampedTranscriptWidth(double stored);
    // How a split area of `width` is shared by `children` (one: the review
    // column alone, two: with the transcript pane).
    static Split split(double width, double transcriptWidth, double minimumReviewWidth, int children);
    // Whether the review column of this width takes the compact playback
    // bar (strictly below 620).
    static bool isCompact(double reviewColumnWidth);

    explicit ReviewSplitLayout(QWidget* parent = nullptr);
    ~ReviewSplitLayout() override;

    // The stored width; the layout clamps it.
    void setTranscriptWidth(double stored);
    double transcriptWidth() const { return transcriptWidth_; }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;

private:
    std::vector<QLayoutItem*> items_;
    double transcriptWidth_ = defaultTranscriptWidth;
};

} // namespace mirvak
