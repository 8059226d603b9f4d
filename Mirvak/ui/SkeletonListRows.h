#pragma once

#include <QWidget>

#include <QString>

class QTimer;

namespace mirvak {

// A loading placeholder: `count` rounded rows in the secondary fill, with a
// light band that sweeps across them while the placeholder is shown.
// Assistive technology announces it by `label`.
class SkeletonListRows : public QWidget {
    Q_OBJECT

public:
    SkeletonListRows(int count, const QString& label, QWidget* parent = nullptr);

    int count() const { return count_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static constexpr int rowHeight = 44;
    static constexpr int rowSpacing = 10;

    int count_;
    double phase_ = 0; // 0…1, the band's place across the width
    QTimer* timer_;
};

} // namespace mirvak
