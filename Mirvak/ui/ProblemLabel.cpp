#include "Mirvak/ui/ProblemLabel.h"

#include "Mirvak/ui/SymbolIcon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>

namespace mirvak {

namespace {

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace

ProblemLabel::ProblemLabel(const QString& text, const std::string& systemImage, QWidget* parent)
    : QWidget(parent), systemImage_(systemImage), icon_(new QLabel(this)), label_(new QLabel(text, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    label_->setTextFormat(Qt::PlainText);
    label_->setForegroundRole(QPalette::WindowText);
    // The symbol is decoration: the text alone is what a screen reader says.
    icon_->setAccessibleName(QString());
    layout->addWidget(icon_, 0, Qt::AlignTop);
    layout->addWidget(label_, 1);
    updateSymbol();
}

QString ProblemLabel::text() const {
    return label_->text();
}

void ProblemLabel::setText(const QString& text) {
    label_->setText(text);
}

void ProblemLabel::setSelectable(bool selectable) {
    label_->setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                               : Qt::NoTextInteraction);
}

void ProblemLabel::setWrapping(bool wraps) {
    label_->setWordWrap(wraps);
    setSizePolicy(QSizePolicy::Preferred, wraps ? QSizePolicy::Minimum : QSizePolicy::Preferred);
}

void ProblemLabel::setTextFont(const QFont& font) {
    label_->setFont(font);
    updateSymbol();
}

QColor ProblemLabel::symbolColor(bool dark) {
    return dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xFF, 0x95, 0x00);
}

void ProblemLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateSymbol();
}

void ProblemLabel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (symbolStale_)
        drawSymbol();
}

void ProblemLabel::updateSymbol() {
    // The size now, as the layout reads it; the picture once the label
    // shows: most labels of a screen stay hidden until a problem comes.
    const int side = QFontMetrics(label_->font()).height();
    icon_->setFixedSize(side, side);
    symbolStale_ = true;
    if (isVisible())
        drawSymbol();
}

void ProblemLabel::drawSymbol() {
    symbolStale_ = false;
    const int side = icon_->height();
    const qreal ratio = devicePixelRatioF();
    const QColor color = symbolColor(isDark(palette()));
    // Every label of a symbol, size and colour shows the same picture:
    // looking the symbol up in the icon theme and drawing it is done once.
    const QString key = QStringLiteral("mirvak.problem.%1.%2.%3.%4")
                            .arg(QString::fromStdString(systemImage_))
                            .arg(side)
                            .arg(ratio)
                            .arg(color.rgba());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        QIcon icon = SymbolIcon::icon(systemImage_);
        if (icon.isNull())
            icon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
        pixmap = SymbolIcon::tinted(icon, side, ratio, color);
        QPixmapCache::insert(key, pixmap);
    }
    icon_->setPixmap(pixmap);
}

} // namespace mirvak
