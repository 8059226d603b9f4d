#pragma once

#include <QPlainTextEdit>

namespace mirvak {

// The inline editor of a meeting title: borderless, in the title's large
// bold type, wrapping onto as many lines as the title needs and never lower
// than 36 px. Return submits and never inserts a line break; Escape
// cancels; losing the focus changes nothing. The first time it is shown it
// selects its whole text (on the next turn of the event loop, once it is
// in its window), so that typing replaces the old title at once.
class InlineMeetingTitleField : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int minimumHeight = 36;

    explicit InlineMeetingTitleField(const QString& text, QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void submitted();
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();

    bool didSelect_ = false;
};

} // namespace mirvak
