#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QAbstractButton>
#include <QWidget>

#include <vector>

namespace mirvak {

// One group's marker on a timeline strip: a focusable 24 × 24 button
// whose whole square takes clicks; Space and Return click it. Subclasses
// paint the mark; the focus ring is drawn for them.
class TimelineMarkerButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit TimelineMarkerButton(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The mark inside the square, with `painter` antialiased.
    virtual void paintMark(QPainter& painter) = 0;
};

// A thin strip as long as the meeting: a 3-point track across the whole
// width, and the markers a subclass places on it for the current width.
// The markers are made again whenever the width or what they show changes.
class TimelineStrip : public QWidget {
    Q_OBJECT

public:
    static constexpr int stripHeight = 24;
    static constexpr double trackHeight = 3;

    // The marker buttons as placed now, in timeline order.
    std::vector<QAbstractButton*> markerButtons() const { return buttons_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    TimelineStrip(const QString& accessibleName, QWidget* parent);

    // Drops the markers and asks for new ones for the current width.
    void relayout();
    // Places the markers for `width` points with `place`, in timeline order.
    virtual void placeMarkers(double width) = 0;
    // Shows `button` with its frame `offset` points from the leading edge.
    void place(QAbstractButton* button, double offset);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<QAbstractButton*> buttons_;
};

} // namespace mirvak
