#include "Mirvak/recording/dashboard/DashboardCard.h"

#include "Mirvak/recording/dashboard/DashboardColors.h"
#include "Mirvak/ui/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <map>
#include <tuple>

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
    column->addStretch(1);
    setAccessibleName(QString::fromStdString(title));
}

void DashboardCard::setAccessory(QWidget* accessory) {
    if (accessory) {
        accessory->setParent(this);
        header_->addWidget(accessory, 0, Qt::AlignTop | Qt::AlignRight);
    }
}

namespace {

constexpr qreal surfaceRadius = 12;
// The corner square of the cached surface: the radius, the border and a
// margin, so that the tile's middle row and column are straight edge.
constexpr int surfaceCorner = 16;

void paintSurfacePath(QPainter& painter, const QRectF& shape, const QColor& fill, const QColor& border) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The border is stroked inside the edge.
    path.addRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), surfaceRadius, surfaceRadius);
    painter.fillPath(path, fill);
    // Half a pixel would vanish on a screen at scale 1; one device pixel
    // is the thinnest line that shows.
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
    painter.restore();
}

// The smallest surface, drawn once for its colours and scale: a larger
// one is its corners, its edges stretched and a filled middle. Stroking
// a card-sized rounded shape on every paint cost most of a resize.
const QPixmap& surfaceTile(const QColor& fill, const QColor& border, int ratio) {
    static std::map<std::tuple<QRgb, QRgb, int>, QPixmap> tiles;
    const auto key = std::make_tuple(fill.rgba(), border.rgba(), ratio);
    auto found = tiles.find(key);
    if (found == tiles.end()) {
        if (tiles.size() > 32) {
            tiles.clear();
        }
        const int side = 2 * surfaceCorner + 1;
        QPixmap tile(side * ratio, side * ratio);
        tile.setDevicePixelRatio(ratio);
        tile.fill(Qt::transparent);
        QPainter painter(&tile);
        paintSurfacePath(painter, QRectF(0, 0, side, side), fill, border);
        painter.end();
        found = tiles.emplace(key, std::move(tile)).first;
    }
    return found->second;
}

} // namespace

void DashboardCard::paintSurface(QPainter& painter, const QRectF& shape, const Theme& theme) {
    const QColor fill = DashboardColors::controlBackground(theme);
    QColor border = DashboardColors::separator(theme);
    border.setAlphaF(border.alphaF() * 0.6f);
    const QRect whole = shape.toRect();
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int ratio = static_cast<int>(scale);
    const int side = 2 * surfaceCorner + 1;
    // Whole pixels at a whole scale, unrotated: anything else is drawn as
    // it is.
    if (QRectF(whole) != shape || ratio < 1 || ratio != scale || whole.width() < side || whole.height() < side ||
        painter.transform().type() > QTransform::TxTranslate) {
        paintSurfacePath(painter, shape, fill, border);
        return;
    }
    const QPixmap& tile = surfaceTile(fill, border, ratio);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const int c = surfaceCorner;
    const int middleWidth = whole.width() - 2 * c;
    const int middleHeight = whole.height() - 2 * c;
    // Source pieces in the tile's device pixels: 0..c, the one middle
    // pixel, c+1..side.
    const auto source = [&](int x, int y, int w, int h) { return QRect(x * ratio, y * ratio, w * ratio, h * ratio); };
    const int left = whole.left();
    const int top = whole.top();
    const int right = whole.right() + 1 - c;
    const int bottom = whole.bottom() + 1 - c;
    painter.drawPixmap(QRect(left, top, c, c), tile, source(0, 0, c, c));
    painter.drawPixmap(QRect(right, top, c, c), tile, source(c + 1, 0, c, c));
    painter.drawPixmap(QRect(left, bottom, c, c), tile, source(0, c + 1, c, c));
    painter.drawPixmap(QRect(right, bottom, c, c), tile, source(c + 1, c + 1, c, c));
    painter.drawPixmap(QRect(left + c, top, middleWidth, c), tile, source(c, 0, 1, c));
    painter.drawPixmap(QRect(left + c, bottom, middleWidth, c), tile, source(c, c + 1, 1, c));
    painter.drawPixmap(QRect(left, top + c, c, middleHeight), tile, source(0, c, c, 1));
    painter.drawPixmap(QRect(right, top + c, c, middleHeight), tile, source(c + 1, c, c, 1));
    painter.fillRect(QRect(left + c, top + c, middleWidth, middleHeight), fill);
    painter.restore();
}

QLabel* DashboardCard::label(const std::string& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* shown = new QLabel(QString::fromStdString(text), parent);
    shown->setFont(font);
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
    row->setContentsMargins(inset, 0, 0, 0);
    auto* line = new QFrame(holder);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, DashboardColors::separator(theme));
    line->setPalette(palette);
    line->setAutoFillBackground(true);
    row->addWidget(line);
    return holder;
}

void DashboardCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSurface(painter, QRectF(rect()), theme_);
}

} // namespace mirvak
