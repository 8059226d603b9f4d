#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace mirvak {

// The divider at the leading edge of the transcript pane: a 1-px separator
// line inside a 9-px hit area that shows the column-resize pointer and
// carries the drag. Dragging left widens the pane, dragging right narrows
// it; the width follows the pointer live. Hidden from accessibility: the
// width is a preference, not content.
class TranscriptPaneDivider : public QWidget {
    Q_OBJECT

public:
    static constexpr int hitWidth = 9;

    // `width` reads the stored width; `drag` receives each new width and
    // `ended` the end of a drag.
    TranscriptPaneDivider(std::function<double()> width, std::function<void(double)> drag,
                          std::function<void()> ended, QWidget* parent = nullptr);

    // The width after a drag of `translation` px (positive: to the right)
    // that started at `start`: start − translation, clamped to 280...560.
    static double draggedWidth(double start, double translation);

    bool isDragging() const { return dragStart_.has_value(); }
    QSize sizeHint() const override { return {hitWidth, 10}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<double()> width_;
    std::function<void(double)> drag_;
    std::function<void()> ended_;
    std::optional<double> pressX_;
    std::optional<double> dragStart_;
};

} // namespace mirvak
