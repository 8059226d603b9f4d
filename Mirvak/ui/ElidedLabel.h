#pragma once

#include <QLabel>

namespace mirvak {

// Plain text on one line, drawn cut with "…" where it does not fit its
// width (a meeting's title in a row, a tile's title), so that a long text
// never widens the row it sits in. text() stays the whole text and the size
// hint is the whole text's; only the minimum width is that of the ellipsis
// alone. The cut is drawn, never set as the label's text, so a resize
// changes no size hint and lays nothing out again.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    QString fullText() const { return text(); }
    // What is drawn at the current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace mirvak
