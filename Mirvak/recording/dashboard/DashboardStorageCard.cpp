/*
 * Builds the storage card from one set of statistics: the total, a proportion bar, a row per kind
 * and the Trash line. The contents are laid out once in the constructor, and nothing here updates
 * them afterwards. The bar and the dots of the rows take their colours from the same function,
 * which lets the rows serve as the bar's legend. Card and bar each keep a copy of the storage
 * records, and both compute rectangles through DashboardRules::barSegments, so what the card
 * reports matches what the bar paints.
 */
#include "Mirvak/recording/dashboard/DashboardStorageCard.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/ui/DashboardColors.h"
#include "Mirvak/recording/dashboard/DashboardRules.h"
#include "Mirvak/recording/dashboard/DashboardValue.h"
#include "MirvakCore/platform/ByteCountText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace mirvak {

namespace {

using Storage = RecordingDashboardStatistics::Storage;

// Kinds without a colour of their own fall back to the secondary text colour.
QColor kindColour(RecordingDashboardStatistics::MediaKind kind, const Theme& theme) {
    const auto colour = DashboardRules::kindColor(kind, theme);
    return colour ? Theme::toQColor(*colour) : DashboardColors::secondary(theme);
}

// The track, and one rectangle per kind with bytes, 1 px apart.
class ProportionBar : public QWidget {
public:
    // Keeps its own copies of the records and the theme, because painting happens long after the
    // constructor's arguments may be gone.
    ProportionBar(std::vector<Storage> storage, const Theme& theme, QWidget* parent)
        : QWidget(parent), storage_(std::move(storage)), theme_(theme) {
        setObjectName("dashboardStorageBar");
        setFixedHeight(12);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath track;
        track.addRoundedRect(QRectF(rect()), 4, 4);
        // The clip rounds the outer corners of the first and last segments, which are plain
        // rectangles. The track painted next stays visible in the 1 px gaps.
        painter.setClipPath(track);
        painter.fillPath(track, DashboardColors::quaternary(theme_));
        const auto segments = DashboardRules::barSegments(storage_, width());
        std::size_t index = 0;
        for (const Storage& record : storage_) {
            // Must skip the same records as barSegments does. `index` counts only records with
            // bytes; a different test here would pair a colour with the wrong segment or read past
            // the end.
            if (record.bytes <= 0) {
                continue;
            }
            painter.fillRect(QRectF(segments[index].first, 0, segments[index].second, height()),
                             kindColour(record.kind, theme_));
            ++index;
        }
    }

private:
    std::vector<Storage> storage_;
    Theme theme_;
};

} // namespace

DashboardStorageCard::DashboardStorageCard(const RecordingDashboardStatistics& stats, bool trashLoading,
                                           const Theme& theme, QWidget* parent)
    : DashboardCard("Library Storage", std::string("Original media on this computer"), nullptr, theme, parent),
      storage_(stats.storage) {
    setObjectName("dashboardStorage");
    // The total comes from mediaBytes, not from adding up the records that the bar and rows show.
    content()->addWidget(new DashboardValue(DashboardRules::byteParts(stats.mediaBytes), 24, theme, this));
    bar_ = new ProportionBar(stats.storage, theme, this);
    content()->addWidget(bar_);
    auto* list = new QVBoxLayout();
    list->setSpacing(0);
    const auto rows = DashboardRules::storageRows(stats.storage);
    QFont digits = textFont(font(), TextStyle::callout);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        auto* row = new QWidget(this);
        row->setObjectName("dashboardStorageRow");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(8);
        auto* dot = new QLabel(row);
        const qreal ratio = devicePixelRatioF();
        // Sized in device pixels and drawn in logical ones: at a ratio of 2 the pixmap is 16 by 16
        // pixels, yet the circle below is still given as 8 by 8. Without the ratio the dot would
        // look blurred on dense screens.
        QPixmap circle(QSize(8, 8) * ratio);
        circle.setDevicePixelRatio(ratio);
        // A new QPixmap holds undefined pixels, so the area around the circle has to be cleared.
        circle.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is handed to the label; a pixmap
            // should not be copied while it is being painted on.
            QPainter painter(&circle);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(kindColour(rows[index].kind, theme));
            painter.drawEllipse(QRectF(0, 0, 8, 8));
        }
        dot->setPixmap(circle);
        line->addWidget(dot);
        const std::string name = DashboardRules::kindName(rows[index].kind);
        line->addWidget(label(name, textFont(font(), TextStyle::callout), DashboardColors::text(theme), row));
        line->addStretch(1);
        const std::string size = ByteCountText::file(rows[index].bytes);
        line->addWidget(label(size, digits, DashboardColors::secondary(theme), row));
        // Gives the row one spoken text, name and size together, as the coloured dot says nothing
        // to a screen reader.
        row->setAccessibleName(QString::fromStdString(name + ", " + size));
        list->addWidget(row);
        // Dividers go between rows only: four rows get three.
        if (index + 1 < rows.size()) {
            list->addWidget(DashboardCard::divider(16, theme, this));
        }
    }
    // Until this call the list layout has no owner; adding it passes it to the card's content
    // layout.
    content()->addLayout(list);
    trash_ = label(DashboardRules::trashLine(stats.trashBytes, trashLoading), textFont(font(), TextStyle::caption),
                   DashboardColors::secondary(theme), this);
    trash_->setObjectName("dashboardTrashLine");
    trash_->setWordWrap(true);
    content()->addWidget(trash_);
}

// Computed from the bar's present width, so the result changes with every resize and means little
// before the card has been laid out.
std::vector<std::pair<double, double>> DashboardStorageCard::barSegments() const {
    return DashboardRules::barSegments(storage_, bar_->width());
}

} // namespace mirvak
