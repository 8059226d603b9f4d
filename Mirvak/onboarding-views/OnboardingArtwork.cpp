/*
 * Draws the picture for one onboarding step and moves it with two animations: an entrance that
 * plays when the widget is first shown, and a check mark that comes or goes with readiness. The
 * animations write entranceProgress_ and readyProgress_ and ask for a repaint; the paint routines
 * read these numbers and change no state. paintEvent applies the entrance's scale and shift to the
 * whole picture, then hands over to the routine for the step. With reduced motion both numbers go
 * straight to their end values. Colours, fonts and layout are worked out anew at each paint, so a
 * setter needs only to store its value and call update().
 */
#include "Mirvak/onboarding-views/OnboardingArtwork.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/onboarding-views/OnboardingGlyph.h"
#include "Mirvak/onboarding-views/OnboardingLooks.h"
#include "Mirvak/onboarding-views/OnboardingStepRules.h"

#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace mirvak {

namespace {

// The accent's gradient: a little lighter at the top, the accent itself at
// the bottom.
QLinearGradient accentGradient(const QColor& accent, const QRectF& box) {
    // The gradient runs in the same coordinates as the box, so a caller passes the box it is about
    // to fill; with another box the colours would shift or flatten to one end.
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0, accent.lighter(118));
    gradient.setColorAt(1, accent);
    return gradient;
}

// A glyph filled with a brush instead of one colour.
void paintGlyph(QPainter& painter, std::string_view symbol, const QRectF& box, const QBrush& brush) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The glyph is a square of the box's shorter side, rounded up and centred in the box. It is
    // rendered at the device's pixel ratio so that it stays sharp on dense screens.
    const int side = static_cast<int>(std::ceil(std::min(box.width(), box.height())));
    QImage mask = OnboardingGlyph::image(symbol, side, Qt::white, ratio);
    if (mask.isNull()) {
        return;
    }
    {
        // SourceIn keeps the mask's alpha and replaces its white with the brush. The inner scope
        // ends this painter before the mask is drawn below.
        QPainter fill(&mask);
        fill.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QBrush local = brush;
        QTransform shift;
        // The brush is laid out in the caller's coordinates while the mask starts at 0,0, so it is
        // moved back by the glyph's top left corner. For a 26 by 26 box at (100, 40) the shift is
        // (-100, -40), and a gradient that starts at y = 40 starts at the mask's top edge.
        shift.translate(-(box.center().x() - side / 2.0), -(box.center().y() - side / 2.0));
        local.setTransform(shift);
        fill.fillRect(QRectF(0, 0, side, side), local);
    }
    painter.drawImage(QRectF(box.center().x() - side / 2.0, box.center().y() - side / 2.0, side, side), mask);
}

// A soft shadow under a rounded rectangle: rings of the shadow colour that
// fade outwards over `blur` points.
void paintShadow(QPainter& painter, const QRectF& rect, qreal radius, qreal opacity, qreal blur, QPointF offset) {
    painter.save();
    painter.setPen(Qt::NoPen);
    // The rings are whole filled shapes laid over each other, so the shadow is darkest where all
    // overlap. With blur 6 they grow by 4.8 down to 0.8 points. The middle is filled too, so
    // callers draw the shadow first and the body over it.
    const int rings = std::max(1, static_cast<int>(blur));
    for (int ring = rings; ring >= 1; --ring) {
        const qreal grow = ring * 0.8;
        // The alpha of one ring is cut to a whole number: opacity 0.06 over 6 rings gives 15.3 / 6
        // = 2.55, so 2. An opacity of 0.02 would give 0.85, so 0, and no shadow at all.
        painter.setBrush(QColor(0, 0, 0, static_cast<int>(255 * opacity / rings)));
        painter.drawRoundedRect(rect.translated(offset).adjusted(-grow, -grow, grow, grow), radius + grow,
                                radius + grow);
    }
    painter.restore();
}

