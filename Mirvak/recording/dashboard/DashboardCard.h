#pragma once

#include "Mirvak/ui/Theme.h"

#include <QFrame>

#include <optional>
#include <string>

class QHBoxLayout;
class QLabel;
class QPainter;
class QVBoxLayout;

namespace mirvak {

// A dashboard card: a header of the title (and a secondary subtitle) with
// an optional accessory at its trailing end, then the content, 14 px
// apart, inset 16 px, on the card surface. The content lies at the top
// when the card is given more height than it needs.
class DashboardCard : public QFrame {
public:
    DashboardCard(const std::string& title, const std::optional<std::string>& subtitle, QWidget* accessory,
                  const Theme& theme, QWidget* parent = nullptr);

    // The control at the header's trailing end (none at first).
    void setAccessory(QWidget* accessory);
    // Where the card's owner puts its content, top to bottom.
    QVBoxLayout* content() const { return content_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    const Theme& theme() const { return theme_; }

    // A 1-px separator line, `inset` px from the leading edge.
    static QWidget* divider(int inset, const Theme& theme, QWidget* parent);
    // A label in `colour`, which it keeps whatever palette it inherits.
    static QLabel* label(const std::string& text, const QFont& font, const QColor& colour, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme theme_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QHBoxLayout* header_ = nullptr;
    QVBoxLayout* content_ = nullptr;
};

} // namespace mirvak
