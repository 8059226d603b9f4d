/*
 * Makes the labels, icon buttons and tinted rows that panels are built from. Both label functions
 * share one styling step and differ only in the label class, of which the fixed one remembers its
 * measured heights. Colours are taken from the palette when something is drawn, not stored at
 * construction, so a button's icon and a row's default tint follow a change of theme.
 */
#include "Mirvak/meeting/PanelParts.h"

#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/ThemeFollower.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <map>

namespace mirvak {

namespace {

// A wrapping label that stores the height for each width it was asked about. A new text does not
// clear the stored heights, so the text must stay as it was made.
class FixedTextLabel : public QLabel {
public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override {
        if (const auto found = heights_.find(width); found != heights_.end()) {
            return found->second;
        }
        // A few widths are asked for in one pass; a resize asks for new ones.
        if (heights_.size() >= 8) {
            // All eight go at once, as the map does not know which were used last; a width still
            // in use is just measured once more.
            heights_.clear();
        }
        return heights_.emplace(width, QLabel::heightForWidth(width)).first->second;
    }

protected:
    void changeEvent(QEvent* event) override {
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::ContentsRectChange:
            // Cleared before QLabel handles the event, so that a layout pass it sets off cannot
            // get a height from the old font or style.
            heights_.clear();
            break;
        default:
            break;
        }
        QLabel::changeEvent(event);
    }

private:
    // Mutable because heightForWidth is const and fills it.
    mutable std::map<int, int> heights_;
};

QLabel* styledPanelText(QLabel* label, TextStyle style, bool secondary) {
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(textFont(label->font(), style));
    if (secondary) {
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    return label;
}

} // namespace

QLabel* panelText(const QString& text, QWidget* parent, TextStyle style, bool secondary) {
    return styledPanelText(new QLabel(text, parent), style, secondary);
}

QLabel* fixedPanelText(const QString& text, QWidget* parent, TextStyle style, bool secondary) {
    return styledPanelText(new FixedTextLabel(text, parent), style, secondary);
}

QToolButton* panelIconButton(const char* symbol, const QString& name, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    // With no icon set the button shows this text, which is what remains when the test below
    // fails.
    button->setText(name);
    button->setAccessibleName(name);
    button->setToolTip(help);
    const QString themed = QString::fromUtf8(SymbolIcon::freedesktopName(symbol).data(),
                                             qsizetype(SymbolIcon::freedesktopName(symbol).size()));
    // For a theme name "x" this tries "x-symbolic" first and then "x".
    const QIcon icon = QIcon::fromTheme(themed + QLatin1String("-symbolic"), QIcon::fromTheme(themed));
    const int side = 16;
    // A trial drawing: a null pixmap means there is nothing to show as an icon. Black is
    // arbitrary, as the result is thrown away.
    if (!SymbolIcon::tinted(icon, side, parent->devicePixelRatioF(), Qt::black).isNull()) {
        // In the button text colours of the palette around it, drawn again
        // when the colours change.
        followTheme(button, ThemedAspect::symbol, [button, icon, side](const Theme&) {
            const QPalette around = surroundingPalette(button);
            // Read again at each drawing, since the window may have moved to a screen with another
            // pixel ratio.
            const qreal ratio = button->devicePixelRatioF();
            QIcon drawn;
            drawn.addPixmap(SymbolIcon::tinted(icon, side, ratio, around.color(QPalette::ButtonText)), QIcon::Normal);
            drawn.addPixmap(
                SymbolIcon::tinted(icon, side, ratio, around.color(QPalette::Disabled, QPalette::ButtonText)),
                QIcon::Disabled);
            button->setIcon(drawn);
        });
        button->setIconSize(QSize(side, side));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    return button;
}

void tintText(QLabel* label, ThemedColor tint) { setTextColor(label, std::move(tint)); }

HighlightedRow::HighlightedRow(bool highlighted, QWidget* parent) : QWidget(parent), highlighted_(highlighted) {}

void HighlightedRow::setHighlighted(bool highlighted) {
    if (highlighted != highlighted_) {
        highlighted_ = highlighted;
        update();
    }
}

void HighlightedRow::setTint(QColor tint) {
    tint_ = tint;
    update();
}

void HighlightedRow::paintEvent(QPaintEvent*) {
    if (!highlighted_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A tint that was set keeps its own alpha; only the fallback accent is thinned to 0.10.
    QColor tint = tint_;
    if (!tint.isValid()) {
        tint = palette().color(QPalette::Active, QPalette::Highlight);
        tint.setAlphaF(0.10);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

} // namespace mirvak
