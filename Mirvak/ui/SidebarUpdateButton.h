#pragma once

#include "Mirvak/ui/Theme.h"

#include <QAbstractButton>

#include <functional>

class QVariantAnimation;

namespace mirvak {

// The archive sidebar's "a new version is available" button: a 36 × 36
// accent circle with a download glyph that widens into an "Update" pill
// while the pointer rests on it or it has keyboard focus. Pressing it runs
// `action` (the host passes the update controller's user-initiated check);
// the host shows it while an update is available and disables it while a
// recording runs or no check may start, which draws it at half opacity.
class SidebarUpdateButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int height = 36;
    static constexpr int narrowWidth = 36;
    static constexpr int wideWidth = 102;
    static constexpr int titlePadding = 18;

    explicit SidebarUpdateButton(std::function<void()> action, QWidget* parent = nullptr);

    void setTheme(const Theme& theme);
    // With reduced motion the widening and the cross-fade happen at once.
    void setReduceMotion(bool reduce) { reduceMotion_ = reduce; }

    // The word is shown (hovered or focused).
    bool showsTitle() const { return showsTitle_; }
    // 0 narrow … 1 wide, moving while the change is animated.
    double expansion() const { return expansion_; }

    // The word is black on the light accent of the dark scheme and white on
    // the dark accent of the light scheme.
    static QColor foreground(const Theme& theme);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    void updateShowsTitle();
    int titleWidth() const;

    std::function<void()> action_;
    Theme theme_;
    bool reduceMotion_ = false;
    bool hovered_ = false;
    bool showsTitle_ = false;
    double expansion_ = 0;
    QVariantAnimation* animation_;
};

} // namespace mirvak
