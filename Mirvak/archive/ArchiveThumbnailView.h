#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

class QPainter;
class QRectF;

namespace mirvak {

class ArchivePreviewLoader;

// The 16:9 poster-frame tile of one meeting. It asks the preview loader for
// a frame when it is shown and whenever its load key ("<id>:<revision>")
// changes, and shows a symbol and caption meanwhile, when no frame can be
// made, and for meetings without video. It handles no input; its container
// decides what a click does.
//
// Threading: GUI thread. The frame is decoded and scaled on the loader's
// thread; an answer for a key the tile no longer shows, or that arrives
// after the tile was hidden, is dropped.
class ArchiveThumbnailView : public QWidget {
    Q_OBJECT

public:
    ArchiveThumbnailView(ArchiveEntry entry, std::int64_t revision, ArchivePreviewLoader* loader = nullptr,
                         QWidget* parent = nullptr);
    ~ArchiveThumbnailView() override;

    // A new row or revision; a changed key reloads, anything else redraws.
    void setEntry(ArchiveEntry entry, std::int64_t revision);
    const std::optional<QImage>& thumbnail() const { return thumbnail_; }
    bool loaded() const { return loaded_; }

    // The rules of the tile, shared with the cards that draw one themselves.
    static std::string loadKey(const ArchiveEntry& entry, std::int64_t revision);
    // "Audio recording" without a video source, else "Preview unavailable"
    // once loaded, else "Recording preview".
    static std::string placeholderText(const ArchiveEntry& entry, bool loaded);
    // "video" or "waveform".
    static const char* placeholderSymbol(const ArchiveEntry& entry);
    static std::string accessibleLabel(const ArchiveEntry& entry, bool hasImage, bool loaded);
    // Width over height of the tile.
    static constexpr double aspectRatio = 16.0 / 9.0;
    // Draws the tile fitted (16:9) and centred in `bounds`, clipped to it.
    static void paint(QPainter& painter, const QRectF& bounds, const QWidget& style, const ArchiveEntry& entry,
                      const QImage* image, bool loaded);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void load();
    void cancel();
    void updateAccessibleName();

    ArchiveEntry entry_;
    std::int64_t revision_ = 0;
    ArchivePreviewLoader* loader_ = nullptr;
    std::optional<QImage> thumbnail_;
    bool loaded_ = false;
    std::string shownKey_;
    std::unique_ptr<std::stop_source> running_;
};

} // namespace mirvak
