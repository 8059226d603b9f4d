#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class QFont;
class QTextLayout;

namespace mirvak {

// `text` wrapped to `width` in `font`, at most `maxLines` lines, the last
// one cut with "…" when text remains; one empty line for empty text. A
// word wider than a line overflows it unless `breaksWords`, which breaks
// it (a pasted link in a note).
QStringList wrappedLines(const QString& text, const QFont& font, double width, int maxLines,
                         bool breaksWords = false);

// Plain text (never rich text: it is often a user's note) wrapped to the
// widget's width and limited to a number of lines, the last one elided.
// Its height follows its width, so layouts give it exactly the lines it
// shows. Mouse events pass through to the widget below, so that a row
// built of such labels is clickable all over.
class LineLimitedLabel : public QWidget {
public:
    LineLimitedLabel(int maxLines, QWidget* parent = nullptr);
    ~LineLimitedLabel() override;

    const QString& text() const { return text_; }
    void setText(const QString& text);
    int maxLines() const { return maxLines_; }
    // The lines drawn at the current width.
    QStringList shownLines() const;
    // The colour role the text is drawn in (secondary text uses
    // QPalette::PlaceholderText).
    void setTextRole(QPalette::ColorRole role);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The text set out in the widget's font, kept across widths: a layout
    // shapes its text once and only breaks it into lines again when it is
    // asked for another width, which a list of rows does many times.
    QStringList linesAt(int width) const;

    int maxLines_;
    QString text_;
    mutable std::unique_ptr<QTextLayout> layout_;
    // The lines at the last few widths asked about: a layout pass asks
    // for the same widths several times (its minimum, its hint and its
    // geometry), and a paint for the current one again.
    static constexpr std::size_t keptWidths = 4;
    mutable std::vector<std::pair<int, QStringList>> linesByWidth_;
    QPalette::ColorRole role_ = QPalette::WindowText;
};

} // namespace mirvak
