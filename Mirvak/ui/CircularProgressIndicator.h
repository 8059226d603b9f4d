#pragma once

#include <QWidget>

namespace mirvak {

// The small determinate sibling of LoadingSpinner: a faint ring with an
// arc in the accent colour from twelve o'clock, clockwise, for the share
// done. A total below 1 counts as 1; the value is clamped to the total.
class CircularProgressIndicator : public QWidget {
    Q_OBJECT

public:
    explicit CircularProgressIndicator(int diameter = 16, QWidget* parent = nullptr);

    void setProgress(qint64 value, qint64 total);
    // The share drawn, 0 to 1.
    double fraction() const;
    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int diameter_;
    qint64 value_ = 0;
    qint64 total_ = 1;
};

} // namespace mirvak
