#include "Mirvak/search-views/CommandPaletteOverlay.h"

#include "Mirvak/search-views/CommandPaletteModel.h"
#include "Mirvak/search-views/CommandPaletteView.h"
#include "Mirvak/search-views/PaletteDateLabel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace mirvak {

CommandPaletteOverlay::CommandPaletteOverlay(RecorderStore& store, const CommandPalettePresenter::Request& request,
                                             std::function<void()> dismiss, PaletteAction::Services services,
                                             QWidget* content)
    : QWidget(content), requestID_(request.id), dismiss_(std::move(dismiss)) {
    setObjectName("commandPaletteOverlay");
    setAttribute(Qt::WA_NoSystemBackground);
    const PaletteReviewContext review = request.review;
    QPointer<RecorderStore> weakStore(&store);
    auto perform = [weakStore, review, services](const PaletteAction& action) {
        if (weakStore) {
            action.perform(*weakStore, review, services);
        }
    };
    model_ = new CommandPaletteModel(store, review,
                                     PaletteQueryInterpreter::make(ZonedCalendar::current(), PaletteDateLabel::userLocale(), true),
                                     std::move(perform), dismiss_, {}, this);
    panel_ = new CommandPaletteView(*model_, this);
    content->installEventFilter(this);
    // The panel grows and shrinks with its list.
    panel_->installEventFilter(this);
    setGeometry(content->rect());
    model_->refresh(true);
    place();
    // The meetings load once the palette is on screen.
    QPointer<CommandPaletteModel> model(model_);
    QTimer::singleShot(0, this, [model] {
        if (model) {
            model->prepare();
        }
    });
}

CommandPaletteOverlay::~CommandPaletteOverlay() = default;

namespace {

// One pass of a running-sum box blur of `radius` over the rows (or, with
// `vertical`, the columns) of an alpha plane; edges read as transparent.
void boxBlur(std::vector<float>& plane, int width, int height, int radius, bool vertical) {
    const int lines = vertical ? width : height;
    const int length = vertical ? height : width;
    const auto at = [&](int line, int i) -> float& {
        return vertical ? plane[static_cast<std::size_t>(i) * width + line]
                        : plane[static_cast<std::size_t>(line) * width + i];
    };
    std::vector<float> out(static_cast<std::size_t>(length));
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        float sum = 0;
        for (int i = 0; i <= std::min(radius, length - 1); ++i) {
            sum += at(line, i);
        }
        for (int i = 0; i < length; ++i) {
            out[static_cast<std::size_t>(i)] = sum * scale;
            if (i + radius + 1 < length) {
                sum += at(line, i + radius + 1);
            }
            if (i - radius >= 0) {
                sum -= at(line, i - radius);
            }
        }
        for (int i = 0; i < length; ++i) {
            at(line, i) = out[static_cast<std::size_t>(i)];
        }
    }
}

} // namespace

QImage CommandPaletteOverlay::shadowImage(QSize panel, qreal devicePixelRatio) {
    if (panel.isEmpty()) {
        return {};
    }
    const QSize logical = panel + QSize(2 * shadowBlur, 2 * shadowBlur);
    QImage mask(logical * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(devicePixelRatio);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(QPointF(shadowBlur, shadowBlur), QSizeF(panel)), 14, 14);
    }
    // Three box passes each way come close to a Gaussian; a blur of 24 px
    // spreads over about three times a box of 8.
    const int width = mask.width();
    const int height = mask.height();
    std::vector<float> alpha(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            alpha[static_cast<std::size_t>(y) * width + x] = static_cast<float>(qAlpha(line[x]));
        }
    }
    const int radius = std::max(1, static_cast<int>(std::lround(shadowBlur * devicePixelRatio / 3.0)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, width, height, radius, false);
        boxBlur(alpha, width, height, radius, true);
    }
    constexpr float opacity = 64.0f / 255.0f;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int value = std::clamp(
                static_cast<int>(std::lround(alpha[static_cast<std::size_t>(y) * width + x] * opacity)), 0, 255);
            line[x] = qRgba(0, 0, 0, value);
        }
    }
    return mask;
}

QRect CommandPaletteOverlay::panelFrame(QSize content, int panelHeight) {
    const int width = std::min(CommandPaletteView::maximumWidth, std::max(0, content.width() - 2 * sideSpace));
    return {(content.width() - width) / 2, topSpace, width, panelHeight};
}

bool CommandPaletteOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    if (watched == panel_ && event->type() == QEvent::LayoutRequest) {
        QTimer::singleShot(0, this, &CommandPaletteOverlay::place);
    }
    return QWidget::eventFilter(watched, event);
}

void CommandPaletteOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void CommandPaletteOverlay::place() {
    const QRect frame = panelFrame(size(), panel_->sizeHint().height());
    if (frame == panel_->geometry() && !shadow_.isNull()) {
        return;
    }
    panel_->setGeometry(frame);
    // The shadow reaches past the panel, where moving the panel repaints
    // nothing by itself.
    update();
}

void CommandPaletteOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 36));
    // The panel's shadow is drawn here, under it, rather than as an effect
    // of the panel: an effect renders the whole panel again into a blurred
    // image on each of its repaints, so every keystroke's list repaint
    // blurred the palette once more.
    const QRect frame = panel_->geometry();
    if (shadow_.isNull() || shadow_.deviceIndependentSize().toSize() != frame.size() + QSize(2 * shadowBlur, 2 * shadowBlur) ||
        shadow_.devicePixelRatio() != devicePixelRatioF()) {
        shadow_ = shadowImage(frame.size(), devicePixelRatioF());
    }
    if (!shadow_.isNull()) {
        painter.drawImage(frame.topLeft() + QPoint(-shadowBlur, -shadowBlur + shadowDrop), shadow_);
    }
}

void CommandPaletteOverlay::mousePressEvent(QMouseEvent* event) {
    // Clicks on the panel stop there; this one landed on the dimmed area.
    event->accept();
    const std::function<void()> dismiss = dismiss_;
    if (dismiss) {
        dismiss();
    }
}

} // namespace mirvak
