/*
 * Lays out one row of small details about an action item: its owner, then priority, due date and
 * badge where the item has them. The constructor builds the widgets, while static helpers decide
 * texts, symbols and tones and can be used without a widget. Colours travel as ThemedColor and are
 * resolved against a palette when needed, so a theme change can retint what is already built.
 * Dates are formatted through ICU in the caller's calendar; date patterns and tinted symbols are
 * cached per thread.
 */
#include "Mirvak/meeting/ActionItemDetails.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/ThemeFollower.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

namespace mirvak {

namespace {

// How strongly the due date's capsule is filled with its colour.
constexpr double capsuleOpacity = 0.15;

QFont captionFont(const QFont& base) {
    QFont caption = textFont(base, TextStyle::caption);
    return caption;
}

// A symbol in one colour before a title in the same colour, both tinted
// again when the colours change; without the symbol in the icon theme the
// title stands alone.
QWidget* symbolLabel(const std::string& symbol, const QString& title, const ThemedColor& color, const QFont& font,
                     QWidget* parent) {
    auto* label = new QWidget(parent);
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    const int side = QFontMetrics(font).height() - 2;
    // Black serves just to learn whether the symbol exists; the colour shown is set in the
    // callback below.
    if (!ActionItemDetails::symbolPixmap(symbol, side, label->devicePixelRatioF(), Qt::black).isNull()) {
        auto* icon = new QLabel(label);
        followTheme(icon, ThemedAspect::symbol, [icon, symbol, side, color](const Theme&) {
            icon->setPixmap(
                ActionItemDetails::symbolPixmap(symbol, side, icon->devicePixelRatioF(), color.of(surroundingPalette(icon))));
        });
        icon->setAccessibleName({});
        row->addWidget(icon);
    }
    auto* text = new QLabel(title, label);
    // The owner's name comes from the item's data, and plain text keeps markup in it from being
    // interpreted.
    text->setTextFormat(Qt::PlainText);
    text->setFont(font);
    setTextColor(text, color);
    text->setObjectName("title");
    row->addWidget(text);
    return label;
}

// The due date's label on a capsule of its colour at 15 %.
double luminance(const QColor& color) {
    // Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted,
    // giving 0 for black and 1 for white. Alpha is ignored, so translucent colours have to be
    // flattened with over first.
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// The order of the arguments does not matter. The ratio runs from 1 for equal luminance to 1.05 /
// 0.05 = 21 for black and white.
double contrast(const QColor& one, const QColor& other) {
    const double a = luminance(one);
    const double b = luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Gives an opaque colour and takes under as opaque. Opaque black at 0.15 over white yields 1 ×
// 0.85 = 0.85 in each channel.
QColor over(const QColor& top, double opacity, const QColor& under) {
    const double alpha = opacity * top.alphaF();
    const auto mix = [alpha](double a, double b) { return a * alpha + b * (1 - alpha); };
    return QColor::fromRgbF(static_cast<float>(mix(top.redF(), under.redF())),
                            static_cast<float>(mix(top.greenF(), under.greenF())),
                            static_cast<float>(mix(top.blueF(), under.blueF())));
}

// The due date's colour, moved toward the window's text until it reads at
// 4.5 : 1 on its own capsule wherever a row lies: on the window, a field,
// or a card (the window's text at up to 11 % over the window). Accent
// colours light enough for the plain window fall short on a lighter card.
QColor readableOnCapsule(QColor ink, const QPalette& around) {
    const QColor window = around.color(QPalette::Window);
    const QColor text = around.color(QPalette::WindowText);
    const QColor surfaces[] = {window, around.color(QPalette::Base), over(text, 0.045, window),
                               over(text, 0.06, window), over(text, 0.11, window)};
    // The surface with the lowest contrast decides. Ink that already reads well stays untouched;
    // otherwise each step mixes in a tenth of the text colour. With opaque text, twelve steps
    // leave 0.9^12, about 28 %, of the original, and the loop ends with the ink it has.
    for (int step = 0; step < 12; ++step) {
        double worst = 21;
        for (const QColor& surface : surfaces) {
            const QColor capsule = over(ink, capsuleOpacity, surface);
            worst = std::min(worst, contrast(over(ink, 1, capsule), capsule));
        }
        if (worst >= 4.5) {
            break;
        }
        ink = over(text, 0.1, ink);
    }
    return ink;
}

// Paints the rounded background behind a calendar symbol and title. Both use the same ThemedColor,
// and the background resolves it at every paint, so no stored colour can go stale when the palette
// changes.
class DueCapsule : public QWidget {
public:
    DueCapsule(const QString& title, const ThemedColor& color, const QFont& font, QWidget* parent)
        : QWidget(parent), color_(color) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 1, 6, 1);
        row->setSpacing(0);
        row->addWidget(symbolLabel("calendar", title, color, font, this));
    }
    QColor color() const { return color_.of(palette()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = this->color();
        QColor fill = color;
        // Scaling by the colour's own alpha matches how over computes the capsule in
        // readableOnCapsule, so the fill painted is the one whose contrast was measured.
        fill.setAlphaF(static_cast<float>(capsuleOpacity * color.alphaF()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // The half-pixel inset keeps the antialiased edge inside the widget. At 20 pixels high the
        // shape is 19 high with radius 9.5, which makes the ends half circles.
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    }

private:
    ThemedColor color_;
};

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace

// Reads the item once; later changes to it do not reach the widgets built here. For an item with a
// due date, context.calendar must not be null.
ActionItemDetails::ActionItemDetails(const ActionItem& item, const ActionItemRowContext& context, QWidget* parent)
    : QWidget(parent) {
    const QFont caption = captionFont(font());
    const ThemedColor secondary(QPalette::PlaceholderText);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    QWidget* owner = symbolLabel(ownerSymbol(item), QString::fromStdString(ownerTitle(item)), secondary, caption, this);
    owner_ = owner->findChild<QLabel*>("title");
    owner->setObjectName("owner");
    row->addWidget(owner);

    if (const auto title = priorityTitle(item)) {
        const bool high = item.effectivePriority() == ActionItemPriority::high;
        // Kept as a function of the palette instead of a fixed colour, so flag and title can
        // follow a switch of theme.
        const ThemedColor warning([](const QPalette& around) { return warningColor(Theme::shownBy(around)); });
        priority_ = symbolLabel(high ? "flag.fill" : "arrow.down", QString::fromStdString(*title),
                                high ? warning : secondary, caption, this);
        priority_->setObjectName("priority");
        priority_->setAccessibleName(tr("%1 priority").arg(QString::fromStdString(*title)));
        row->addWidget(priority_);
    }

    if (item.dueDate) {
        // A clock supplied by the context takes precedence over the real one. With a due date set,
        // dueTone has an answer, so the fallback merely unwraps the optional. The tone is fixed
        // here; its colour is resolved again for each palette.
        const DueTone tone =
            dueTone(item, *context.calendar, context.now ? context.now() : Date::now()).value_or(DueTone::accent);
        due_ = new DueCapsule(QString::fromStdString(dateText("EEEMMMd", *item.dueDate, *context.calendar)),
                              ThemedColor([tone](const QPalette& around) {
                                  return readableOnCapsule(toneColor(tone, Theme::shownBy(around), around), around);
                              }),
                              caption, this);
        due_->setObjectName("due");
        due_->setAccessibleName(QString::fromStdString(dueAccessibleText(*item.dueDate, *context.calendar)));
        row->addWidget(due_);
    }

    if (const auto text = badge(item)) {
        // The text from badge is untranslated and serves as the key for tr.
        badge_ = new QLabel(tr(text->c_str()), this);
        badge_->setFont(caption);
        badge_->setForegroundRole(QPalette::PlaceholderText);
        badge_->setObjectName("badge");
        row->addWidget(badge_);
    }
    row->addStretch(1);
}

std::string ActionItemDetails::ownerTitle(const ActionItem& item) {
    return item.effectiveOwner();
}

std::string ActionItemDetails::ownerSymbol(const ActionItem& item) {
    // Compares with the literal "You", so the owner text must still be untranslated here.
    return ownerTitle(item) == "You" ? "person.fill" : "person.2";
}

std::optional<std::string> ActionItemDetails::priorityTitle(const ActionItem& item) {
    switch (item.effectivePriority()) {
    case ActionItemPriority::high:
    case ActionItemPriority::low:
        return std::string(title(item.effectivePriority()));
    case ActionItemPriority::normal:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> ActionItemDetails::badge(const ActionItem& item) {
    // Origin is tested before edits, so an item added by hand and edited later still reads "Added
    // by you".
    if (item.origin == ActionItem::Origin::manual) {
        return "Added by you";
    }
    if (item.isUserEdited) {
        return "Edited";
    }
    return std::nullopt;
}

std::optional<ActionItemDetails::DueTone> ActionItemDetails::dueTone(const ActionItem& item,
                                                                     const ZonedCalendar& calendar, Date now) {
    if (!item.dueDate) {
        return std::nullopt;
    }
    // Tested before the date, so a finished item does not turn to warning when its day has passed.
    if (item.isDone) {
        return DueTone::secondary;
    }
    const auto dueDay = calendar.startOfDay(*item.dueDate);
    const auto today = calendar.startOfDay(now);
    // Days are compared, not instants: an item due at 09:00 is still accent at 17:00 and turns to
    // warning once the next day starts. If either start of day cannot be found, the item counts as
    // not overdue.
    if (dueDay && today && dueDay->secondsSince1970 < today->secondsSince1970) {
        return DueTone::warning;
    }
    return DueTone::accent;
}

QColor ActionItemDetails::toneColor(DueTone tone, const Theme& theme, const QPalette& palette) {
    switch (tone) {
    case DueTone::secondary:
        return palette.color(QPalette::PlaceholderText);
    case DueTone::warning:
        return warningColor(theme);
    case DueTone::accent:
        return Theme::toQColor(theme.accent());
    }
    return palette.color(QPalette::PlaceholderText);
}

QColor ActionItemDetails::warningColor(const Theme& theme) {
    return Theme::toQColor(theme.color(0x794100, 0xFFD080));
}

// Formats the fields a skeleton names and leaves their order and punctuation to the locale:
// EEEMMMd asks for short weekday, short month and day. An ICU failure yields an empty string.
std::string ActionItemDetails::dateText(const char* skeleton, Date date, const ZonedCalendar& calendar) {
    // Making a pattern generator reads locale data and takes about a
    // millisecond; a list of a few hundred rows asks for the same few
    // patterns, so each is worked out once per locale and thread.
    const icu::Locale locale = icu::Locale::getDefault();
    thread_local std::map<std::pair<std::string, std::string>, icu::UnicodeString> patterns;
    const auto key = std::make_pair(std::string(locale.getName()), std::string(skeleton));
    auto found = patterns.find(key);
    UErrorCode status = U_ZERO_ERROR;
    // Failures return before the emplace, so they are not cached and the next call tries again. On
    // a hit, status is still U_ZERO_ERROR for the formatter below.
    if (found == patterns.end()) {
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status)) {
            return {};
        }
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
        if (U_FAILURE(status)) {
            return {};
        }
        found = patterns.emplace(key, pattern).first;
    }
    icu::SimpleDateFormat formatter(found->second, locale, status);
    if (U_FAILURE(status)) {
        return {};
    }
    // Without this the formatter would use ICU's default time zone and could show a neighbouring
    // day.
    formatter.setCalendar(calendar.calendar());
    icu::UnicodeString text;
    // ICU counts in milliseconds since 1970, so 86,400 s becomes 86,400,000.
    formatter.format(date.secondsSince1970 * 1000.0, text);
    return utf8(text);
}

QPixmap ActionItemDetails::symbolPixmap(const std::string& symbol, int side, qreal ratio, const QColor& color) {
    // The key holds each argument that affects the drawing, so another size, pixel ratio or colour
    // gets its own entry. A null pixmap is kept as well, which spares a repeated search for a
    // missing symbol.
    thread_local std::map<std::tuple<std::string, int, qreal, QRgb>, QPixmap> made;
    const auto key = std::make_tuple(symbol, side, ratio, color.rgba());
    auto found = made.find(key);
    if (found == made.end()) {
        found = made.emplace(key, SymbolIcon::tinted(symbol, side, ratio, color)).first;
    }
    return found->second;
}

std::string ActionItemDetails::dueAccessibleText(Date date, const ZonedCalendar& calendar) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kFull, icu::Locale::getDefault()));
    if (!format) {
        return "Due";
    }
    // Uses the same calendar as the visible label, so the day read aloud matches the one shown.
    format->setCalendar(calendar.calendar());
    icu::UnicodeString text;
    format->format(date.secondsSince1970 * 1000.0, text);
    return tr("Due %1").arg(QString::fromStdString(utf8(text))).toStdString();
}

} // namespace mirvak
