#pragma once

#include "MirvakCore/explore/ExploreSeries.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace mirvak {

// The "Meetings" card's content of the Series page: every meeting of a
// series, newest first, each drawn as a meeting link (a waveform symbol,
// the title on one line, at the far end its length and day) with its
// summary overview under it, at most two lines in the caption size and
// the secondary colour, 24 points in. Drawn, not built of widgets: a series
// may hold hundreds of meetings. A click on a row opens its meeting; the
// row's tooltip is "Open " and the title.
class ExploreSeriesMeetings : public QWidget {
    Q_OBJECT

public:
    static constexpr int overviewIndent = 24;
    static constexpr int overviewLines = 2;

    ExploreSeriesMeetings(const ExploreSeries& series,
                          std::function<void(const ExploreSeries::Occurrence&)> open, QWidget* parent = nullptr);

    // Newest first.
    const std::vector<ExploreSeries::Occurrence>& rows() const { return rows_; }
    // The row's place at the current width; the row under a point (-1 for
    // none).
    QRect rowRect(int row) const;
    int rowAt(const QPoint& point) const;
    // The overview's lines as drawn at the current width.
    QStringList overviewLinesOf(int row) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Placed {
        int top = 0;
        int linkHeight = 0;
        QStringList overview;
        int height = 0;
    };
    // Lays out the rows for `width`; cached until the width or font change.
    const std::vector<Placed>& placed(int width) const;
    int linkHeight() const;
    int overviewLineHeight() const;

    std::vector<ExploreSeries::Occurrence> rows_;
    std::vector<QString> dates_;
    std::vector<QString> lengths_;
    std::function<void(const ExploreSeries::Occurrence&)> open_;
    int hovered_ = -1;
    int pressed_ = -1;
    mutable int placedWidth_ = -1;
    mutable std::vector<Placed> placed_;
};

} // namespace mirvak
