#include "Mirvak/explore-views/ExploreMeetingLink.h"

#include "Mirvak/explore-views/ExploreMomentRules.h"
#include "Mirvak/ui/ElidedLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/platform/Date.h"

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
    const QColor secondary = roleColor(palette(), ColorRole::secondaryText);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(SymbolIcon::tinted("waveform", symbolSide, devicePixelRatioF(), secondary));
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    title_ = new ElidedLabel(fullTitle_, this);
    row->addWidget(title_, 1, Qt::AlignVCenter);
    row->addSpacing(leastGap);
    if (detail) {
        detail_ = new QLabel(QString::fromStdString(*detail), this);
        detail_->setTextFormat(Qt::PlainText);
        setTextColor(detail_, secondary);
        row->addWidget(detail_, 0, Qt::AlignVCenter);
    }
    date_ = new QLabel(QString::fromStdString(ExploreMomentRules::shortDate(date)), this);
    setTextColor(date_, secondary);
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

void ExploreMeetingLink::paintEvent(QPaintEvent*) {
    // Plain: the row shows its labels only, with a faint wash while
    // pressed so that the click is seen.
    if (!isDown()) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), roleColor(palette(), ColorRole::primaryText, 0.06));
}

} // namespace mirvak
