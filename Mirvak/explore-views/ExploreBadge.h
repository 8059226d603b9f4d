#pragma once

#include <QColor>
#include <QSizeF>
#include <QWidget>

class QPainter;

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
    // A new text or colour for a badge that stays, as when a list row is
    // filled again: a new text asks for a new layout (the capsule's width
    // follows it), a new colour only repaints; neither does anything when
    // unchanged.
    void setText(const QString& text);
    void setTint(const QColor& tint);

    // The badge's look where a view draws it itself (a row's caption line):
    // its size for `text` in `font` (the caption 2 size, semibold) and its
    // drawing in `bounds`.
    static QSizeF size(const QString& text, const QFont& font);
    static void paint(QPainter& painter, const QRectF& bounds, const QString& text, const QColor& tint,
                      const QFont& font);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor tint_;
};

} // namespace mirvak
