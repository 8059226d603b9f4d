#pragma once

#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QVBoxLayout;

namespace mirvak {

// A titled card of an Explore page: the title in the headline size over an
// optional subtitle (shown only with a title), then the content, 16 points
// inside a rounded surface in the control background with a fine separator
// border. Without a title the card shows only its content, with no header
// gap. As wide as it is given, its content at the top.
class ExploreCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 16;
    static constexpr double corner = 12;

    ExploreCard(const std::optional<std::string>& title, const std::optional<std::string>& subtitle,
                QWidget* content, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QWidget* content() const { return content_; }

    // The surface of a card, a tile or a context card: `corner` rounded,
    // in the palette's control background, with a border of `borderWidth`
    // in the separator colour at 0.6 opacity when it is above 0.
    static void paintSurface(QWidget& widget, double corner, double borderWidth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* content_ = nullptr;
};

} // namespace mirvak
