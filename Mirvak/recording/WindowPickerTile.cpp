/*
 * Draws one window of the picker as a card: a preview box on top, with the icon, title and
 * application below. The owner pushes values in through setState(), which stores them, updates the
 * checked state, the accessible description and the spinner, and schedules a repaint. A click just
 * calls the select callback; the tile looks selected once setState() says so. While a preview is
 * awaited, a timer advances spinnerStep_ and repaints.
 */
#include "Mirvak/recording/WindowPickerTile.h"
#include "Mirvak/ui/FocusRing.h"

#include "Mirvak/recording/RecordingStyle.h"
#include "Mirvak/ui/CheckableButtonAccessible.h"
#include "Mirvak/ui/TextStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace mirvak {

namespace {

// The header's height repeats this padding as plain 10s, so the two must change together.
constexpr int padding = 10;
constexpr int iconSide = 26;

} // namespace

WindowPickerTile::WindowPickerTile(WindowPickerItem item, std::function<void()> select, QWidget* parent)
    : QAbstractButton(parent), item_(std::move(item)) {
    const QString title = QString::fromStdString(item_.window.title);
    const QString app = QString::fromStdString(item_.window.app);
    setObjectName("window-picker-tile");
    setAccessibleName(title + ", " + app);
    setToolTip(app + " · " + title);
    // The selected state is what a screen reader announces as checked.
    setCheckable(true);
    CheckableButtonAccessible::install(this);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // A checkable button flips its checked state before it emits clicked(). The handler sets it
    // back, so the state follows isSelected_ and changes for good through setState() alone.
    connect(this, &QAbstractButton::clicked, this, [this, select = std::move(select)] {
        // A click on the selected tile keeps it selected.
        setChecked(isSelected_);
        select();
    });
    spinner_ = new QTimer(this);
    // Twelve steps of 80 ms make one turn in just under a second.
    spinner_->setInterval(80);
    connect(spinner_, &QTimer::timeout, this, [this] {
        spinnerStep_ = (spinnerStep_ + 1) % 12;
        update();
    });
    // A new tile has no picture and previews count as on, so it starts out loading and the spinner
    // runs until setState() says otherwise.
    updateSpinner();
}

QSize WindowPickerTile::sizeHint() const { return QSize(210, height); }

// The order decides: a picture hides every caption, and previews being off outranks a recorded
// failure.
QString WindowPickerTile::previewCaption() const {
    if (!thumbnail_.isNull()) {
        return {};
    }
    if (!previewsEnabled_) {
        return "Audio source";
    }
    return previewUnavailable_ ? "Preview unavailable" : QString();
}

void WindowPickerTile::setState(const QImage& thumbnail, bool previewUnavailable, bool isSelected,
                                bool previewsEnabled) {
    // Copies of one QImage share a cache key, so this compares identity without reading pixels.
    // Equal pixels in separate images count as a change, which costs no more than a repaint.
    const bool sameImage = thumbnail.cacheKey() == thumbnail_.cacheKey() || (thumbnail.isNull() && thumbnail_.isNull());
    if (sameImage && previewUnavailable == previewUnavailable_ && isSelected == isSelected_ &&
        previewsEnabled == previewsEnabled_) {
        return;
    }
    // The fields are stored first because previewCaption() and updateSpinner() below read them.
    thumbnail_ = thumbnail;
    previewUnavailable_ = previewUnavailable;
    isSelected_ = isSelected;
    previewsEnabled_ = previewsEnabled;
    setChecked(isSelected);
    // No caption and no picture means the preview is still on its way. With a picture the
    // description becomes empty.
    setAccessibleDescription(previewCaption().isEmpty() && thumbnail_.isNull() ? "Loading preview" : previewCaption());
    updateSpinner();
    update();
}

void WindowPickerTile::updateSpinner() {
    const bool loading = thumbnail_.isNull() && previewsEnabled_ && !previewUnavailable_;
    // Starting a running timer would restart its interval, so an active one is left alone.
    if (loading && !spinner_->isActive()) {
        spinner_->start();
    } else if (!loading) {
        spinner_->stop();
    }
}

void WindowPickerTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = QRectF(rect());
    const QColor accent = roleColor(palette(), ColorRole::accent);

    // The card: an accent wash and outline when selected, a quiet outline
    // otherwise.
    const double line = isSelected_ ? 2 : 1;
    // A pen paints half its width on either side of the path. Moving the card in by half a line
    // keeps the outline inside the widget: with a 2-point line the path sits at 1 and the stroke
    // covers 0 to 2.
    const QRectF card = bounds.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.setBrush(isSelected_ ? roleColor(palette(), ColorRole::accent, 0.09) : QColor(Qt::transparent));
    painter.setPen(QPen(isSelected_ ? accent : roleColor(palette(), ColorRole::primaryText, 0.25 * 0.6), line));
    painter.drawRoundedRect(card, 12, 12);
    // The shared ring, inside the card's outline: a faint dotted line was
    // all but invisible on the selected card's wash.
    if (FocusRing::shows(*this)) {
        FocusRing::paint(painter, palette(), card.adjusted(line, line, -line, -line), 10);
    }

    // The preview box.
    const QRectF box(padding, padding, bounds.width() - 2 * padding, previewHeight);
    QPainterPath clip;
    clip.addRoundedRect(box, 8, 8);
    // Saved so that the rounded clip can be dropped again before the row below is drawn outside
    // the box.
    painter.save();
    painter.setClipPath(clip);
    painter.fillRect(box, roleColor(palette(), ColorRole::primaryText, 0.05));
    const QColor secondary = roleColor(palette(), ColorRole::secondaryText);
    if (!thumbnail_.isNull()) {
        const QRectF inner = box.adjusted(6, 6, -6, -6);
        // Fits the picture inside the 6-point margin and centres it. In a tile 210 wide the inner
        // box is 178 × 112, so a 640 × 360 preview is drawn 178 × 100.125, with equal gaps above
        // and below.
        QSizeF size = QSizeF(thumbnail_.size()).scaled(inner.size(), Qt::KeepAspectRatio);
        const QRectF target(inner.center().x() - size.width() / 2, inner.center().y() - size.height() / 2,
                            size.width(), size.height());
        painter.drawImage(target, thumbnail_);
    } else {
        const QString caption = previewCaption();
        const QFont captionFont = textFont(font(), TextStyle::caption);
        const double symbol = 30;
        const double captionHeight = QFontMetricsF(captionFont).height();
        // Symbol, gap and caption are centred as one block. With the spinner it is 30 + 8 + 16 =
        // 54 high and starts 27 above the middle of the box.
        const double stack = symbol + 8 + (caption.isEmpty() ? 16 : captionHeight);
        const double top = box.center().y() - stack / 2;
        RecordingStyle::drawWindowSymbol(painter, QRectF(box.center().x() - symbol / 2, top, symbol, symbol), secondary);
        const QRectF below(box.left(), top + symbol + 8, box.width(), caption.isEmpty() ? 16 : captionHeight);
        if (caption.isEmpty()) {
            // A small spinner while the preview loads.
            const QPointF centre = below.center();
            for (int index = 0; index < 12; ++index) {
                QColor tick = secondary;
                // The opacity climbs from 0.15 to 1 around the ring. At step 3, tick 3 gives 12 %
                // 12 = 0 and is faintest, while tick 2 gives 11 and is fully opaque; each step
                // moves the bright tick on by one. Adding 12 keeps the remainder from going
                // negative when the step exceeds the index.
                tick.setAlphaF(static_cast<float>(0.15 + 0.85 * ((index + 12 - spinnerStep_) % 12) / 11.0));
                // Saved and restored for each tick, or the shifts and rotations would add up.
                painter.save();
                painter.translate(centre);
                painter.rotate(30.0 * index);
                painter.setPen(QPen(tick, 1.6, Qt::SolidLine, Qt::RoundCap));
                painter.drawLine(QPointF(0, -4), QPointF(0, -7));
                painter.restore();
            }
        } else {
            painter.setFont(captionFont);
            painter.setPen(secondary);
            painter.drawText(below, Qt::AlignCenter, caption);
        }
    }
    if (isSelected_) {
        const double side = 20;
        // The mark has to stand out from the accent circle, so it is black in the dark scheme and
        // white otherwise.
        const QColor check = paletteScheme(palette()) == Theme::Scheme::dark ? Qt::black : Qt::white;
        RecordingStyle::drawCheckmarkCircle(painter, QRectF(box.right() - 8 - side, box.top() + 8, side, side), accent,
                                            check);
    }
    painter.restore();

    // The row below: icon, title and application.
    const double rowTop = box.bottom() + 10;
    double textLeft = padding;
    if (!item_.appIcon.isNull()) {
        const QRectF icon(padding, rowTop + (36 - iconSide) / 2.0, iconSide, iconSide);
        painter.drawImage(icon, item_.appIcon);
        // Text starts at 10 + 26 + 8 = 44 beside an icon, and at the padding when there is none.
        textLeft += iconSide + 8;
    }
    const double textWidth = bounds.width() - padding - textLeft;
    QFont titleFont = textFont(font(), TextStyle::callout);
    titleFont.setWeight(QFont::Medium);
    const QFont appFont = textFont(font(), TextStyle::caption);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF appMetrics(appFont);
    const double textHeight = titleMetrics.height() + 3 + appMetrics.height();
    // Title and application are centred as a block in the 36-point row. With fonts taller than the
    // row the offset turns negative and the text spills over evenly above and below.
    const double textTop = rowTop + (36 - textHeight) / 2;
    painter.setFont(titleFont);
    painter.setPen(roleColor(palette(), ColorRole::primaryText));
    painter.drawText(QRectF(textLeft, textTop, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(QString::fromStdString(item_.window.title), Qt::ElideRight, textWidth));
    painter.setFont(appFont);
    painter.setPen(secondary);
    painter.drawText(QRectF(textLeft, textTop + titleMetrics.height() + 3, textWidth, appMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     appMetrics.elidedText(QString::fromStdString(item_.window.app), Qt::ElideRight, textWidth));
}

} // namespace mirvak
