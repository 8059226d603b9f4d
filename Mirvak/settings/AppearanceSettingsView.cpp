/*
 * Builds the wallpaper pane and paints its swatches. A click on a swatch writes the choice to the
 * shared WallpaperSetting, and refresh() then passes the theme and the selected state to every
 * swatch through setLook(), which repaints it. The setting's change signal leads to the same
 * refresh(), so the swatches hold no choice of their own. Separately, a resize of the grid reaches
 * layOutSwatches() through the event filter, which rearranges the swatches only when the number of
 * columns changes.
 */
#include "Mirvak/settings/AppearanceSettingsView.h"

#include "Mirvak/ui/CheckableButtonAccessible.h"
#include "Mirvak/ui/FocusRing.h"
#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/settings/SettingsPaneStyle.h"
#include "Mirvak/ui/AppWallpaperView.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/WallpaperSetting.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace mirvak {

namespace {

// The title is a string view, which need not end in a null byte, so its length is passed along.
QString accessibleNameOf(AppWallpaper::Choice wallpaper) {
    return QString::fromUtf8(AppWallpaper::title(wallpaper).data(), qsizetype(AppWallpaper::title(wallpaper).size())) +
           " wallpaper";
}

} // namespace

// The swatch doesn't know the setting: a click only runs `select`, and the owner answers with
// setLook(). Its width follows the grid column while its height stays at the size hint.
WallpaperSwatch::WallpaperSwatch(AppWallpaper::Choice wallpaper, std::function<void()> select, QWidget* parent)
    : QAbstractButton(parent), wallpaper_(wallpaper) {
    const std::string_view title = AppWallpaper::title(wallpaper);
    setText(QString::fromUtf8(title.data(), qsizetype(title.size())));
    setObjectName(QString::fromUtf8(AppWallpaper::rawValue(wallpaper).data()) + "Swatch");
    setAccessibleName(accessibleNameOf(wallpaper));
    setCheckable(true);
    CheckableButtonAccessible::install(this);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [select = std::move(select)] { select(); });
}

void WallpaperSwatch::setLook(const Theme& theme, bool isSelected) {
    // A copy, so that painting doesn't depend on the setting, which may be gone by then.
    theme_ = theme;
    selected_ = isSelected;
    // A click toggles a checkable button; the stored choice decides.
    setChecked(isSelected);
    update();
}

// The height is the preview, the gap and one caption line: with a 16-pixel line, 68 + 6 + 16 = 90.
// layOutSwatches() relies on this value for the height of the grid.
QSize WallpaperSwatch::sizeHint() const {
    const QFontMetrics metrics(textFont(font(), TextStyle::caption));
    return {AppearanceSettingsView::minimumColumnWidth, previewHeight + titleSpacing + metrics.height()};
}

QSize WallpaperSwatch::minimumSizeHint() const { return sizeHint(); }

void WallpaperSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette colours = theme_.windowPalette();
    const QRectF preview(0, 0, width(), previewHeight);
    QPainterPath shape;
    shape.addRoundedRect(preview, cornerRadius, cornerRadius);

    painter.fillPath(shape, colours.color(QPalette::Window));
    // The clip keeps the wallpaper inside the rounded corners. It must be undone before the ring
    // and the title are drawn, since the title lies outside the shape.
    painter.save();
    painter.setClipPath(shape);
    // Previews show even where the window keeps its opaque background:
    // the pane is where the user sees what each one looks like.
    AppWallpaperView::paint(painter, wallpaper_, theme_.scheme, preview.size());
    painter.restore();
    if (wallpaper_ == AppWallpaper::Choice::none) {
        const int side = QFontMetrics(font()).height() * 3 / 2;
        const QPixmap symbol = SymbolIcon::tinted("circle.slash", side, devicePixelRatioF(),
                                                  colours.color(QPalette::PlaceholderText));
        if (!symbol.isNull()) {
            // The pixmap's size is in device pixels, but the painter works in logical ones: 50
            // pixels at a ratio of 2 are centred as 25.
            const QSizeF drawn = QSizeF(symbol.size()) / symbol.devicePixelRatio();
            painter.drawPixmap(QPointF(preview.center().x() - drawn.width() / 2, preview.center().y() - drawn.height() / 2),
                               symbol);
        }
    }

    // The ring lies inside the shape: inset by half its width.
    const double lineWidth = selected_ ? 2.5 : 1.0;
    QColor ring = colours.color(QPalette::WindowText);
    if (selected_) {
        ring = Theme::toQColor(theme_.accent());
    } else {
        ring.setAlphaF(0.12f);
    }
    QPen pen(ring, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The corner radius shrinks by the same amount, so that the stroke's outer edge follows the
    // preview's corners: selected, the inset is 1.25 and the radius 8.75.
    const double inset = lineWidth / 2;
    painter.drawRoundedRect(preview.adjusted(inset, inset, -inset, -inset), cornerRadius - inset, cornerRadius - inset);

    painter.setFont(textFont(font(), TextStyle::caption));
    painter.setPen(colours.color(selected_ ? QPalette::WindowText : QPalette::PlaceholderText));
    const QRectF titleRect(0, previewHeight + titleSpacing, width(), height() - previewHeight - titleSpacing);
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop, text());
    // Around the preview and its name, so that it stays apart from the
    // chosen one's ring.
    FocusRing::paintOver(painter, *this, cornerRadius);
}

