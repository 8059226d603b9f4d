/*
 * Lays out a symbol box, the caller's label and a chevron inside one button, and runs the caller's
 * action on a click. The three parts are child widgets that would otherwise receive the mouse
 * events themselves, so each is made transparent to the pointer after it is built. The box and the
 * chevron paint tinted glyphs in the theme's colours and leave the glyph out when no pixmap comes
 * back.
 */
#include "Mirvak/insights/DigestRowButton.h"

#include "Mirvak/ui/DashboardColors.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace mirvak {

namespace {

constexpr int box = 28;

// The symbol on its quaternary box.
class SymbolBox : public QWidget {
public:
    SymbolBox(std::string symbol, const Theme& theme, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), theme_(theme) {
        setFixedSize(box, box);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, DashboardColors::quaternary(theme_));
        const int side = 13;
        // The glyph is requested for the screen's pixel ratio, then its full pixmap is drawn into
        // a 13 px square. The square starts at (28 - 13) / 2 = 7.5 px, which centres it in the
        // box.
        const QPixmap glyph = SymbolIcon::tinted(symbol_, side, devicePixelRatioF(), DashboardColors::secondary(theme_));
        if (!glyph.isNull()) {
            painter.drawPixmap(QRectF((box - side) / 2.0, (box - side) / 2.0, side, side), glyph, QRectF(glyph.rect()));
        }
    }

private:
    std::string symbol_;
    Theme theme_;
};

// The trailing chevron, 7 px below the row's top.
class Chevron : public QWidget {
public:
    Chevron(const Theme& theme, QWidget* parent) : QWidget(parent), theme_(theme) {
        // The chevron follows the caption font: a line height of 16 px gives a 12 px glyph in a
        // widget 19 px high.
        side_ = QFontMetrics(textFont(font(), TextStyle::caption)).height() - 4;
        setFixedSize(side_, side_ + 7);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPixmap glyph =
            SymbolIcon::tinted("chevron.forward", side_, devicePixelRatioF(), DashboardColors::tertiary(theme_));
        if (!glyph.isNull()) {
            painter.drawPixmap(QRectF(0, 7, side_, side_), glyph, QRectF(glyph.rect()));
        }
    }

private:
    Theme theme_;
    int side_ = 10;
};

// findChildren descends through all levels, so widgets nested inside the label get the attribute
// as well.
void letPointerThrough(QWidget* widget) {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

} // namespace

DigestRowButton::DigestRowButton(const std::string& symbol, const std::string& help, std::function<void()> action,
                                 QWidget* label, const Theme& theme, QWidget* parent)
    : HoverRowButton(theme, parent), symbol_(symbol), label_(label) {
    setObjectName("digestRow");
    setToolTip(QString::fromStdString(help));
    setAccessibleName(QString::fromStdString(help));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(10);
    auto* symbolBox = new SymbolBox(symbol, theme, this);
    row->addWidget(symbolBox, 0, Qt::AlignTop);
    // The label becomes a child of the button, which from then on deletes it.
    label->setParent(this);
    row->addWidget(label, 1, Qt::AlignTop);
    auto* chevron = new Chevron(theme, this);
    row->addWidget(chevron, 0, Qt::AlignTop);
    letPointerThrough(symbolBox);
    letPointerThrough(label);
    letPointerThrough(chevron);
    // Calling an empty std::function throws, so a row without an action is left unconnected.
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
}

} // namespace mirvak
