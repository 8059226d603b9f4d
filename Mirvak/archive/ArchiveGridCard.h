#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/cloud/CloudUploadJobIndex.h"
#include "MirvakCore/search/MeetingWorkspaceMetadata.h"

#include <QFont>
#include <QRectF>

#include <optional>
#include <string>

class QImage;
class QPainter;
class QPalette;
class QWidget;

namespace mirvak {

// One card of the archive grid, drawn rather than built of widgets so that
// a grid of thousands holds no widget per meeting: the poster tile (drawn
// as ArchiveThumbnailView draws it) with the
// state badge in its top-right corner, then the title (two lines of room
// always), the calendar event and attendee lines when present, the
// favourite, review-later and tag marks, the start, and the duration and
// provider, and one status line per latest upload job. The fill and border follow selection and hover (accent from the
// palette's highlight, which the theme sets); corners are rounded by 12.
struct ArchiveGridCard {
    const ArchiveEntry* entry = nullptr;
    MeetingWorkspaceMetadata marks;
    bool isSelected = false;
    bool isHovered = false;
    const QImage* thumbnail = nullptr;
    bool thumbnailLoaded = false;
    // The meeting's latest upload jobs, one status line each.
    CloudUploadJobIndex::Jobs uploads;

    // The fonts of one grid, made from the widget's font.
    struct Fonts {
        QFont base;
        QFont headline;
        QFont caption;
        QFont captionMedium;
        QFont badge;
        static Fonts from(const QFont& base);
    };

    // The poster tile's height for a card `width` wide (16:9).
    static double thumbnailHeight(double width) { return width * 9.0 / 16.0; }
    // The height below the tile: it depends on which lines the meeting has,
    // never on the width, so that resizing within one column count moves
    // cards without measuring them again.
    // `uploads`: how many upload status lines the card shows.
    static double detailsHeight(const ArchiveEntry& entry, const MeetingWorkspaceMetadata& marks, const Fonts& fonts,
                                std::size_t uploads = 0);
    // Draws the card into `rect`, with the colours and font of `style` and
    // the poster frame `thumbnail` when there is one (`loaded`: its load
    // has ended, with or without a frame).
    void paint(QPainter& painter, const QRectF& rect, const QWidget& style, const Fonts& fonts) const;
    // The colour of the badge text by state, from the palette's scheme.
    static QColor badgeTextColor(SessionState state, const QPalette& palette);
};

} // namespace mirvak
