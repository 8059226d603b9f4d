#pragma once

#include "Mirvak/ui/Theme.h"

#include <QFrame>

#include <optional>
#include <string>

class QLabel;
class QVBoxLayout;

namespace mirvak {

class LineLimitedLabel;

// A card of the weekly digest: the title (headline, wrapping) and an
// optional subtitle (subheadline, secondary, one line cut at its end),
// then the content 14 px below, inset 16 px on the card surface. It takes
// the width and height its container offers and keeps its content at the
// top, so a card beside a taller one grows to its height.
class DigestCard : public QFrame {
public:
    DigestCard(const std::string& title, const std::optional<std::string>& subtitle, const Theme& theme,
               QWidget* parent = nullptr);

    // Where the card's owner puts its content, top to bottom.
    QVBoxLayout* content() const { return content_; }
    QLabel* titleLabel() const { return title_; }
    LineLimitedLabel* subtitleLabel() const { return subtitle_; }
    const Theme& theme() const { return theme_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme theme_;
    QLabel* title_ = nullptr;
    LineLimitedLabel* subtitle_ = nullptr;
    QVBoxLayout* content_ = nullptr;
};

} // namespace mirvak