// A one point pen straddles its path, so the path is inset by half a point: an edge at x = 10 is
// inked from 10 to 11, inside the shape. The pen and the empty brush stay set on the painter; a
// caller that fills something next must set a brush again, and Qt::NoPen if it wants no outline.
void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color) {
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

// Multiplies the alpha the colour already has instead of replacing it: 0.5 faded by 0.2 becomes
// 0.1.
QColor faded(QColor color, qreal opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

} // namespace

// A picture made for a step that is already ready starts with readyProgress_ at 1, so its check
// mark is there from the first paint without an animation.
OnboardingArtwork::OnboardingArtwork(const Theme& theme, OnboardingStep step, bool ready, bool reduceMotion,
                                     QWidget* parent)
    : QWidget(parent), theme_(theme), step_(step), ready_(ready), reduceMotion_(reduceMotion),
      readyProgress_(ready ? 1 : 0) {
    setFixedHeight(pictureHeight(step));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The picture is decoration: clicks go through to what lies beneath, and the keyboard focus
    // skips it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    // Marking the entrance as done here keeps showEvent from scheduling one.
    if (reduceMotion_) {
        appeared_ = true;
        entranceProgress_ = 1;
    }
}

// The constructor fixes the widget to this height, so the paint routines have to fit their layout
// into it. The return after the switch serves a value outside the four steps.
int OnboardingArtwork::pictureHeight(OnboardingStep step) {
    switch (step) {
    case OnboardingStep::welcome: return 228;
    case OnboardingStep::preferences: return 80;
    case OnboardingStep::permissions: return 92;
    case OnboardingStep::review: return 120;
    }
    return 80;
}

void OnboardingArtwork::setTheme(const Theme& theme) {
    if (!(theme_ == theme)) {
        theme_ = theme;
        update();
    }
}

// Moves the check mark from where it stands now to its new end value, so a change in the middle of
// an earlier animation causes no jump.
void OnboardingArtwork::setReady(bool ready) {
    if (ready_ == ready) {
        return;
    }
    ready_ = ready;
    // A hidden widget takes the end value directly; nobody would see the change run.
    if (reduceMotion_ || !isVisible()) {
        readyProgress_ = ready ? 1 : 0;
        update();
        return;
    }
    if (!readyAnimation_) {
        // Made on first use and kept for later changes. It counts from 0 to 1 evenly over the
        // settling time; the spring's shape comes from readyChange.value() in the handler below.
        readyAnimation_ = new QVariantAnimation(this);
        readyAnimation_->setStartValue(0.0);
        readyAnimation_->setEndValue(1.0);
        readyAnimation_->setDuration(static_cast<int>(readyChange.settlingDuration() * 1000));
    }
    readyAnimation_->stop();
    // The handlers of the previous run captured their own start and end. Left connected, they
    // would write readyProgress_ alongside the new ones.
    readyAnimation_->disconnect(this);
    const double from = readyProgress_;
    const double to = ready ? 1 : 0;
    connect(readyAnimation_, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant& value) {
        const double seconds = value.toDouble() * readyChange.settlingDuration();
        // If readiness is lost while the progress is 0.6, from is 0.6 and to is 0: a spring value
        // of 0.5 gives 0.6 - 0.6 * 0.5 = 0.3.
        readyProgress_ = from + (to - from) * readyChange.value(seconds);
        update();
    });
    connect(readyAnimation_, &QVariantAnimation::finished, this, [this, to] {
        // The spring may be only close to its goal when the time is up, so the last step sets the
        // exact value.
        readyProgress_ = to;
        update();
    });
    readyAnimation_->start();
}

// Both the layout of the review picture and the entries of its menu depend on this flag.
void OnboardingArtwork::setTrayIconShown(bool shown) {
    if (trayIconShown_ != shown) {
        trayIconShown_ = shown;
        update();
    }
}

void OnboardingArtwork::setReduceMotion(bool reduceMotion) {
    if (reduceMotion_ == reduceMotion) {
        return;
    }
    reduceMotion_ = reduceMotion;
    if (reduceMotion_) {
        // The pending or running entrance ends in its final arrangement.
        if (entranceAnimation_) {
            // Stopping an animation early does not emit finished(), so the end values are set by
            // hand below.
            entranceAnimation_->stop();
        }
        if (readyAnimation_) {
            readyAnimation_->stop();
        }
        // An entrance still waiting for its turn of the event loop sees this flag and gives up.
        appeared_ = true;
        entranceProgress_ = 1;
        readyProgress_ = ready_ ? 1 : 0;
        update();
    } else if (!appeared_) {
        entranceScheduled_ = false;
        if (isVisible()) {
            beginEntrance();
        }
    }
}