// The swatches must exist before layOutSwatches() places them and refresh() gives them their look.
// Until then they have a parent but no place in the grid layout.
AppearanceSettingsView::AppearanceSettingsView(WallpaperSetting& setting, QWidget* parent)
    : QWidget(parent), setting_(&setting) {
    setObjectName("appearanceSettings");
    QVBoxLayout* column = settings_style::scrollingColumn(this);
    QVBoxLayout* rows = nullptr;
    QWidget* section = settings_style::section("Wallpaper", column->parentWidget(), rows);
    column->addWidget(section);

    grid_ = new QWidget(section);
    grid_->setObjectName("wallpaperGrid");
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 6, 0, 6);
    gridLayout_->setHorizontalSpacing(spacing);
    gridLayout_->setVerticalSpacing(spacing);
    for (AppWallpaper::Choice wallpaper : AppWallpaper::allCases) {
        auto* swatch = new WallpaperSwatch(
            wallpaper,
            [this, wallpaper] {
                // The setting is owned elsewhere and may be destroyed before the pane; the guarded
                // pointer is then null, and a click or a refresh() does nothing.
                if (setting_) {
                    setting_->setWallpaper(wallpaper);
                }
                // Also when nothing changed: the click unticked the button.
                refresh();
            },
            grid_);
        swatches_.push_back(swatch);
    }
    rows->addWidget(grid_);
    grid_->installEventFilter(this);

    QLabel* footer = settings_style::caption(
        QString::fromUtf8("Shown behind the main window. Each wallpaper adapts to light and dark appearance. High "
                          "Contrast and your desktop\u2019s high-contrast setting keep native opaque backgrounds "
                          "instead."),
        section);
    footer->setObjectName("wallpaperFooter");
    rows->addWidget(footer);
    column->addStretch(1);

    connect(setting_, &WallpaperSetting::changed, this, &AppearanceSettingsView::refresh);
    layOutSwatches();
    refresh();
}

WallpaperSwatch* AppearanceSettingsView::swatch(AppWallpaper::Choice wallpaper) const {
    for (WallpaperSwatch* swatch : swatches_) {
        if (swatch->wallpaper() == wallpaper) {
            return swatch;
        }
    }
    return nullptr;
}

int AppearanceSettingsView::columnsFor(int width) {
    return settings_style::adaptiveColumns(width, minimumColumnWidth, spacing);
}

void AppearanceSettingsView::refresh() {
    if (!setting_) {
        return;
    }
    const AppWallpaper::Choice current = setting_->wallpaper();
    for (WallpaperSwatch* swatch : swatches_) {
        swatch->setLook(setting_->theme(), swatch->wallpaper() == current);
    }
}

// Watches the grid, not the pane, because the grid's own width decides the columns. The event is
// passed on, so the grid still handles its resize.
bool AppearanceSettingsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::Resize) {
        layOutSwatches();
    }
    return QWidget::eventFilter(watched, event);
}

void AppearanceSettingsView::layOutSwatches() {
    // Before the first layout the grid may have no width, so 640 stands in. Four columns of 120
    // with three gaps of 14 take 522 pixels there, and five would take 656.
    const int columns = columnsFor(grid_->width() > 0 ? grid_->width() : 640);
    // Setting the fixed height below resizes the grid and leads back here; the unchanged column
    // count ends that round.
    if (columns == columns_) {
        return;
    }
    columns_ = columns;
    for (WallpaperSwatch* swatch : swatches_) {
        gridLayout_->removeWidget(swatch);
    }
    // A grid layout never reduces its column count, so columns left from a wider layout would keep
    // their stretch and take width from the ones in use.
    for (int column = 0; column < gridLayout_->columnCount(); ++column) {
        gridLayout_->setColumnStretch(column, 0);
    }
    for (std::size_t i = 0; i < swatches_.size(); ++i) {
        // Fills row by row: with 4 columns, index 6 goes to row 1, column 2.
        gridLayout_->addWidget(swatches_[i], int(i) / columns, int(i) % columns);
    }
    for (int column = 0; column < columns; ++column) {
        gridLayout_->setColumnStretch(column, 1);
    }
    // The grid keeps the rows of an earlier, narrower layout in its hints.
    const int rows = (int(swatches_.size()) + columns - 1) / columns;
    // The row count above rounds up, so 10 swatches in 4 columns need 3 rows. At 90 pixels each,
    // with two gaps of 14 and margins of 6 above and below, the grid is 310 high. This needs at
    // least one swatch.
    const QMargins margins = gridLayout_->contentsMargins();
    grid_->setFixedHeight(rows * swatches_.front()->sizeHint().height() + (rows - 1) * spacing + margins.top() +
                          margins.bottom());
}

} // namespace mirvak
