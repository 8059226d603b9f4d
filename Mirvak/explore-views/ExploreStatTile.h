#pragma once

#include <QColor>
#include <QWidget>

#include <optional>
#include <string>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace mirvak {

class LineLimitedLabel;

// One figure of an Explore page: its title (with its symbol beside it when
// one is given) in the caption size, semibold, in `tint`; the value,
// already formatted, in the title 2 size on one line, shrinking to 0.7 of
// that size before it is cut; and an optional detail of at most two lines.
// 12 points inside a rounded control-background surface, at least 78
// points high. One element for assistive technology.
class ExploreStatTile : public QWidget {
    Q_OBJECT

public:
    static constexpr int leastHeight = 78;
    static constexpr double leastValueScale = 0.7;

    ExploreStatTile(const std::string& title, const std::string& value, const std::optional<std::string>& detail,
                    const std::optional<std::string>& symbol, const QColor& tint, QWidget* parent = nullptr);

    // Shows other figures in the same tile, as a tile made with them would
    // look; parts that keep their text and colour are left as they are, so
    // a page that refreshes its figures lays out only what changed.
    void setFigures(const std::string& title, const std::string& value, const std::optional<std::string>& detail,
                    const std::optional<std::string>& symbol, const QColor& tint);

    QLabel* titleLabel() const { return title_; }
    // The symbol beside the title; null for a tile without one.
    QLabel* symbolLabel() const { return symbol_; }
    QWidget* valueView() const { return value_; }
    LineLimitedLabel* detailLabel() const { return detail_; }

    // The size factor at which `text` in `font` fits `width`: 1 when it
    // fits, else what makes it fit, but never below 0.7 (then it is cut).
    static double valueScale(const QString& text, const QFont& font, double width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* column_ = nullptr;
    QHBoxLayout* titleRow_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* symbol_ = nullptr;
    QWidget* value_ = nullptr;
    LineLimitedLabel* detail_ = nullptr;
    std::optional<std::string> symbolName_;
    std::optional<QColor> tint_;
};

} // namespace mirvak
