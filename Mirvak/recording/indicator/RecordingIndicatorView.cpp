/*
 * Keeps one notice and one theme and paints a card from them with fixed layout numbers. The
 * setters store their value and ask for a repaint; setNotice also compares the texts before and
 * after, so that assistive technologies hear of real changes. The static functions turn a notice
 * into symbol, colour and words, and painting and accessibility both go through them, so what is
 * seen and what is read out follow the same rules. The first view constructed installs the factory
 * that gives such views their own accessible interface.
 */
#include "Mirvak/recording/indicator/RecordingIndicatorView.h"

#include "Mirvak/ui/Announcement.h"
#include "Mirvak/ui/ThemeFollower.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/ui/SymbolIcon.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

namespace mirvak {

namespace {

// Each status colour is a light and dark pair; statusColor passes both to the theme in that order,
// so change them together.
constexpr std::uint32_t redLight = 0xA40016;
constexpr std::uint32_t redDark = 0xFF9A9E;
constexpr std::uint32_t amberLight = 0x794100;
constexpr std::uint32_t amberDark = 0xFFD080;

// From the left a row is padding, badge, gap, text, gap, grip, padding: 16 + 34 + 12 + text + 12 +
// 8 + 16. The fixed parts take 98, which leaves 222 for the text at a width of 320.
constexpr double cornerRadius = 16;
constexpr int horizontalPadding = 16;
constexpr int spacing = 12;
constexpr int badgeSide = 34;
constexpr int gripWidth = 8;

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The card to assistive technologies: a status bar whose name is the whole
// notice ("Mirvak. Moment marked · 0:05. Budget review") and whose
// description is its second line, rather than a nameless filler.
class IndicatorAccessible : public QAccessibleWidget {
public:
    explicit IndicatorAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StatusBar) {}
    QString text(QAccessible::Text kind) const override {
        // The description is computed from the current notice on each request, so it needs no copy
        // that could go stale. The cast holds because indicatorFactory makes this object for that
        // class name alone.
        if (kind == QAccessible::Description) {
            return qt(RecordingIndicatorView::secondLine(static_cast<RecordingIndicatorView*>(widget())->notice()));
        }
        // The name comes from the widget's accessible name, which setNotice keeps up to date.
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* indicatorFactory(const QString& className, QObject* object) {
    // The name must match the class with its namespace, as the meta-object reports it; renaming
    // either would silently bring back the default interface.
    if (className == QLatin1String("mirvak::RecordingIndicatorView") && object && object->isWidgetType()) {
        return new IndicatorAccessible(static_cast<QWidget*>(object));
    }
    // Null leaves the object to the other factories.
    return nullptr;
}

} // namespace

RecordingIndicatorView::RecordingIndicatorView(QWidget* parent) : QWidget(parent) {
    // Accessibility factories are registered for the whole process, so a function-local static
    // installs this one once, however many views are made.
    static const bool installed = [] {
        QAccessible::installFactory(indicatorFactory);
        return true;
    }();
    (void)installed;
    setObjectName("mirvak.recordingIndicator");
    setToolTip("Drag to move the recording status");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(qt(accessibleText(notice_)));
    // The panel draws in the theme the palette around it shows.
    followTheme(this, ThemedAspect::look, [this](const Theme& theme) { setTheme(theme); });
}

void RecordingIndicatorView::setNotice(RecordingIndicatorNotice notice) {
    // The old texts must be taken before the notice is replaced, or there would be nothing to
    // compare with.
    const QString before = qt(accessibleText(notice_));
    const QString beforeSecond = qt(secondLine(notice_));
    notice_ = std::move(notice);
    const QString text = qt(accessibleText(notice_));
    setAccessibleName(text);
    // Name and description are compared separately because they can change apart: a title going
    // from empty to "Mirvak" leaves the second line as it was but changes the accessible text.
    if (qt(secondLine(notice_)) != beforeSecond) {
        QAccessibleEvent described(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
    }
    // A new notice is told as it shows: the panel never takes the focus, so
    // a screen reader would not come to it by itself.
    if (text != before) {
        Announcement::announce(this, text);
    }
    update();
}

void RecordingIndicatorView::setTheme(const Theme& theme) {
    theme_ = theme;
    update();
}

void RecordingIndicatorView::setReduceTransparency(bool reduce) {
    reduceTransparency_ = reduce;
    update();
}

std::string_view RecordingIndicatorView::symbol(const RecordingIndicatorNotice& notice) {
    // A message outranks the status here but not in statusColor: a message shown while paused
    // gives a bookmark in the amber of the pause.
    if (notice.message) {
        return "bookmark.fill";
    }
    switch (notice.status) {
    case RecordingIndicatorStatus::recording:
        return "record.circle.fill";
    case RecordingIndicatorStatus::degraded:
    case RecordingIndicatorStatus::savedWithWarnings:
        return "exclamationmark.circle.fill";
    case RecordingIndicatorStatus::pausing:
    case RecordingIndicatorStatus::paused:
        return "pause.circle.fill";
    case RecordingIndicatorStatus::stopping:
    case RecordingIndicatorStatus::stopped:
        return "stop.circle.fill";
    case RecordingIndicatorStatus::failed:
        return "xmark.octagon.fill";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can point out a status added later without a case.
    return "record.circle.fill";
}

std::optional<Theme::Rgb> RecordingIndicatorView::statusColor(RecordingIndicatorStatus status, const Theme& theme) {
    switch (status) {
    case RecordingIndicatorStatus::recording:
    case RecordingIndicatorStatus::stopping:
    case RecordingIndicatorStatus::failed:
        return theme.color(redLight, redDark);
    case RecordingIndicatorStatus::degraded:
    case RecordingIndicatorStatus::pausing:
    case RecordingIndicatorStatus::paused:
    case RecordingIndicatorStatus::savedWithWarnings:
        return theme.color(amberLight, amberDark);
    // No colour of its own; paintEvent then falls back to the secondary text colour.
    case RecordingIndicatorStatus::stopped:
        return std::nullopt;
    }
    return std::nullopt;
}

std::string RecordingIndicatorView::headline(const RecordingIndicatorNotice& notice) {
    // Presence decides, not content: a message that is set but empty gives an empty headline.
    return notice.message ? *notice.message : std::string(title(notice.status));
}

std::string RecordingIndicatorView::secondLine(const RecordingIndicatorNotice& notice) {
    return notice.meetingTitle.empty() ? std::string("Mirvak") : notice.meetingTitle;
}

std::string RecordingIndicatorView::accessibleText(const RecordingIndicatorNotice& notice) {
    // Uses the stored title rather than secondLine, so an empty title does not make the name be
    // read twice. The text then ends after the headline: "Mirvak. Moment marked. ".
    return "Mirvak. " + headline(notice) + ". " + notice.meetingTitle;
}

void RecordingIndicatorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette colours = theme_.windowPalette();
    const QColor text = colours.color(QPalette::WindowText);
    // The second line is secondary text, which reads at 4.5 : 1 on the card
    // in both schemes (the badge of a stopped recording takes it too).
    const QColor secondary = roleColor(colours, ColorRole::secondaryText);

    // The card: the window colour, a little translucent where the desktop
    // composites, with a faint inner border (stronger with more contrast).
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The outline lies half a pixel inside the widget because the 1-px pen is centred on it: at
    // the left edge the border covers 0 to 1 and nothing is cut off.
    QPainterPath outline;
    outline.addRoundedRect(card, cornerRadius, cornerRadius);
    QColor fill = colours.color(QPalette::Window);
    if (!reduceTransparency_) {
        fill.setAlphaF(0.94f);
    }
    painter.fillPath(outline, fill);
    QColor border = text;
    border.setAlphaF(theme_.increasedContrast ? 0.5f : 0.12f);
    painter.setPen(QPen(border, 1));
    painter.drawPath(outline);

    // The badge.
    const std::optional<Theme::Rgb> status = statusColor(notice_.status, theme_);
    const QColor tint = status ? Theme::toQColor(*status) : secondary;
    // Centred vertically with a real division, so an odd difference is not rounded: (76 - 34) / 2
    // puts the top at 21.
    const QRectF badge(horizontalPadding, (height() - badgeSide) / 2.0, badgeSide, badgeSide);
    QColor wash = tint;
    wash.setAlphaF(0.1f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(badge, 10, 10);
    const int symbolSide = 22;
    const QPixmap glyph = SymbolIcon::tinted(symbol(notice_), symbolSide, devicePixelRatioF(), tint);
    if (!glyph.isNull()) {
        const QPointF corner = badge.center() - QPointF(symbolSide / 2.0, symbolSide / 2.0);
        // The target is in logical pixels and the source is the whole pixmap in its own pixels, so
        // the glyph fills 22 × 22 at any device pixel ratio.
        painter.drawPixmap(QRectF(corner, QSizeF(symbolSide, symbolSide)), glyph, QRectF(glyph.rect()));
    }

    // The two lines.
    const int textLeft = horizontalPadding + badgeSide + spacing;
    const int textRight = width() - horizontalPadding - gripWidth - spacing;
    // A widget narrower than the fixed parts would give a negative width, so it stops at zero. At
    // 320 the text runs from 62 to 284.
    const int textWidth = std::max(0, textRight - textLeft);
    QFont headlineFont = textFont(font(), TextStyle::headline);
    QFont subheadlineFont = textFont(font(), TextStyle::callout);
    const QFontMetrics headlineMetrics(headlineFont);
    const QFontMetrics subheadlineMetrics(subheadlineFont);
    // Both lines and the 4-px gap are centred as one block, whatever the fonts measure: heights of
    // 18 and 16 make 38, and at a height of 76 the block starts at 19.
    const int lines = headlineMetrics.height() + 4 + subheadlineMetrics.height();
    const int top = (height() - lines) / 2;
    painter.setPen(text);
    painter.setFont(headlineFont);
    painter.drawText(QRect(textLeft, top, textWidth, headlineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     headlineMetrics.elidedText(qt(headline(notice_)), Qt::ElideRight, textWidth));
    painter.setPen(secondary);
    painter.setFont(subheadlineFont);
    painter.drawText(QRect(textLeft, top + headlineMetrics.height() + 4, textWidth, subheadlineMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     subheadlineMetrics.elidedText(qt(secondLine(notice_)), Qt::ElideRight, textWidth));

    // The grip: the ellipsis symbol turned upright, or three dots where
    // the icon theme lacks it.
    QColor tertiary = text;
    tertiary.setAlphaF(0.35f);
    const QPointF gripCentre(width() - horizontalPadding - gripWidth / 2.0, height() / 2.0);
    const int gripSide = 12;
    const QPixmap grip = SymbolIcon::tinted("ellipsis", gripSide, devicePixelRatioF(), tertiary);
    if (!grip.isNull()) {
        painter.save();
        // Moving the origin to the grip's centre first makes the rotation turn the symbol about
        // itself; save and restore keep both from later drawing.
        painter.translate(gripCentre);
        painter.rotate(90);
        painter.drawPixmap(QRectF(-gripSide / 2.0, -gripSide / 2.0, gripSide, gripSide), grip, QRectF(grip.rect()));
        painter.restore();
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(tertiary);
        // Dots 4.5 apart around the centre: at a height of 76 they sit at 33.5, 38 and 42.5.
        for (int dot = -1; dot <= 1; ++dot) {
            painter.drawEllipse(gripCentre + QPointF(0, dot * 4.5), 1.5, 1.5);
        }
    }
}

} // namespace mirvak
