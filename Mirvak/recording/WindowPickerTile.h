#pragma once

#include "Mirvak/recording/WindowPickerItem.h"

#include <QAbstractButton>
#include <QImage>

#include <functional>

class QTimer;

namespace mirvak {

// One window in the picker's grid: its preview (or why there is none), the
// application's icon and name and the window's title. A click selects the
// window; it does not confirm the choice. The tile is drawn from the values
// it is given and reads no model.
class WindowPickerTile : public QAbstractButton {
    Q_OBJECT

public:
    // The tile's height: padding, the 124-point preview box, the text row.
    static constexpr int height = 10 + 124 + 10 + 36 + 10;
    static constexpr int previewHeight = 124;

    WindowPickerTile(WindowPickerItem item, std::function<void()> select, QWidget* parent = nullptr);

    const WindowPickerItem& item() const { return item_; }
    // Sets what the tile shows; redraws only when something changed.
    void setState(const QImage& thumbnail, bool previewUnavailable, bool isSelected, bool previewsEnabled);
    bool isSelected() const { return isSelected_; }
    bool previewUnavailable() const { return previewUnavailable_; }
    bool hasThumbnail() const { return !thumbnail_.isNull(); }
    // What the preview box says instead of a picture; empty while a
    // preview is loading (a spinner shows) or when there is a picture.
    QString previewCaption() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateSpinner();

    WindowPickerItem item_;
    QImage thumbnail_;
    bool previewUnavailable_ = false;
    bool isSelected_ = false;
    bool previewsEnabled_ = true;
    QTimer* spinner_ = nullptr;
    int spinnerStep_ = 0;
};

} // namespace mirvak
