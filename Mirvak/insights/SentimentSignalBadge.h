#pragma once

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/analytics/SentimentDocument.h"

#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <string>

class QPainter;

namespace mirvak {

// The badge of a flagged passage in the transcript: the signal's symbol in
// the caption-2 style at semibold weight, in the signal's colour, with the
// tooltip "Possible concern · “worried”" and the accessible label
// "Possible concern signal". An utterance that is not flagged, or whose
// scores have no dominant signal, shows no badge.
//
// The transcript list draws its rows without a widget per row, so the
// badge is a value that measures and paints itself where the row's
// delegate puts it.
struct SentimentSignalBadge {
    Theme theme;
    UtteranceSentiment utterance;

    std::optional<SentimentSignal> signal() const { return utterance.signal(); }
    bool isShown() const { return signal().has_value(); }
    // Both empty when the badge is not shown.
    std::string helpText() const;
    std::string accessibleLabel() const;

    // The caption-2 semibold font of the symbol, from the row's body font.
    static QFont font(const QFont& base);
    // The symbol's square, as tall as a line of `font(base)`; empty when
    // not shown.
    QSizeF size(const QFont& base) const;
    // Draws the symbol in `rect` (of `size`); the first letter of the
    // signal's title in its colour when the icon theme lacks the symbol.
    void paint(QPainter& painter, const QRectF& rect, const QFont& base) const;
};

} // namespace mirvak
