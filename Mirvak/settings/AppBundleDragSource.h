#pragma once

#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <filesystem>
#include <optional>

namespace mirvak {

// Mirvak's icon as something to drag into another program's list (a
// desktop's permission or startup list takes a launcher entry): the drag
// carries the installed desktop entry's file URI as text/uri-list, copy
// only. Two looks: the bare icon scaled to the widget, or the drag chip (a
// 34-point icon, the label "Mirvak" and a three-line grip). Without an
// installed desktop entry no drag starts. The parent gives the size and
// draws any background.
class AppBundleDragSource : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* desktopEntryName = "local.mirvak.Recorder.desktop";

    explicit AppBundleDragSource(bool showsLabel, QWidget* parent = nullptr);

    bool showsLabel() const { return showsLabel_; }
    void setShowsLabel(bool shows);
    bool dragging() const { return dragging_; }

    // The desktop entry the desktop launches Mirvak from: the first
    // "applications/local.mirvak.Recorder.desktop" under $XDG_DATA_HOME
    // (~/.local/share when unset), then the folders of $XDG_DATA_DIRS
    // (/usr/local/share:/usr/share when unset).
    static std::optional<std::filesystem::path> installedDesktopEntry();
    // The icon the window shows, else the theme's entry for Mirvak.
    static QPixmap icon(int side, qreal ratio);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The rectangle the icon takes in the current look.
    QRectF iconRect() const;
    void startDrag();

    bool showsLabel_ = false;
    bool dragging_ = false;
    std::optional<QPoint> pressed_;
};

} // namespace mirvak
