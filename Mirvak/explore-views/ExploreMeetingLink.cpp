#include "Mirvak/explore-views/ExploreMeetingLink.h"

#include "Mirvak/ui/FocusRing.h"

#include "Mirvak/explore-views/ExploreMomentRules.h"
#include "Mirvak/ui/ElidedLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/platform/Date.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>

namespace mirvak {

namespace {

constexpr int symbolSide = 14;
constexpr int leastGap = 8;

} // namespace

ExploreMeetingLink::ExploreMeetingLink(const std::string& title, const Date& date, const std::optional<std::string>& detail,
                                       std::function<void()> open, QWidget* parent)
    : QAbstractButton(parent), fullTitle_(QString::fromStdString(title)) {
    setObjectName("exploreMeetingLink");
    setCursor(Qt::PointingHandCursor);
    setToolTip("Open " + fullTitle_);
    setAccessibleName(fullTitle_);
    // A button may not shrink below its size hint by default; the link's
    // title elides instead, so that a long title does not widen its pane.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(6);
    symbol_ = new QLabel(this);
    paintSymbol();
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    title_ = new ElidedLabel(fullTitle_, this);
    row->addWidget(title_, 1, Qt::AlignVCenter);
    row->addSpacing(leastGap);
    if (detail) {
        detail_ = new QLabel(QString::fromStdString(*detail), this);
        detail_->setTextFormat(Qt::PlainText);
        setTextColor(detail_, ColorRole::secondaryText);
        row->addWidget(detail_, 0, Qt::AlignVCenter);
    }
    date_ = new QLabel(QString::fromStdString(ExploreMomentRules::shortDate(date)), this);
    setTextColor(date_, ColorRole::secondaryText);
    row->addWidget(date_, 0, Qt::AlignVCenter);
    // The labels draw; the clicks are the button's.
    for (QLabel* label : findChildren<QLabel*>()) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    connect(this, &QAbstractButton::clicked, this, [open = std::move(open)] {
        if (open) {
            open();
        }
    });
}

QSize ExploreMeetingLink::sizeHint() const {
    return layout()->sizeHint();
}

QSize ExploreMeetingLink::minimumSizeHint() const {
    return layout()->minimumSize();
}

void ExploreMeetingLink::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // The symbol is a picture in the secondary text colour: it is tinted
    // again when the desktop turns dark or light.
    if (event->type() == QEvent::PaletteChange) {
        paintSymbol();
    }
}

void ExploreMeetingLink::paintSymbol() {
    symbol_->setPixmap(SymbolIcon::tinted("waveform", symbolSide, devicePixelRatioF(),
                                          roleColor(palette(), ColorRole::secondaryText)));
}

void ExploreMeetingLink::paintEvent(QPaintEvent*) {
    // Plain: the row shows its labels only, with a faint wash while
    // pressed so that the click is seen.
    QPainter painter(this);
    if (isDown()) {
        painter.fillRect(rect(), roleColor(palette(), ColorRole::primaryText, 0.06));
    }
    FocusRing::paintOver(painter, *this, 4);
}

} // namespace mirvak
