#pragma once

#include <QColor>
#include <QWidget>

namespace mirvak {

// A short label in a capsule (a status, a kind): the text in the caption 2
// size, semibold, in `tint`, on `tint` at 0.14 opacity, 6 points of room
// left and right and 1 above and below.
class ExploreBadge : public QWidget {
    Q_OBJECT

public:
    static constexpr double fillOpacity = 0.14;

    ExploreBadge(const QString& text, const QColor& tint, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    const QColor& tint() const { return tint_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor tint_;
};

} // namespace mirvak
