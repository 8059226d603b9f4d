/*
 * Shows a meeting's preview image at a fixed aspect ratio, or a symbol and a caption while there
 * is none. Showing the widget, or giving a visible one a new id or revision, starts a load: the
 * old image is dropped, the loader is asked with a stop token, and the answer is stored and
 * painted on the GUI thread. Hiding or destroying the widget requests a stop. Each load has its
 * own stop source, by which a late answer is told from the current one.
 */
#include "Mirvak/archive/ArchiveThumbnailView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/archive/ArchivePreviewLoader.h"
#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace mirvak {

// Nothing is requested yet; the first load waits for showEvent(), so a widget that is never shown
// asks for no preview.
ArchiveThumbnailView::ArchiveThumbnailView(ArchiveEntry entry, std::int64_t revision, ArchivePreviewLoader* loader,
                                           QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), revision_(revision),
      loader_(loader) {
    setObjectName("archiveThumbnail");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    updateAccessibleName();
}

ArchiveThumbnailView::~ArchiveThumbnailView() {
    cancel();
}

// Id "m1" at revision 3 gives "m1:3". Entries with equal keys count as having the same picture, so
// a changed title alone starts no load.
std::string ArchiveThumbnailView::loadKey(const ArchiveEntry& entry, std::int64_t revision) {
    return entry.id() + ":" + std::to_string(revision);
}

// `loaded` means that the loader has answered. It matters only for entries with a video source.
std::string ArchiveThumbnailView::placeholderText(const ArchiveEntry& entry, bool loaded) {
    if (!entry.hasVideoSource()) {
        return "Audio recording";
    }
    return loaded ? "Preview unavailable" : "Recording preview";
}

const char* ArchiveThumbnailView::placeholderSymbol(const ArchiveEntry& entry) {
    return entry.hasVideoSource() ? "video" : "waveform";
}

std::string ArchiveThumbnailView::accessibleLabel(const ArchiveEntry& entry, bool hasImage, bool loaded) {
    if (hasImage) {
        return "Recording preview: " + entry.displayTitle();
    }
    return placeholderText(entry, loaded) + ": " + entry.displayTitle();
}

// Static, with all its state passed in, so it can paint a tile without a widget of this class. The
// tile is the largest of the fixed ratio that fits, centred: with a ratio of 2, bounds of 200 by
// 80 would need a height of 100, so the tile becomes 160 by 80 with 20 free on either side.
void ArchiveThumbnailView::paint(QPainter& painter, const QRectF& bounds, const QWidget& style,
                                 const ArchiveEntry& entry, const QImage* image, bool loaded) {
    QSizeF size(bounds.width(), bounds.width() / aspectRatio);
    if (size.height() > bounds.height()) {
        size = QSizeF(bounds.height() * aspectRatio, bounds.height());
    }
    const QRectF tile(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
    painter.save();
    // Intersecting keeps a clip the caller has set; restore() at the end brings it back.
    painter.setClipRect(tile, Qt::IntersectClip);
    QColor fill = style.palette().color(QPalette::WindowText);
    fill.setAlphaF(0.07f); // the fourth level of fill
    painter.fillRect(tile, fill);
    if (image && !image->isNull()) {
        // Fill the tile, aspect kept, the overflow cut off.
        const QSizeF drawn = QSizeF(image->size()).scaled(tile.size(), Qt::KeepAspectRatioByExpanding);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Centring cuts the overflow evenly: a square image in a 160 by 80 tile is drawn 160 by
        // 160 and loses 40 above and 40 below.
        painter.drawImage(QRectF(tile.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), *image);
    } else {
        QColor secondary = style.palette().color(QPalette::WindowText);
        secondary.setAlphaF(0.55f);
        const QRectF inner = tile.adjusted(8, 8, -8, -8);
        QFont caption = textFont(style.font(), TextStyle::caption);
        const QFontMetricsF metrics(caption);
        // The lower limit also covers a font sized in pixels, for which pointSizeF() is -1.
        const int symbolSide = std::max(12, static_cast<int>(std::round(textFont(style.font(), TextStyle::title).pointSizeF())));
        // Symbol, gap of 7 and one text line are centred as one block: 22 + 7 + 13 = 42 in an
        // inner height of 74 starts 16 below its top.
        const double blockHeight = symbolSide + 7 + metrics.height();
        const double top = inner.center().y() - blockHeight / 2;
        const QPixmap symbol =
            SymbolIcon::tinted(placeholderSymbol(entry), symbolSide, painter.device()->devicePixelRatioF(), secondary);
        if (!symbol.isNull()) {
            // The target is in logical units and the source in the pixmap's own pixels, which
            // differ on a high-density screen.
            painter.drawPixmap(QRectF(inner.center().x() - symbolSide / 2.0, top, symbolSide, symbolSide), symbol,
                               QRectF(symbol.rect()));
        }
        painter.setFont(caption);
        painter.setPen(secondary);
        const QString text = QString::fromStdString(placeholderText(entry, loaded));
        painter.drawText(QRectF(inner.left(), top + symbolSide + 7, inner.width(), metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, metrics.elidedText(text, Qt::ElideRight, inner.width()));
    }
    painter.restore();
}

int ArchiveThumbnailView::heightForWidth(int width) const {
    return static_cast<int>(std::round(width / aspectRatio));
}

QSize ArchiveThumbnailView::sizeHint() const {
    return QSize(160, heightForWidth(160));
}

void ArchiveThumbnailView::setEntry(ArchiveEntry entry, std::int64_t revision) {
    // Compared before the members are overwritten. A hidden widget only stores the new entry, as
    // showEvent() loads it later.
    const bool newKey = loadKey(entry, revision) != loadKey(entry_, revision_);
    entry_ = std::move(entry);
    revision_ = revision;
    updateAccessibleName();
    if (newKey && isVisible()) {
        load();
    }
    update();
}

void ArchiveThumbnailView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), *this, entry_, thumbnail_ ? &*thumbnail_ : nullptr, loaded_);
}

void ArchiveThumbnailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load();
}

void ArchiveThumbnailView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    cancel();
}

void ArchiveThumbnailView::cancel() {
    if (running_) {
        // Copies of a stop source share one state, so the copy held by the pending callback sees
        // this request after running_ is dropped.
        running_->request_stop();
        running_.reset();
    }
}

void ArchiveThumbnailView::load() {
    cancel();
    thumbnail_.reset();
    loaded_ = false;
    updateAccessibleName();
    update();
    if (!loader_) {
        return; // no previews: the placeholder stays
    }
    running_ = std::make_unique<std::stop_source>();
    // This copy marks the callback's own load, even when running_ already belongs to a newer one.
    const std::stop_source request = *running_;
    continueOnGuiThread(this, loader_->thumbnail(entry_, revision_, request.get_token()),
                        [this, request](std::future<std::optional<QImage>> answer) {
                            if (request.stop_requested()) {
                                return; // hidden, or a newer key asked meanwhile
                            }
                            thumbnail_ = answer.get();
                            // Set for an empty answer too, which turns the caption from "Recording
                            // preview" into "Preview unavailable".
                            loaded_ = true;
                            running_.reset();
                            updateAccessibleName();
                            update();
                        });
}

// Has to follow each change of entry_, thumbnail_ or loaded_, since the label is built from all
// three.
void ArchiveThumbnailView::updateAccessibleName() {
    setAccessibleName(QString::fromStdString(accessibleLabel(entry_, thumbnail_.has_value(), loaded_)));
}

} // namespace mirvak
