/*
 * Shows a person's roles as a row of small tinted symbols, with the titles beside them or as
 * tooltips. The constructor builds one label per entry, and paintSymbols() fills them by index, so
 * symbols_ and entries_ must keep the same length and order. It runs again when the palette or
 * font changes.
 */
#include "Mirvak/explore-views/RoleIcons.h"

#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace mirvak {

// The table sets the order, whatever way the roles were combined: mentioned with spoke gives
// "Spoke", then "Mentioned". No roles give an empty list and an empty row.
std::vector<RoleIcons::Entry> RoleIcons::entries(ExplorePerson::Role roles) {
    static const Entry table[] = {
        {ExplorePerson::Role::spoke, "Spoke", "waveform"},
        {ExplorePerson::Role::attended, "Attended", "calendar"},
        {ExplorePerson::Role::mentioned, "Mentioned", "text.bubble"},
    };
    std::vector<Entry> result;
    for (const Entry& entry : table) {
        if (roles.contains(entry.role)) {
            result.push_back(entry);
        }
    }
    return result;
}

RoleIcons::RoleIcons(ExplorePerson::Role roles, bool showsTitles, QWidget* parent)
    : QWidget(parent), roles_(roles), showsTitles_(showsTitles), entries_(entries(roles)) {
    setObjectName("roleIcons");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (const Entry& entry : entries_) {
        auto* symbol = new QLabel(this);
        symbol->setObjectName(QString::fromStdString("role." + entry.symbol));
        const QString title = QString::fromStdString(entry.title);
        if (showsTitles_) {
            // The title beside it reads the role.
            symbol->setAccessibleName(QString());
            auto* label = new QLabel(title, this);
            setTextColor(label, ColorRole::secondaryText);
            auto* pair = new QHBoxLayout;
            pair->setSpacing(4);
            pair->addWidget(symbol, 0, Qt::AlignVCenter);
            pair->addWidget(label, 0, Qt::AlignVCenter);
            row->addLayout(pair);
            titles_.push_back(label);
        } else {
            // With no title beside it, the symbol itself has to carry the role's name for the
            // pointer and for screen readers.
            symbol->setToolTip(title);
            symbol->setAccessibleName(title);
            row->addWidget(symbol, 0, Qt::AlignVCenter);
        }
        symbols_.push_back(symbol);
    }
    paintSymbols();
}

void RoleIcons::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Colour and size are fixed in the pixmaps, so they have to be made anew.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        paintSymbols();
    }
}

void RoleIcons::paintSymbols() {
    // Two pixels less than the text height, but at least 12: a height of 17 gives 15, a height of
    // 13 gives 12 instead of 11.
    const int side = std::max(12, fontMetrics().height() - 2);
    const QColor color = roleColor(palette(), ColorRole::secondaryText);
    for (std::size_t index = 0; index < symbols_.size(); ++index) {
        QPixmap pixmap = SymbolIcon::tinted(entries_[index].symbol, side, devicePixelRatioF(), color);
        if (pixmap.isNull()) {
            // No icon in the desktop's theme: the title stands in.
            symbols_[index]->setText(showsTitles_ ? QString() : QString::fromStdString(entries_[index].title));
        } else {
            symbols_[index]->setPixmap(pixmap);
        }
        symbols_[index]->setFixedSize(pixmap.isNull() ? symbols_[index]->sizeHint() : QSize(side, side));
    }
}

} // namespace mirvak
