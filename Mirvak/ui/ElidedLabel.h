#pragma once

#include <QLabel>

namespace mirvak {

// Plain text on one line, cut with "…" where it does not fit its width (a
// meeting's title in a row, a tile's title), so that a long text never
// widens the row it sits in. Its size hint is the whole text; its minimum
// width is that of the ellipsis alone.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    // The whole text; text() is what is shown.
    const QString& fullText() const { return full_; }
    void setFullText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fit();

    QString full_;
};

} // namespace mirvak
