#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/search/MeetingWorkspaceMetadata.h"

#include <QFont>
#include <QRectF>

#include <optional>
#include <string>

class QPainter;
class QPalette;

namespace mirvak {

// One card of the archive grid, drawn rather than built of widgets so that
// a grid of thousands holds no widget per meeting: the poster tile with the
// state badge in its top-right corner, then the title (two lines of room
// always), the calendar event and attendee lines when present, the
// favourite, review-later and tag marks, the start, and the duration and
// provider. The fill and border follow selection and hover (accent from the
// palette's highlight, which the theme sets); corners are rounded by 12.
struct ArchiveGridCard {
    const ArchiveEntry* entry = nullptr;
    MeetingWorkspaceMetadata marks;
    bool isSelected = false;
    bool isHovered = false;

    // The fonts of one grid, made from the widget's font.
    struct Fonts {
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
    static double detailsHeight(const ArchiveEntry& entry, const MeetingWorkspaceMetadata& marks, const Fonts& fonts);
    // The event title the card shows: the linked event's title when it is
    // not empty and differs from the display title (NFC, case-sensitive).
    static std::optional<std::string> calendarLine(const ArchiveEntry& entry);
    // The tile's caption: "Audio recording" without a video source, else
    // "Recording preview".
    static std::string placeholderText(const ArchiveEntry& entry);
    static std::string tooltip(const ArchiveEntry& entry) { return "Open " + entry.displayTitle(); }

    // Draws the card into `rect` (its full height is the row's).
    void paint(QPainter& painter, const QRectF& rect, const QPalette& palette, const Fonts& fonts) const;
    // The colour of the badge text by state, from the palette's scheme.
    static QColor badgeTextColor(SessionState state, const QPalette& palette);
};

} // namespace mirvak
