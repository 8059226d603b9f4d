/*
 * Builds a wrapping strip of capsules from a list of filler words. The constructor keeps the list,
 * makes one capsule widget per entry and hands it to the flow layout, which from then on holds the
 * order; chips() reads the widgets back from that layout. A capsule sets up its two labels once
 * and paints its own background behind them.
 */
#include "Mirvak/meeting/FillerChips.h"

#include "Mirvak/ui/FlowLayout.h"
#include "Mirvak/meeting/MeetingInsightsContentRules.h"
#include "Mirvak/ui/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace mirvak {

namespace {

// One capsule: the word, then "×" and the count in the secondary colour,
// padded 10 points at the sides and 4 above and below, on the quaternary
// fill at 70 %.
class FillerChip : public QWidget {
public:
    FillerChip(const MeetingInsights::Filler& filler, QWidget* parent) : QWidget(parent) {
        setObjectName("fillerChip");
        setAccessibleName(QString::fromStdString(MeetingInsightsContentRules::chipName(filler)));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 4, 10, 4);
        row->setSpacing(4);
        const QFont callout = textFont(font(), TextStyle::callout);
        auto* word = new QLabel(QString::fromStdString(filler.word), this);
        // Plain text keeps a word that contains markup characters from being rendered as rich
        // text.
        word->setTextFormat(Qt::PlainText);
        word->setFont(callout);
        auto* count = new QLabel(QString::fromUtf8("\u00D7") + QString::number(filler.count), this);
        count->setFont(callout);
        count->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(word);
        row->addWidget(count);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::WindowText);
        // The quaternary fill of the text colour, at 70 %.
        fill.setAlphaF(0.10 * 0.7);
        const QRectF bounds = QRectF(rect());
        // Half the height gives fully round ends: a chip 24 high gets corners of radius 12.
        const double radius = bounds.height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(bounds, radius, radius);
    }
};

} // namespace

FillerChips::FillerChips(std::vector<MeetingInsights::Filler> fillers, QWidget* parent)
    : QWidget(parent), fillers_(std::move(fillers)) {
    setObjectName("fillerChips");
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height depends on how many rows the width allows, so a parent layout has to ask for it
    // per width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* layout = new FlowLayout(spacing, this);
    // Walks the member, since the parameter was moved from in the initializer list.
    for (const auto& filler : fillers_) {
        layout->addWidget(new FillerChip(filler, this));
    }
}

std::vector<QWidget*> FillerChips::chips() const {
    std::vector<QWidget*> list;
    for (int i = 0; layout() && i < layout()->count(); ++i) {
        list.push_back(layout()->itemAt(i)->widget());
    }
    return list;
}

} // namespace mirvak
