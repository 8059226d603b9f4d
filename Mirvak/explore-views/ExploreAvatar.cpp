/*
 * Draws a round avatar with initials and derives its letters and colour from plain strings. The
 * constructor computes the initials once from the name, while the colour is worked out from the
 * seed and the theme at each paint, so a theme change needs only a repaint. paintEvent() fits the
 * circle into the widget and hands over to the static paint(), which takes all it needs as
 * arguments.
 */
#include "Mirvak/explore-views/ExploreAvatar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdlib>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace mirvak {

namespace {

// The first grapheme cluster of `word`, which is not empty.
icu::UnicodeString firstGrapheme(const icu::UnicodeString& word) {
    // Kept per thread because the iterator holds a text and a position of its own. It is created
    // on a thread's first call; if that fails, the null stays and each later call on the thread
    // takes the fallback below.
    thread_local std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    if (!breaks) {
        // Falls back to the first code point, so a surrogate pair stays whole but a letter loses
        // any combining mark after it.
        return word.tempSubString(0, word.moveIndex32(0, 1));
    }
    breaks->setText(word);
    breaks->first();
    const std::int32_t end = breaks->next();
    return word.tempSubString(0, end == icu::BreakIterator::DONE ? word.length() : end);
}

} // namespace

// initials_ is built from the member name_, since the parameter has been moved from. This relies
// on name_ being declared before initials_.
ExploreAvatar::ExploreAvatar(const Theme& theme, std::string name, std::string seed, double size, QWidget* parent)
    : QWidget(parent), theme_(theme), name_(std::move(name)), seed_(std::move(seed)), size_(size),
      initials_(QString::fromStdString(initialsOf(name_))) {
    setObjectName("exploreAvatar");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Nothing for assistive technology to read: the name stands beside it.
    setAccessibleName(QString());
    setAccessibleDescription(QString());
}

std::string ExploreAvatar::initials() const { return initials_.toStdString(); }

void ExploreAvatar::setTheme(const Theme& theme) {
    if (theme_ == theme) {
        return;
    }
    theme_ = theme;
    update();
}

std::string ExploreAvatar::initialsOf(std::string_view name) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), name.size()));
    icu::UnicodeString joined;
    int words = 0;
    std::int32_t start = 0;
    // In "Ada  King Lee" the first space ends "Ada", the second gives an empty stretch that is
    // skipped, and "King" is the second word, so the result is "AK". An empty name passes once
    // without a word, and start then lies beyond the length and ends the loop.
    while (start <= text.length() && words < 2) {
        std::int32_t end = text.indexOf(char16_t(0x20), start);
        if (end < 0) {
            end = text.length();
        }
        if (end > start) {
            joined += firstGrapheme(text.tempSubString(start, end - start));
            ++words;
        }
        start = end + 1;
    }
    if (joined.isEmpty()) {
        return "?";
    }
    joined.toUpper(icu::Locale::getRoot());
    std::string result;
    joined.toUTF8String(result);
    return result;
}

std::int64_t ExploreAvatar::colorSeed(std::string_view seed) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(seed.data(), seed.size()));
    // Unsigned arithmetic wraps by definition; the sum is read back as the
    // signed 64-bit value it stands for.
    std::uint64_t sum = 0;
    // Steps by code point, so a character stored as a surrogate pair is added once. "ab" gives 97
    // + 98 = 195, and 195 % 8 = 3; "ba" gives the same, as order does not matter.
    for (std::int32_t index = 0; index < text.length(); index = text.moveIndex32(index, 1)) {
        sum += static_cast<std::uint64_t>(text.char32At(index));
    }
    const auto signedSum = static_cast<std::int64_t>(sum);
    // The remainder is taken first, which leaves -7 to 7, so the absolute value cannot overflow.
    return std::llabs(signedSum % 8);
}

std::int64_t ExploreAvatar::paletteIndex(const Theme& theme, std::string_view seed) {
    return (Theme::paletteOffset(theme.selection) + colorSeed(seed)) % 8;
}

Theme::Rgb ExploreAvatar::color(const Theme& theme, std::string_view seed) {
    // Passes the seed value without the theme's offset, unlike paletteIndex(), which adds it.
    return theme.paletteColor(colorSeed(seed));
}

QColor ExploreAvatar::textColor(const Theme& theme) {
    return theme.scheme == Theme::Scheme::dark ? QColor(Qt::black) : QColor(Qt::white);
}

// A circle of 28 gives 28 * 0.38 = 10.64, so 11 pixels. The lower bound of 1 matters for tiny
// circles, where rounding gives 0, which QFont does not accept as a pixel size.
QFont ExploreAvatar::initialsFont(const QFont& base, double size) {
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    // The view's points are device-independent pixels, as every size here.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize(size)))));
    return font;
}

void ExploreAvatar::paint(QPainter& painter, const QRectF& frame, const Theme& theme, const QString& initials,
                          const QColor& fill, const QFont& base) {
    // Saved and restored so that a list row drawing with the same painter gets its pen, brush and
    // font back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
    gradient.setColorAt(0, fill.lighter(118));
    gradient.setColorAt(1, fill);
    // Without this the ellipse would be outlined in the caller's pen.
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(frame);
    painter.setPen(textColor(theme));
    // The font follows the frame's width, so a shrunken circle gets smaller initials too.
    painter.setFont(initialsFont(base, frame.width()));
    painter.drawText(frame, Qt::AlignCenter, initials);
    painter.restore();
}

QSize ExploreAvatar::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void ExploreAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The circle shrinks when the widget is smaller than size_ and is centred when it is larger: a
    // size of 28 in a 40 by 30 widget gives a frame at (6, 1).
    const double side = std::min<double>(size_, std::min(width(), height()));
    const QRectF frame((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    paint(painter, frame, theme_, initials_, Theme::toQColor(color(theme_, seed_)), font());
}

} // namespace mirvak
