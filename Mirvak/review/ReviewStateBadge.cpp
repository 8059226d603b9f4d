#include "Mirvak/review/ReviewStateBadge.h"

#include "Mirvak/ui/TextStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace mirvak {

namespace {

constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 3;

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace

ReviewStateBadge::ReviewStateBadge(SessionState state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName("reviewStateBadge");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString::fromStdString(text(state_)));
}

void ReviewStateBadge::setState(SessionState state) {
    if (state == state_) {
        return;
    }
    state_ = state;
    setAccessibleName(QString::fromStdString(text(state_)));
    updateGeometry();
    update();
}

std::string ReviewStateBadge::text(SessionState state) {
    std::string raw(toString(state));
    if (!raw.empty()) {
        raw[0] = static_cast<char>(raw[0] - 'a' + 'A');
    }
    return raw;
}

QColor ReviewStateBadge::color(SessionState state, bool dark) {
    switch (state) {
    case SessionState::recording: return dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30);
    case SessionState::paused: return dark ? QColor(0xFF, 0xD6, 0x0A) : QColor(0xFF, 0xCC, 0x00);
    case SessionState::finalized: return dark ? QColor(0x30, 0xD1, 0x58) : QColor(0x34, 0xC7, 0x59);
    case SessionState::incomplete: return dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xFF, 0x95, 0x00);
    }
    return {};
}

QFont ReviewStateBadge::badgeFont() const {
    QFont caption = textFont(font(), TextStyle::caption, QFont::DemiBold);
    return caption;
}

QSize ReviewStateBadge::sizeHint() const {
    const QFontMetrics metrics(badgeFont());
    const QString label = QString::fromStdString(text(state_));
    return {metrics.horizontalAdvance(label) + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding};
}

void ReviewStateBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = color(state_, isDark(palette()));
    QColor fill = tint;
    fill.setAlphaF(fillOpacity);
    const QRectF capsule = QRectF(rect());
    const double radius = capsule.height() / 2;
    QPainterPath path;
    path.addRoundedRect(capsule, radius, radius);
    painter.fillPath(path, fill);
    painter.setFont(badgeFont());
    painter.setPen(tint);
    painter.drawText(rect(), Qt::AlignCenter, QString::fromStdString(text(state_)));
}

} // namespace mirvak
