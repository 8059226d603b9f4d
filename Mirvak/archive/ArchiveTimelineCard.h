#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/cloud/CloudUploadJob.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class QPainter;
class QPalette;
class QWidget;

namespace mirvak {

class ArchiveWorkspaceModel;

// One meeting of the timeline as a wide rounded card, laid out once for a
// width and then drawn as often as needed: the poster frame on the left;
// beside it the start time and status, the title (two lines at most), the
// linked event and its attendees, the workspace marks, the description (or
// the recorded sources until one arrives), the duration and provider, and
// one status line per latest upload job.
// A plain value: the timeline keeps one per row, made again when the row,
// its description or the width change.
class ArchiveTimelineCard {
public:
    // The fonts of the card and the day headings, from the window's font.
    struct Fonts {
        QFont base;
        QFont caption;
        QFont captionMedium;
        QFont headline;
        QFont callout;
        QFont title3;
        static Fonts of(const QFont& base);
    };
    // The colours, from the window's palette (whose highlight is the
    // theme's accent).
    struct Look {
        QColor primary;
        QColor secondary;
        QColor accent;
        QColor quaternaryFill;
        QColor secondaryFill; // the platform's secondary colour
        QColor favorite;
        static Look of(const QPalette& palette);
    };

    static constexpr int padding = 16;
    static constexpr int thumbnailWidth = 148;
    static constexpr int thumbnailHeight = 96;
    static constexpr int columnGap = 18;
    static constexpr int itemSpacing = 7;
    static constexpr double cornerRadius = 14;

    // `description` empty: the recorded sources stand in.
    // `uploads`: the meeting's latest upload jobs.
    static ArchiveTimelineCard make(const ArchiveEntry& entry, const std::optional<std::string>& description,
                                    const ArchiveWorkspaceModel* workspace, int width, const Fonts& fonts,
                                    std::vector<CloudUploadJob> uploads = {});
    const std::vector<CloudUploadJob>& uploads() const { return uploads_; }

    int width() const { return width_; }
    int height() const { return height_; }
    // The description line as shown (the description or the sources).
    const QString& descriptionLine() const { return descriptionLine_; }
    // Every text of the card in reading order, for assistive technology.
    QString accessibleText() const;

    // Draws the card with its top left corner at the painter's origin.
    // `thumbnail` null: the tile's placeholder (`loaded` chooses its text).
    void paint(QPainter& painter, const QWidget& style, const Look& look, const Fonts& fonts, const ArchiveEntry& entry,
               const QImage* thumbnail, bool loaded, bool hovered) const;

private:
    std::vector<CloudUploadJob> uploads_;
    int width_ = 0;
    int height_ = 0;
    QString time_;
    QString status_;
    QStringList title_;
    QString eventLine_;
    QString attendees_;
    bool favorite_ = false;
    bool reviewLater_ = false;
    QString tags_;
    QString descriptionLine_;
    QStringList description_;
    QString duration_;
    QString provider_;
};

} // namespace mirvak
