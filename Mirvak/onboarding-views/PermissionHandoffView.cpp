/*
 * Builds the card's widgets once in the constructor, paints the background behind them and
 * animates the arrow. Back, recheck and reopen run the callbacks the card was given; showing
 * Mirvak in the file manager is handled here. The arrow's movement runs through one number,
 * arrowOffset_: the animation computes it, setArrowOffset stores it and asks for a repaint, and
 * the glyph reads it through a pointer while painting. A show event or a change of the motion
 * preference starts the bounce afresh through animateArrow.
 */
#include "Mirvak/onboarding-views/PermissionHandoffView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/onboarding-views/OnboardingLooks.h"
#include "Mirvak/processing-views/FileManagerReveal.h"
#include "Mirvak/settings/AppBundleDragSource.h"
#include "Mirvak/ui/MotionPreference.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace mirvak {

namespace {

// Vertical offsets in pixels, y down. The glyph adds 8, so its top moves between 3 and 9; with the
// head's tip 2 below that, the shaft's end 26 below and a pen 4.2 wide, the ink spans about 2.9 to
// 37.1 and stays inside the widget's height of 40.
constexpr double raised = -5;
constexpr double rest = 1;
constexpr int legMilliseconds = 650;

// The arrow: the symbol drawn at the card's offset, so that the bounce
// moves only the glyph and never the text beside it.
class ArrowGlyph : public QWidget {
public:
    // The offset is borrowed, not copied: each paint reads the current value, so the pointer's
    // target must stay valid as long as the glyph can be painted.
    ArrowGlyph(QColor color, const double* offset, QWidget* parent)
        : QWidget(parent), color_(std::move(color)), offset_(offset) {
        setFixedSize(30, 40);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // A heavy upward arrow: a shaft and an open head with round ends.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color_, 4.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double middle = width() / 2.0;
        const double top = 8 + *offset_;
        painter.drawLine(QPointF(middle, top + 3), QPointF(middle, top + 26));
        QPainterPath head;
        head.moveTo(middle - 10, top + 12);
        head.lineTo(middle, top + 2);
        head.lineTo(middle + 10, top + 12);
        painter.drawPath(head);
    }

private:
    QColor color_;
    const double* offset_;
};

// Makes a flat button that reads as a link, in the palette's link colour. The parent also supplies
// the font, so it must not be null.
QPushButton* linkButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(textFont(parent->font(), TextStyle::caption));
    button->setStyleSheet("QPushButton { color: palette(link); padding: 0; border: none; text-align: left; }");
    return button;
}

} // namespace

