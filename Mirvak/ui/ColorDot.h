#pragma once

#include <QColor>
#include <QWidget>

namespace mirvak {

// A filled circle of 8 × 8 in one colour, the key beside a legend entry
// (a provider, a participant). It draws nothing else and takes no input.
class ColorDot : public QWidget {
public:
    ColorDot(const QColor& colour, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
};

} // namespace mirvak