void OnboardingArtwork::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing the widget again after hiding it does not replay the entrance, and a second show
    // before the timer fires does not schedule another.
    if (!appeared_ && !entranceScheduled_) {
        beginEntrance();
    }
}

// Schedules the entrance and, a turn later, starts it. The timer and the handlers have this widget
// as their context, so they are dropped if it is destroyed first.
void OnboardingArtwork::beginEntrance() {
    entranceScheduled_ = true;
    // One turn of the event loop first, so that the first frame shows the
    // starting arrangement.
    QTimer::singleShot(0, this, [this] {
        // Reduced motion may have been turned on since the timer was set.
        if (reduceMotion_ || appeared_) {
            return;
        }
        // Set at the start, not at the end, so that nothing can begin a second entrance while this
        // one runs.
        appeared_ = true;
        entranceAnimation_ = new QVariantAnimation(this);
        entranceAnimation_->setStartValue(0.0);
        // This animation's value is the elapsed time in seconds, which goes straight into the
        // spring; the ready animation runs from 0 to 1 and is scaled to seconds in its handler.
        entranceAnimation_->setEndValue(entrance.settlingDuration());
        entranceAnimation_->setDuration(static_cast<int>(entrance.settlingDuration() * 1000));
        connect(entranceAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& seconds) {
            entranceProgress_ = entrance.value(seconds.toDouble());
            update();
        });
        connect(entranceAnimation_, &QVariantAnimation::finished, this, [this] {
            entranceProgress_ = 1;
            update();
        });
        entranceAnimation_->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void OnboardingArtwork::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(rect());
    const double progress = entranceProgress_;
    // Grows from 94 % and rises 8 points into place.
    const qreal scale = 0.94 + 0.06 * progress;
    // The painter applies these in reverse: the centre moves to the origin, the picture is scaled
    // there, then it is put back and lowered. Scaling without the two centre shifts would pull the
    // picture to the top left. At progress 0.5 it has 97 % of its size and stands 4 points low.
    painter.translate(frame.center());
    painter.translate(0, 8 * (1 - progress));
    painter.scale(scale, scale);
    painter.translate(-frame.center());
    switch (step_) {
    case OnboardingStep::welcome: paintWelcome(painter, frame); break;
    case OnboardingStep::preferences: paintPreferences(painter, frame); break;
    case OnboardingStep::permissions: paintPermissions(painter, frame); break;
    case OnboardingStep::review: paintReview(painter, frame); break;
    }
}

void OnboardingArtwork::paintWelcome(QPainter& painter, const QRectF& frame) {
    // Loaded at the first paint and shared by all instances.
    static const QIcon picture(":/onboarding/OnboardingConversation.svg");
    picture.paint(&painter, frame.toRect(), Qt::AlignCenter);
}

void OnboardingArtwork::paintPreferences(QPainter& painter, const QRectF& frame) {
    const QColor accent = Theme::toQColor(theme_.accent());
    struct Tile {
        const char* symbol;
        qreal rotation;
        qreal offset;
    };
    const Tile tiles[] = {{"desktopcomputer", -9, 9}, {"mic.fill", 0, -9}, {"record.circle", 9, 9}};
    const QSizeF tile(46, 56);
    const qreal spacing = 10;
    const qreal width = tile.width() * 3 + spacing * 2;
    qreal x = frame.center().x() - width / 2;
    // The tiles start upright in one row and fan out with the entrance. At 1 the outer two are
    // tilted by 9 degrees and 9 points lower, the middle one 9 points higher, as y grows
    // downwards.
    const double fan = entranceProgress_;
    for (const Tile& each : tiles) {
        const QRectF box(x, frame.center().y() - tile.height() / 2, tile.width(), tile.height());
        painter.save();
        painter.translate(box.center());
        // The shift comes before the rotation so that the tile moves straight up or down; the
        // other way round it would slide along its tilted axis. Each tile turns about its own
        // centre.
        painter.translate(0, each.offset * fan);
        painter.rotate(each.rotation * fan);
        painter.translate(-box.center());
        paintShadow(painter, box, 15, 0.06, 6, {0, 2});
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(box, 15, 15);
        strokeInside(painter, box, 15, faded(accent, 0.2));
        const QRectF symbol(box.center().x() - 13, box.center().y() - 13, 26, 26);
        paintGlyph(painter, each.symbol, symbol, accentGradient(accent, symbol));
        painter.restore();
        x += tile.width() + spacing;
    }
}

void OnboardingArtwork::paintPermissions(QPainter& painter, const QRectF& frame) {
    const QColor accent = Theme::toQColor(theme_.accent());
    const qreal ring = 88;
    const qreal side = 32;
    const qreal spacing = 18;
    // The row is 32 + 18 + 88 + 18 + 32 = 188 points wide, so it starts 94 left of the centre and
    // the ring spans 44 to either side.
    const qreal width = side * 2 + ring + spacing * 2;
    const QPointF centre = frame.center();
    const double move = entranceProgress_;
    // The badges start level with the ring and move apart with the entrance: the left one sinks by
    // 10 points, the right one rises by 10.
    const auto sideBadge = [&](const char* symbol, qreal x, qreal offset) {
        const QRectF box(x, centre.y() - side / 2 + offset * move, side, side);
        painter.setPen(Qt::NoPen);
        painter.setBrush(faded(OnboardingLooks::quaternaryFill(palette()), 0.5 / 0.5));
        painter.drawEllipse(box);
        const QRectF symbolBox(box.center().x() - 8, box.center().y() - 8, 16, 16);
        OnboardingGlyph::paint(painter, symbol, symbolBox, roleColor(palette(), ColorRole::secondaryText));
    };
    const qreal left = centre.x() - width / 2;
    sideBadge("mic.fill", left, 10);
    const QRectF circle(left + side + spacing, centre.y() - ring / 2, ring, ring);
    painter.setPen(QPen(faded(accent, 0.18), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    const QRectF shield(circle.center().x() - 25, circle.center().y() - 25, 50, 50);
    paintGlyph(painter, "lock.shield.fill", shield, accentGradient(accent, shield));
    sideBadge("rectangle.on.rectangle", circle.right() + spacing, -10);
}

// Measures everything from the font heights first, then draws one of two layouts: a top bar with a
// menu under it, or a window beside a launcher with the menu above it. Both have the same total
// height.
void OnboardingArtwork::paintReview(QPainter& painter, const QRectF& frame) {
    const QColor accent = Theme::toQColor(theme_.accent());
    const QColor background = palette().color(QPalette::Base);
    const QColor secondary = roleColor(palette(), ColorRole::secondaryText);
    const QColor outline = OnboardingLooks::quaternaryFill(palette());
    const QFontMetricsF calloutMetrics(textFont(font(), TextStyle::callout));
    // This has to be the font paintMenuPanel uses for its entries, and the 8 and 20 below its row
    // gap and its padding; otherwise the panel does not fit its rows.
    const QFontMetricsF smallMetrics(textFont(textFont(font(), TextStyle::caption), TextStyle::callout));
    const std::size_t lines = OnboardingStepRules::controlsPicture(trayIconShown_).menu.size();

    const qreal stripHeight = std::ceil(calloutMetrics.height()) + 16;
    const qreal line = std::ceil(smallMetrics.height());
    // Three rows of 16 points need 48 + 2 * 8 + 20 = 84. The menu must have at least one entry:
    // the count is unsigned, and 0 - 1 would wrap to a huge number.
    const qreal panelHeight = line * static_cast<qreal>(lines) + 8 * static_cast<qreal>(lines - 1) + 20;
    const qreal total = stripHeight + 8 + panelHeight;
    // Near the top: the panel's shadow and the check mark hang below it.
    const qreal top = std::max(1.0, frame.center().y() - total / 2 - 6);
    const qreal icon = std::round(calloutMetrics.height());
    // A bar of the desktop: the top bar, or the launcher.
    const auto paintBar = [&](const QRectF& strip) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(background);
        painter.drawRoundedRect(strip, 9, 9);
        strokeInside(painter, strip, 9, outline);
    };

    if (trayIconShown_) {
        const qreal right = frame.center().x() + 100;
        // The top bar with the tray icon, the open menu below it at the
        // bar's trailing edge.
        const QRectF strip(right - 200, top, 200, stripHeight);
        paintBar(strip);
        painter.setBrush(faded(secondary, 0.25));
        painter.drawRoundedRect(QRectF(strip.left() + 12, strip.center().y() - 2.5, 38, 5), 2, 2);
        OnboardingGlyph::paint(painter, "wifi",
                               QRectF(strip.right() - 12 - icon, strip.center().y() - icon / 2, icon, icon), secondary);
        // Counted from the bar's right end: a margin of 12, an icon, a gap of 12, then this icon.
        // With 16 point icons it covers the span from 40 to 56 points before the end.
        OnboardingGlyph::paint(painter, "waveform.circle.fill",
                               QRectF(strip.right() - 24 - icon * 2, strip.center().y() - icon / 2, icon, icon),
                               accent);
        const QRectF panel(right - 164, strip.bottom() + 8, 164, panelHeight);
        paintMenuPanel(painter, panel, line);
        // Drawn after the panel, which would otherwise cover most of the check mark.
        paintReadyCheck(painter, panel);
        return;
    }

    // No tray: the Mirvak window, and beside it the launcher with the
    // application's icon, its menu open above the icon.
    const qreal windowWidth = 132;
    const qreal spacing = 20;
    const qreal left = frame.center().x() - (windowWidth + spacing + 200) / 2;
    const QRectF window(left, top + 4, windowWidth, total - 8);
    paintShadow(painter, window, 10, 0.08, 6, {0, 3});
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(window, 10, 10);
    strokeInside(painter, window, 10, outline);
    // Its title bar: the name, and the window's buttons at the right end.
    const qreal titleHeight = std::ceil(smallMetrics.height()) + 10;
    painter.setPen(QPen(outline, 1));
    // Inset by a point at both ends so that the line does not run over the window's outline.
    painter.drawLine(QPointF(window.left() + 1, window.top() + titleHeight),
                     QPointF(window.right() - 1, window.top() + titleHeight));
    painter.setFont(textFont(font(), TextStyle::caption, QFont::DemiBold));
    painter.setPen(palette().color(QPalette::WindowText));
    // The text ends 30 points before the right edge; the buttons reach 23.6 points in (12 + 9 +
    // 2.6), so the two do not touch.
    painter.drawText(QRectF(window.left() + 10, window.top(), window.width() - 40, titleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Mirvak"));
    painter.setPen(Qt::NoPen);
    painter.setBrush(faded(secondary, 0.6));
    for (int button = 0; button < 2; ++button) {
        painter.drawEllipse(QPointF(window.right() - 12 - button * 9, window.top() + titleHeight / 2), 2.6, 2.6);
    }
    // Its sidebar and the New Recording screen's record button.
    const QRectF body(window.left() + 10, window.top() + titleHeight + 10, window.width() - 20,
                      window.bottom() - window.top() - titleHeight - 20);
    painter.setBrush(faded(secondary, 0.18));
    for (int row = 0; row < 4; ++row) {
        painter.drawRoundedRect(QRectF(body.left(), body.top() + row * 12, 30, 5), 2, 2);
    }
    const qreal record = std::round(body.height() * 0.42);
    // The button is centred in the part of the body right of the sidebar, which takes 40 points.
    // The body is 112 wide, so that centre is at 40 + 72 / 2 = 76, and the two bars below share
    // it: 46 + 60 / 2 and 56 + 40 / 2.
    const QRectF recordBox(body.left() + 40 + (body.width() - 40 - record) / 2, body.top() + 2, record, record);
    paintGlyph(painter, "record.circle", recordBox, accentGradient(accent, recordBox));
    painter.setBrush(faded(secondary, 0.25));
    painter.drawRoundedRect(QRectF(body.left() + 46, recordBox.bottom() + 8, body.width() - 52, 5), 2, 2);
    painter.drawRoundedRect(QRectF(body.left() + 56, recordBox.bottom() + 18, body.width() - 72, 5), 2, 2);

    // The launcher: other applications' icons, then this one with the dot
    // of a running application.
    const QRectF strip(window.right() + spacing, top + total - stripHeight, 200, stripHeight);
    paintBar(strip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(faded(secondary, 0.22));
    for (int other = 0; other < 2; ++other) {
        painter.drawRoundedRect(
            QRectF(strip.left() + 12 + other * (icon + 12), strip.center().y() - icon / 2, icon, icon), 4, 4);
    }
    const QRectF app(strip.left() + 12 + 2 * (icon + 12), strip.center().y() - icon / 2 - 1, icon, icon);
    OnboardingGlyph::paint(painter, "waveform.circle.fill", app, accent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawEllipse(QPointF(app.center().x(), strip.bottom() - 3.5), 1.6, 1.6);
    // The panel starts 40 points left of the icon's centre but stays within the launcher. With 18
    // point icons the centre is at 12 + 60 + 9 = 81, which asks for 41; the limit is 200 - 164 =
    // 36, so 36 is used.
    const qreal panelLeft = std::clamp(app.center().x() - 40, strip.left(), strip.right() - 164);
    const QRectF panel(panelLeft, top, 164, panelHeight);
    paintMenuPanel(painter, panel, line);
    paintReadyCheck(painter, panel);
}

// Draws the menu's body and rows into a panel that paintReview has already sized; it does not
// check that the rows fit.
void OnboardingArtwork::paintMenuPanel(QPainter& painter, const QRectF& panel, qreal line) {
    const QColor background = palette().color(QPalette::Base);
    const QFont small = textFont(textFont(font(), TextStyle::caption), TextStyle::callout);
    paintShadow(painter, panel, 12, 0.10, 6, {0, 3});
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(panel, 12, 12);
    strokeInside(painter, panel, 12, OnboardingLooks::quaternaryFill(palette()));
    qreal y = panel.top() + 10;
    for (const auto& item : OnboardingStepRules::controlsPicture(trayIconShown_).menu) {
        // A heading changes only the font; its row has the same height as the others, as the
        // panel's height assumes.
        const QFont itemFont = item.heading ? textFont(font(), TextStyle::caption, QFont::DemiBold) : small;
        const qreal glyph = std::round(line * 0.95);
        OnboardingGlyph::paint(painter, item.symbol, QRectF(panel.left() + 12, y + (line - glyph) / 2, glyph, glyph),
                               palette().color(QPalette::WindowText));
        painter.setFont(itemFont);
        painter.setPen(palette().color(QPalette::WindowText));
        // The text starts after the 12 point margin, the glyph and a gap of 6, and its width
        // leaves 12 points free at the right.
        painter.drawText(QRectF(panel.left() + 12 + glyph + 6, y, panel.width() - 30 - glyph, line),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(item.text));
        y += line + 8;
    }
}

void OnboardingArtwork::paintReadyCheck(QPainter& painter, const QRectF& panel) {
    // The completion check at the panel's bottom-trailing corner.
    if (readyProgress_ <= 0.001) {
        return;
    }
    const qreal badge = 22;
    // The mark hangs 7 points over the panel's right edge and 5 below its bottom edge.
    const QPointF corner(panel.right() + 7, panel.bottom() + 5);
    const QRectF box(corner.x() - badge, corner.y() - badge, badge, badge);
    painter.save();
    // Only the opacity is held to 0 to 1; the size follows the raw progress, so a spring that
    // overshoots makes the mark briefly larger. At 0.5 it is half opaque and at 75 % of its size.
    painter.setOpacity(std::clamp(readyProgress_, 0.0, 1.0));
    painter.translate(box.center());
    const qreal grow = 0.5 + 0.5 * readyProgress_;
    painter.scale(grow, grow);
    painter.translate(-box.center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Base));
    // A disc 1.5 points larger in the background colour sets the mark apart from the panel's
    // outline.
    painter.drawEllipse(box.adjusted(-1.5, -1.5, 1.5, 1.5));
    OnboardingGlyph::paint(painter, "checkmark.circle.fill", box, roleColor(palette(), ColorRole::success));
    painter.restore();
}

} // namespace mirvak
