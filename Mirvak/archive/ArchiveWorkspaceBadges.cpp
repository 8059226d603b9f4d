/*
 * Draws a meeting's marks as one row of star, bookmark and tags. Data runs one way: the model's
 * changed signal calls refresh, which builds a Content from the meeting's metadata and stores it
 * in content_, and the size hints and paintEvent read only that. sizeHint and paintEvent lay out
 * the same parts in the same order with the same spacing, so a change to one needs the same change
 * in the other.
 */
#include "Mirvak/archive/ArchiveWorkspaceBadges.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace mirvak {

namespace {

constexpr int spacing = 6;

// An empty list gives an empty string, which Content::isEmpty and the layout take to mean that
// there are no tags. The separator is read as UTF-8 because " · " is not plain ASCII.
QString joined(const std::vector<std::string>& tags, const char* separator) {
    QStringList parts;
    for (const std::string& tag : tags) {
        parts << QString::fromStdString(tag);
    }
    return parts.join(QString::fromUtf8(separator));
}

// The symbol, tinted, or its text form where the icon theme lacks it.
void drawSymbol(QPainter& painter, const char* symbol, const char* fallback, const QColor& color, int x, int side,
                int height, const QFont& font) {
    // The device's pixel ratio goes along with the size, while the target rectangle below stays in
    // logical pixels and is centred vertically.
    const QPixmap pixmap = SymbolIcon::tinted(symbol, side, painter.device()->devicePixelRatioF(), color);
    if (!pixmap.isNull()) {
        painter.drawPixmap(QRect(x, (height - side) / 2, side, side), pixmap);
        return;
    }
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(x, 0, side, height), Qt::AlignCenter, QString::fromUtf8(fallback));
}

} // namespace

// Absent marks leave no stray comma: a favourite tagged a and b, not marked for later, reads
// "Favorite, a · b".
QString ArchiveWorkspaceBadges::Content::accessibleText() const {
    QStringList parts;
    if (favorite) {
        parts << "Favorite";
    }
    if (reviewLater) {
        parts << "Review later";
    }
    if (!tags.isEmpty()) {
        parts << tags;
    }
    return parts.join(", ");
}

ArchiveWorkspaceBadges::ArchiveWorkspaceBadges(ArchiveWorkspaceModel* workspace, std::string meetingID, bool compact,
                                               QWidget* parent)
    : QWidget(parent), workspace_(workspace), meetingID_(std::move(meetingID)), compact_(compact) {
    setObjectName("archiveWorkspaceBadges");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (workspace) {
        connect(workspace, &ArchiveWorkspaceModel::changed, this, &ArchiveWorkspaceBadges::refresh);
    }
    // Also needed without a model, since this call is what hides the widget then.
    refresh();
}

ArchiveWorkspaceBadges::Content ArchiveWorkspaceBadges::content(const MeetingWorkspaceMetadata& marks, bool compact) {
    Content content;
    content.favorite = marks.isFavorite;
    content.reviewLater = marks.reviewLater;
    // The compact form leaves the tags empty, so a meeting that has tags but neither mark counts
    // as empty there and its row is hidden.
    if (!compact) {
        content.tags = tagsText(marks.tags);
        content.tagsHelp = tagsHelp(marks.tags);
    }
    return content;
}

QString ArchiveWorkspaceBadges::tagsText(const std::vector<std::string>& tags) { return joined(tags, " · "); }

QString ArchiveWorkspaceBadges::tagsHelp(const std::vector<std::string>& tags) { return joined(tags, ", "); }

QColor ArchiveWorkspaceBadges::favoriteColor() { return QColor(0xF5, 0xB7, 0x00); }

void ArchiveWorkspaceBadges::refresh() {
    Content next = workspace_ ? content(workspace_->document().metadata(meetingID_), compact_) : Content{};
    // Must come before the comparison: for a meeting without marks the first `next` equals the
    // default content_, and the early return would skip hiding the widget.
    setVisible(!next.isEmpty());
    if (next == content_) {
        return;
    }
    content_ = std::move(next);
    setToolTip(content_.tagsHelp);
    setAccessibleName(content_.accessibleText());
    updateGeometry();
    update();
}

QFont ArchiveWorkspaceBadges::badgeFont() const {
    return textFont(font(), TextStyle::caption2, font().weight());
}

// Symbols are as tall as a line of the badge text, so they scale with the widget's font.
int ArchiveWorkspaceBadges::symbolSide() const { return QFontMetrics(badgeFont()).height(); }

QSize ArchiveWorkspaceBadges::sizeHint() const {
    const int side = symbolSide();
    int width = 0;
    // Puts a gap before each part except the first. With a side of 12, two marks and tags 40 wide,
    // the width grows from 12 to 30 (12 + 6 + 12) and then to 76 (30 + 6 + 40).
    const auto add = [&width](int part) { width += (width > 0 ? spacing : 0) + part; };
    if (content_.favorite) {
        add(side);
    }
    if (content_.reviewLater) {
        add(side);
    }
    if (!content_.tags.isEmpty()) {
        add(QFontMetrics(badgeFont()).horizontalAdvance(content_.tags));
    }
    return {width, side};
}

QSize ArchiveWorkspaceBadges::minimumSizeHint() const {
    // The tags may be elided down to a few characters.
    const QSize full = sizeHint();
    const int side = symbolSide();
    // Each mark counts with the gap after it, because this sum is used only when tags follow. With
    // a side of 12 and one mark, the minimum is 12 + 6 + 36 = 54; without tags nothing can shrink
    // and the full width is the minimum.
    const int marks = (content_.favorite ? side + spacing : 0) + (content_.reviewLater ? side + spacing : 0);
    return {content_.tags.isEmpty() ? full.width() : marks + 3 * side, full.height()};
}

void ArchiveWorkspaceBadges::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont small = badgeFont();
    const int side = symbolSide();
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    int x = 0;
    if (content_.favorite) {
        drawSymbol(painter, "star.fill", "★", favoriteColor(), x, side, height(), small);
        x += side + spacing;
    }
    if (content_.reviewLater) {
        drawSymbol(painter, "bookmark.fill", "🔖", secondary, x, side, height(), small);
        x += side + spacing;
    }
    if (!content_.tags.isEmpty()) {
        painter.setFont(small);
        painter.setPen(secondary);
        // The marks are drawn at full size and the tags get what is left. When the row is narrower
        // than the marks, width() - x is negative and is raised to 0 for the eliding.
        const QString text = QFontMetrics(small).elidedText(content_.tags, Qt::ElideRight, std::max(0, width() - x));
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

void ArchiveWorkspaceBadges::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The hints are computed from the current font on each call, so nothing stored needs
        // renewing; the layout only has to ask again.
        updateGeometry();
    }
}

} // namespace mirvak
