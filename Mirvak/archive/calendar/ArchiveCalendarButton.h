#pragma once

#include <QAbstractButton>

namespace mirvak {

// A plain button of the calendar (event blocks, day headers, day numbers,
// month rows, overflow links): no bezel and no hover effect, the whole
// rectangle its hit area, drawn by the subclass. Assistive technology reads
// its accessible name, a value ("Today") and whether it is the selected
// day, and can press it. GUI thread only.
class ArchiveCalendarButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit ArchiveCalendarButton(QWidget* parent = nullptr);

    void setAccessibleValue(const QString& value) { accessibleValue_ = value; }
    const QString& accessibleValue() const { return accessibleValue_; }
    void setAccessibleSelected(bool selected) { accessibleSelected_ = selected; }
    bool accessibleSelected() const { return accessibleSelected_; }

    QSize sizeHint() const override { return {40, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString accessibleValue_;
    bool accessibleSelected_ = false;
};

} // namespace mirvak
