/*
 * Builds the whole card in the constructor as a column of header, content layout and stretch,
 * leaving paintEvent only the surface behind them. The owner fills the content layout afterwards
 * through content().
 */
#include "Mirvak/insights/DigestCard.h"

#include "Mirvak/ui/CardSurface.h"
#include "Mirvak/ui/DashboardColors.h"
#include "Mirvak/ui/LineLimitedLabel.h"
#include "Mirvak/ui/TextStyle.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace mirvak {

DigestCard::DigestCard(const std::string& title, const std::optional<std::string>& subtitle, const Theme& theme,
                       QWidget* parent)
    : QFrame(parent), theme_(theme) {
    setObjectName("digestCard");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    // A layout of its own keeps the 2 px between title and subtitle apart from the column's 14 px.
    auto* header = new QVBoxLayout();
    header->setSpacing(2);
    title_ = new QLabel(QString::fromStdString(title), this);
    title_->setObjectName("digestCardTitle");
    // Without this, QLabel could take a title that looks like markup for rich text.
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setFont(textFont(font(), TextStyle::headline));
    setTextColor(title_, DashboardColors::text(theme));
    header->addWidget(title_);
    // With no subtitle, subtitle_ stays null and subtitleLabel() returns null; an empty string
    // still makes a label.
    if (subtitle) {
        subtitle_ = new LineLimitedLabel(1, this);
        subtitle_->setObjectName("digestCardSubtitle");
        subtitle_->setFont(textFont(font(), TextStyle::subheadline));
        setTextColor(subtitle_, DashboardColors::secondary(theme));
        subtitle_->setText(QString::fromStdString(*subtitle));
        header->addWidget(subtitle_);
    }
    column->addLayout(header);
    content_ = new QVBoxLayout();
    content_->setSpacing(0);
    column->addLayout(content_);
    column->addStretch(1);
    setAccessibleName(QString::fromStdString(title));
}

void DigestCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CardSurface::paint(painter, QRectF(rect()), theme_);
}

} // namespace mirvak
