/*
 * Lays out a card as a column of header, content and stretch, and paints the card surface behind
 * it. The constructor sets header_ before it calls setAccessory, which adds to that row; the owner
 * then fills content(). The static helpers make labels and separators that carry their colour in
 * their own palette.
 */
#include "Mirvak/recording/dashboard/DashboardCard.h"

#include "Mirvak/ui/CardSurface.h"
#include "Mirvak/ui/DashboardColors.h"
#include "Mirvak/ui/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace mirvak {

DashboardCard::DashboardCard(const std::string& title, const std::optional<std::string>& subtitle, QWidget* accessory,
                             const Theme& theme, QWidget* parent)
    : QFrame(parent), theme_(theme) {
    // As tall as its content where it stands alone; a row of cards makes
    // both as tall as the taller.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    auto* header = new QHBoxLayout();
    header_ = header;
    header->setSpacing(12);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    title_ = label(title, textFont(font(), TextStyle::headline), DashboardColors::text(theme), this);
    title_->setObjectName("dashboardCardTitle");
    titles->addWidget(title_);
    if (subtitle) {
        subtitle_ = label(*subtitle, textFont(font(), TextStyle::subheadline), DashboardColors::secondary(theme), this);
        subtitle_->setObjectName("dashboardCardSubtitle");
        titles->addWidget(subtitle_);
    }
    header->addLayout(titles, 1);
    column->addLayout(header);
    setAccessory(accessory);
    content_ = new QVBoxLayout();
    content_->setSpacing(10);
    column->addLayout(content_);
    // Takes up spare height; without it a card stretched to match a taller neighbour would spread
    // the height over its header and content.
    column->addStretch(1);
    setAccessibleName(QString::fromStdString(title));
}

// Takes ownership of the accessory. Null adds nothing, and a later call adds a further control
// beside the earlier one instead of replacing it.
void DashboardCard::setAccessory(QWidget* accessory) {
    if (accessory) {
        accessory->setParent(this);
        header_->addWidget(accessory, 0, Qt::AlignTop | Qt::AlignRight);
    }
}

QLabel* DashboardCard::label(const std::string& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* shown = new QLabel(QString::fromStdString(text), parent);
    shown->setFont(font);
    // Keeps a text such as "<b>Plan</b>" as typed, where the default would detect markup and
    // format it.
    shown->setTextFormat(Qt::PlainText);
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, colour);
    shown->setPalette(palette);
    return shown;
}

QWidget* DashboardCard::divider(int inset, const Theme& theme, QWidget* parent) {
    auto* holder = new QWidget(parent);
    holder->setObjectName("dashboardDivider");
    holder->setFixedHeight(1);
    auto* row = new QHBoxLayout(holder);
    // The inset is the holder's left margin, so the holder itself can span the full width of a
    // column.
    row->setContentsMargins(inset, 0, 0, 0);
    auto* line = new QFrame(holder);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, DashboardColors::separator(theme));
    line->setPalette(palette);
    // A child widget doesn't fill its background by itself; with this it is filled with the Window
    // colour set above, which is the line.
    line->setAutoFillBackground(true);
    row->addWidget(line);
    return holder;
}

// Runs long after construction, so it uses the card's own theme_ and not the constructor's
// argument.
void DashboardCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CardSurface::paint(painter, QRectF(rect()), theme_);
}

} // namespace mirvak
