/*
 * Lays out a number badge beside a column of title and detail, and keeps the row's accessible name
 * equal to the two texts joined. The labels themselves store the texts, so detail() and
 * setDetail() work through them. The badge is private to this code and takes its colours from the
 * palette as it paints.
 */
#include "Mirvak/onboarding-views/OnboardingInstructionRow.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/onboarding-views/OnboardingLooks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace mirvak {

namespace {

// The number on a faint circle of 28 × 28.
class NumberBadge : public QWidget {
public:
    NumberBadge(std::int64_t number, QWidget* parent) : QWidget(parent), text_(QString::number(number)) {
        setFixedSize(28, 28);
        setFont(textFont(font(), TextStyle::callout, QFont::DemiBold));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OnboardingLooks::quaternaryFill(palette()));
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

} // namespace

OnboardingInstructionRow::OnboardingInstructionRow(std::int64_t number, const QString& title, const QString& detail,
                                                   QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)), detail_(OnboardingLooks::wrappingLabel(detail, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Top alignment keeps the badge beside the title when the detail wraps to several lines.
    row->addWidget(new NumberBadge(number, this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    // Plain text shows markup characters in a title as they are; wrappingLabel() does the same for
    // the detail.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(textFont(font(), TextStyle::headline));
    detail_->setFont(textFont(font(), TextStyle::callout));
    setTextColor(detail_, ColorRole::secondaryText);
    column->addWidget(title_);
    column->addWidget(detail_);
    row->addLayout(column, 1);
    setAccessibleName(title + ", " + detail);
}

void OnboardingInstructionRow::setDetail(const QString& detail) {
    detail_->setText(detail);
    // The accessible name is a copy, so it must be rebuilt here or screen readers would go on
    // reading the old detail.
    setAccessibleName(title_->text() + ", " + detail);
}

QString OnboardingInstructionRow::detail() const { return detail_->text(); }

} // namespace mirvak
