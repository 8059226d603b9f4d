#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <ostream>

namespace mirvak::test {

// The WCAG contrast of two opaque colours: (L1 + 0.05) / (L2 + 0.05) of
// their relative luminances, 1 for equal colours, 21 for black on white.
// Text needs 4.5 : 1, symbols and the outlines of controls 3 : 1.
inline double relativeLuminance(const QColor& color) {
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

inline double contrastRatio(const QColor& a, const QColor& b) {
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// `color` (possibly translucent) as it shows over the opaque `background`.
inline QColor composited(const QColor& color, const QColor& background) {
    const double alpha = color.alphaF();
    auto mix = [&](double over, double under) { return over * alpha + under * (1 - alpha); };
    return QColor::fromRgbF(static_cast<float>(mix(color.redF(), background.redF())),
                            static_cast<float>(mix(color.greenF(), background.greenF())),
                            static_cast<float>(mix(color.blueF(), background.blueF())));
}

// What a picture shows inside `area`: the colour most of its pixels have
// (the background) and the pixel that stands out from it most (the ink of
// the text or symbol drawn there), with their contrast.
struct AreaContrast {
    QColor background;
    QColor ink;
    double ratio = 1;
};

inline AreaContrast areaContrast(const QImage& picture, QRect area) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    area = area.intersected(image.rect());
    AreaContrast result;
    if (area.isEmpty()) {
        return result;
    }
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    result.background = QColor(most->first);
    result.ink = result.background;
    for (const auto& [rgb, count] : counts) {
        const double ratio = contrastRatio(QColor(rgb), result.background);
        if (ratio > result.ratio) {
            result.ratio = ratio;
            result.ink = QColor(rgb);
        }
    }
    return result;
}

// What the keyboard's focus adds to a control's picture: the pixels that
// differ by 3 : 1 or more between the control drawn without the focus and
// with it (what can be told apart from what stood there before; a shade
// of the same colour cannot). They show the focus when they close round
// something: they take at least four fifths of the outline of the box they
// span (a ring a pixel wide or more, its rounded corners cut off; a lone
// line or a few dots do not), and the box is no speck.
struct FocusChange {
    int contrasting = 0; // pixels changed by 3 : 1 or more
    int changed = 0;     // pixels changed at all
    QRect spanned;       // the box the contrasting pixels span
    double strongest = 1;
    int outline() const { return spanned.isEmpty() ? 0 : 2 * (spanned.width() + spanned.height()) - 4; }
    bool seen() const {
        return spanned.width() >= 8 && spanned.height() >= 8 && contrasting * 5 >= outline() * 4;
    }
};

inline FocusChange focusChange(const QImage& unfocused, const QImage& focused) {
    FocusChange result;
    if (unfocused.size() != focused.size() || unfocused.isNull()) {
        return result;
    }
    const QImage before = unfocused.convertToFormat(QImage::Format_RGB32);
    const QImage after = focused.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            const QRgb was = before.pixel(x, y);
            const QRgb is = after.pixel(x, y);
            if (was == is) {
                continue;
            }
            ++result.changed;
            const double ratio = contrastRatio(QColor(was), QColor(is));
            result.strongest = std::max(result.strongest, ratio);
            if (ratio >= 3) {
                ++result.contrasting;
                result.spanned |= QRect(x, y, 1, 1);
            }
        }
    }
    return result;
}

inline std::ostream& operator<<(std::ostream& out, const FocusChange& change) {
    return out << change.contrasting << " px changed by 3 : 1 or more (of " << change.changed
               << " changed at all, the strongest by " << change.strongest << " : 1), spanning "
               << change.spanned.width() << "x" << change.spanned.height() << " whose outline takes "
               << change.outline();
}

} // namespace mirvak::test