// The callbacks are copied into the button connections and may be empty, in which case the click
// does nothing. The bounce is only set up here; showEvent starts it.
PermissionHandoffView::PermissionHandoffView(SetupPermission permission, Theme theme, std::function<void()> onBack,
                                             std::function<void()> onRecovery, std::function<void()> onRelaunch,
                                             QWidget* parent)
    : QWidget(parent), permission_(permission), theme_(theme) {
    setObjectName("permissionHandoff");
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);

    back_ = new QPushButton("\u2039", this);
    back_->setObjectName("handoffBack");
    QFont chevron = textFont(textFont(font(), TextStyle::headline), TextStyle::largeTitle);
    back_->setFont(chevron);
    back_->setFlat(true);
    back_->setStyleSheet("QPushButton { border: none; padding: 0 0 4px 0; }");
    back_->setFixedSize(28, 32);
    back_->setAccessibleName("Back to Mirvak");
    back_->setToolTip("Return to permission setup");
    connect(back_, &QPushButton::clicked, this, [onBack] {
        if (onBack) {
            onBack();
        }
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works wherever the focus is in the window. It goes through click(), which does
    // nothing on a disabled button, so the key follows the button's state.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, back_, &QPushButton::click);
    row->addWidget(back_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    arrow_ = new ArrowGlyph(arrowColor(theme_), &arrowOffset_, this);
    heading->addWidget(arrow_, 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(3);
    QLabel* title = OnboardingLooks::wrappingLabel("Allow Mirvak in the desktop\u2019s settings", this);
    title->setFont(textFont(font(), TextStyle::headline));
    words->addWidget(title);
    QLabel* detail = OnboardingLooks::wrappingLabel(
        QString::fromStdString("Turn on " + paneName(permission) + ". Add Mirvak if missing."), this);
    detail->setObjectName("handoffDetail");
    detail->setFont(textFont(font(), TextStyle::caption));
    setTextColor(detail, ColorRole::secondaryText);
    words->addWidget(detail);
    heading->addLayout(words, 1);
    column->addLayout(heading);

    // The drag chip on its faint rounded plate.
    auto* plate = new QFrame(this);
    plate->setObjectName("handoffDragPlate");
    plate->setFixedHeight(48);
    const bool dark = theme_.scheme == Theme::Scheme::dark;
    const QString ink = dark ? "255,255,255" : "0,0,0";
    // arg fills both %1 marks, so a dark scheme gives a fill of rgba(255,255,255,0.04) and a
    // border of rgba(255,255,255,0.12). The name selector keeps this frame off the widgets inside
    // the plate.
    plate->setStyleSheet(QString("#handoffDragPlate { background: rgba(%1,0.04); border: 1px solid rgba(%1,0.12); "
                                 "border-radius: 10px; }")
                             .arg(ink));
    auto* plateLayout = new QHBoxLayout(plate);
    plateLayout->setContentsMargins(0, 0, 0, 0);
    plateLayout->addWidget(new AppBundleDragSource(true, plate));
    column->addWidget(plate);

    auto* links = new QHBoxLayout;
    recovery_ = linkButton("Already on? Check access", this);
    recovery_->setObjectName("handoffRecovery");
    connect(recovery_, &QPushButton::clicked, this, [onRecovery] {
        if (onRecovery) {
            onRecovery();
        }
    });
    links->addWidget(recovery_);
    links->addStretch();
    links->addSpacing(4);
    QPushButton* reveal = linkButton("Show in File Manager", this);
    reveal->setToolTip("You can also use + in the desktop\u2019s settings to select Mirvak");
    connect(reveal, &QPushButton::clicked, this, [] { revealApplication(); });
    links->addWidget(reveal);
    column->addLayout(links);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    auto* reopen = new QHBoxLayout;
    reopen->setSpacing(12);
    reopen->addStretch();
    relaunch_ = new QPushButton("Reopen Mirvak", this);
    relaunch_->setObjectName("handoffRelaunch");
    relaunch_->setToolTip("Reopen this copy of Mirvak and recheck access. Your progress is saved.");
    relaunch_->setFont(textFont(font(), TextStyle::caption));
    connect(relaunch_, &QPushButton::clicked, this, [onRelaunch] {
        if (onRelaunch) {
            onRelaunch();
        }
    });
    reopen->addWidget(relaunch_);
    column->addLayout(reopen);
    row->addLayout(column, 1);

    // The value runs evenly from 0 to 3, one unit for each leg of 650 ms, 1950 ms in all. The end
    // value, the factor in the duration and the clamp below must agree on the number of legs.
    bounce_ = new QVariantAnimation(this);
    bounce_->setStartValue(0.0);
    bounce_->setEndValue(3.0);
    bounce_->setDuration(3 * legMilliseconds);
    connect(bounce_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Three legs, rest → raised → rest → raised, each eased in and out.
        const double progress = value.toDouble();
        // The whole part picks the leg and the rest is the position within it. At 1.25 that is leg
        // 1, a quarter through, eased to about 0.146, so the offset is -5 + 6 × 0.146 ≈ -4.12. The
        // final value 3 is held to the end of leg 2, which leaves the arrow raised at -5.
        const int leg = std::min(2, static_cast<int>(progress));
        const double eased = QEasingCurve(QEasingCurve::InOutSine).valueForProgress(progress - leg);
        const double from = leg % 2 == 0 ? rest : raised;
        const double to = leg % 2 == 0 ? raised : rest;
        setArrowOffset(from + (to - from) * eased);
    });
    MotionPreference::observe(this, [this](bool) { animateArrow(); });
}

// Picks a pair of colours by the theme's selection and lets the theme choose between the two. The
// line after the switch serves a selection outside the listed cases and repeats the default pair.
QColor PermissionHandoffView::arrowColor(const Theme& theme) {
    switch (theme.selection) {
    case Theme::Selection::defaultTheme: return Theme::toQColor(theme.color(0x873A00, 0xFFC078));
    case Theme::Selection::graphite: return Theme::toQColor(theme.color(0x3A414A, 0xD4D9E2));
    case Theme::Selection::ocean: return Theme::toQColor(theme.color(0x075185, 0x79C8FF));
    case Theme::Selection::forest: return Theme::toQColor(theme.color(0x21613B, 0x88DBA2));
    case Theme::Selection::sunset: return Theme::toQColor(theme.color(0x813C58, 0xFFB4D0));
    case Theme::Selection::highContrast: return Theme::toQColor(theme.color(0x003E73, 0xB4E1FF));
    }
    return Theme::toQColor(theme.color(0x873A00, 0xFFC078));
}

// PermissionSettingsFacts::title spells out the same three names, so a change of wording here
// needs the same change there.
std::string PermissionHandoffView::paneName(SetupPermission permission) {
    switch (permission) {
    case SetupPermission::screen: return "Screen & System Audio Recording";
    case SetupPermission::microphone: return "Microphone";
    case SetupPermission::accessibility: return "Accessibility";
    }
    return {};
}

void PermissionHandoffView::revealApplication() {
    const std::optional<std::filesystem::path> entry = AppBundleDragSource::installedDesktopEntry();
    FileManagerReveal()({entry ? *entry : std::filesystem::path(QCoreApplication::applicationFilePath().toStdString())});
}

// start() does nothing on a running animation, so the bounce is stopped first and then begins
// again at 0. Putting the arrow at rest before the test leaves it there when motion is reduced.
void PermissionHandoffView::animateArrow() {
    bounce_->stop();
    setArrowOffset(rest);
    if (!MotionPreference::reduceMotion()) {
        bounce_->start();
    }
}

void PermissionHandoffView::setArrowOffset(double offset) {
    arrowOffset_ = offset;
    arrow_->update();
}

void PermissionHandoffView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    animateArrow();
}

void PermissionHandoffView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in from the edge, so that the border's pen of width 1 lies wholly inside the
    // widget. With the translucent background the corners outside the curve stay clear.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.97);
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.15);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(card, cornerRadius, cornerRadius);
}

} // namespace mirvak
