#pragma once

#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <cstdint>
#include <string>
#include <string_view>

class QPainter;

namespace mirvak {

// A person's initials on a filled circle whose colour comes from a stable
// seed (the person's key), so that a person keeps one colour while their
// display name changes. The eight colours are the theme's palette, rotated
// by the theme's choice; the initials are black on the dark scheme's light
// colours and white on the light scheme's dark ones. Hidden from assistive
// technology: the texts beside it name the person. Painted directly, and
// its drawing is a static function for the list rows that paint their own.
class ExploreAvatar : public QWidget {
    Q_OBJECT

public:
    static constexpr double fontFactor = 0.38;

    ExploreAvatar(const Theme& theme, std::string name, std::string seed, double size, QWidget* parent = nullptr);

    const std::string& name() const { return name_; }
    const std::string& seed() const { return seed_; }
    double diameter() const { return size_; }
    // The initials drawn: initialsOf(name()).
    std::string initials() const;
    void setTheme(const Theme& theme);

    // The first grapheme of each of the first two words of `name` (split at
    // U+0020 only), upper-cased without a locale's special rules ("ß"
    // becomes "SS"); "?" when there is no word.
    static std::string initialsOf(std::string_view name);
    // The seed's code points summed in wrapping 64-bit arithmetic, its
    // remainder by 8 made non-negative: the palette entry before the
    // theme's rotation.
    static std::int64_t colorSeed(std::string_view seed);
    // The palette entry the theme resolves: (rotation + colorSeed) mod 8.
    static std::int64_t paletteIndex(const Theme& theme, std::string_view seed);
    static Theme::Rgb color(const Theme& theme, std::string_view seed);
    // The initials' size in points for a circle `size` points across.
    static double fontSize(double size) { return size * fontFactor; }
    // Black in the dark scheme, white otherwise.
    static QColor textColor(const Theme& theme);
    // The initials' font: `base`'s family, semibold, fontSize(size) high in
    // the view's points (device-independent pixels), to the whole pixel.
    static QFont initialsFont(const QFont& base, double size);
    // The circle filling `frame` with a gradient of `fill` and the initials
    // centred in it.
    static void paint(QPainter& painter, const QRectF& frame, const Theme& theme, const QString& initials,
                      const QColor& fill, const QFont& base);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme theme_;
    std::string name_;
    std::string seed_;
    double size_;
    QString initials_;
};

} // namespace mirvak
