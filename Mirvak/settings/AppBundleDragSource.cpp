/*
 * Finds the installed launcher entry, paints the icon or the chip, and turns a left-button press
 * followed by enough movement into a drag of that entry. A press stores its position in pressed_,
 * a move measures its distance from there and may call startDrag(), and a release clears it.
 * startDrag() looks for the entry on disk each time, so installing or removing it takes effect
 * without a restart. The widget and the picture under the pointer both take their size from
 * iconRect() and their image from icon(), so they match.
 */
#include "Mirvak/settings/AppBundleDragSource.h"

#include <QApplication>
#include <QDrag>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace mirvak {

namespace {

// Lists the data folders in search order, the user's before the system's, so that a user's own
// entry wins in installedDesktopEntry(). An empty or relative XDG_DATA_HOME falls back to HOME;
// when neither is absolute, no user folder is listed.
std::vector<std::filesystem::path> dataFolders() {
    std::vector<std::filesystem::path> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    if (home != nullptr && *home == '/') {
        folders.emplace_back(home);
    } else if (const char* user = std::getenv("HOME"); user != nullptr && *user == '/') {
        folders.push_back(std::filesystem::path(user) / ".local/share");
    }
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs != nullptr && *dirs != '\0' ? dirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    // Splits at colons. For "/a::/b" the entries are "/a", an empty one that is skipped, and "/b";
    // the missing last colon counts as position 6, so start becomes 7 and the loop ends.
    while (start <= list.size()) {
        const std::size_t colon = std::min(list.find(':', start), list.size());
        const std::string entry = list.substr(start, colon - start);
        // A relative entry would depend on the folder Mirvak runs in.
        if (!entry.empty() && entry.front() == '/') {
            folders.emplace_back(entry);
        }
        start = colon + 1;
    }
    return folders;
}

} // namespace

AppBundleDragSource::AppBundleDragSource(bool showsLabel, QWidget* parent) : QWidget(parent), showsLabel_(showsLabel) {
    setObjectName("appBundleDragSource");
    setCursor(Qt::OpenHandCursor);
    setToolTip("Drag Mirvak into the permission list in the desktop\u2019s settings");
    setAccessibleName("Mirvak app icon. Drag into the permission list, or use Show Mirvak in the File Manager.");
}

void AppBundleDragSource::setShowsLabel(bool shows) {
    showsLabel_ = shows;
    update();
}

std::optional<std::filesystem::path> AppBundleDragSource::installedDesktopEntry() {
    for (const std::filesystem::path& folder : dataFolders()) {
        const std::filesystem::path entry = folder / "applications" / desktopEntryName;
        // With an error code, a folder that is missing or can't be read counts as no match instead
        // of throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(entry, error)) {
            return entry;
        }
    }
    return std::nullopt;
}

QPixmap AppBundleDragSource::icon(int side, qreal ratio) {
    QIcon icon = QGuiApplication::windowIcon();
    if (icon.isNull()) {
        icon = QIcon::fromTheme("local.mirvak.Recorder", QIcon::fromTheme("application-x-executable"));
    }
    return icon.pixmap(QSize(side, side), ratio);
}

// With the label, the icon keeps its size and is centred vertically: at height 44 its top is at 5.
// Without it, the largest centred square is used: a 100 by 60 widget gives a side of 60 at x 20.
QRectF AppBundleDragSource::iconRect() const {
    if (showsLabel_) {
        return {10, (height() - 34) / 2.0, 34, 34};
    }
    const double side = std::min(width(), height());
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

void AppBundleDragSource::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF place = iconRect();
    painter.drawPixmap(place, icon(static_cast<int>(place.width()), devicePixelRatioF()), QRectF());
    if (!showsLabel_) {
        return;
    }
    QFont font = this->font();
    font.setPointSizeF(14 * font.pointSizeF() / 13);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(font);
    // Drawing at a point places the baseline there, hence the added ascent. The icon ends at x 44,
    // so 54 leaves a gap of 10.
    painter.drawText(QPointF(54, (height() - metrics.height()) / 2 + metrics.ascent()), "Mirvak");
    QColor grip = palette().color(QPalette::WindowText);
    grip.setAlphaF(0.5);
    painter.setPen(QPen(grip, 1.5, Qt::SolidLine, Qt::RoundCap));
    QPainterPath strokes;
    const double middle = height() / 2.0;
    for (const double offset : {-5.0, 0.0, 5.0}) {
        strokes.moveTo(width() - 28, middle + offset);
        strokes.lineTo(width() - 16, middle + offset);
    }
    painter.drawPath(strokes);
}

void AppBundleDragSource::mousePressEvent(QMouseEvent* event) {
    // The press is kept here, so that it never moves the window or starts
    // anything else under the icon.
    if (event->button() == Qt::LeftButton) {
        pressed_ = event->position().toPoint();
    }
    event->accept();
}

void AppBundleDragSource::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    // Small movements stay a click; the distance is always taken from the press, not from the
    // previous move.
    if (!pressed_ || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - *pressed_).manhattanLength() < QApplication::startDragDistance()) {
        return;
    }
    startDrag();
}

void AppBundleDragSource::mouseReleaseEvent(QMouseEvent* event) {
    pressed_.reset();
    event->accept();
}

void AppBundleDragSource::startDrag() {
    // One session per press.
    if (dragging_) {
        return;
    }
    const std::optional<std::filesystem::path> entry = installedDesktopEntry();
    if (!entry) {
        return;
    }
    // exec() returns only when the drag ends but handles events meanwhile, so the flag keeps a
    // further move from starting a second drag.
    dragging_ = true;
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(entry->string()))});
    // Must be on the heap: Qt deletes the drag when it is done, and the drag owns its data.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QRectF place = iconRect();
    drag->setPixmap(icon(static_cast<int>(place.width()), devicePixelRatioF()));
    drag->setHotSpot(QPoint(static_cast<int>(place.width() / 2), static_cast<int>(place.height() / 2)));
    // Copy only, whatever modifier the user holds: the other program adds
    // Mirvak to its list and the entry stays where it is.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    dragging_ = false;
    // The release that ends a drag may not reach mouseReleaseEvent(), so the press is forgotten
    // here too.
    pressed_.reset();
}

} // namespace mirvak
