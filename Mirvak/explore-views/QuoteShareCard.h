#pragma once

#include "MirvakCore/explore/ExploreQuote.h"

#include <QColor>
#include <QImage>
#include <QWidget>

class QLabel;

namespace mirvak {

// The picture "Copy as Image" puts on the clipboard: one quote on a plain
// white card 640 wide, the opening quotation mark in `accent`, the words in
// large serif type and the speaker, the meeting and its day underneath. It
// is light whatever the desktop's appearance and is never shown in a
// window: it is built, rendered and dropped inside one call.
class QuoteShareCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardWidth = 640;
    static constexpr int padding = 36;
    static constexpr int spacing = 18;
    // Device pixels per point of the rendered image.
    static constexpr int scale = 2;

    QuoteShareCard(ExploreQuote quote, const QColor& accent, QWidget* parent = nullptr);

    const ExploreQuote& quote() const { return quote_; }
    const QColor& accent() const { return accent_; }
    QLabel* symbolLabel() const { return symbol_; }
    QLabel* textLabel() const { return text_; }
    QLabel* speakerLabel() const { return speaker_; }
    QLabel* meetingLabel() const { return meeting_; }

    // The card at `scale` device pixels per point (1,280 pixels wide, as
    // tall as the laid-out card twice); a null image when it cannot be
    // drawn (no room for the pixels).
    QImage render();
    // Builds the card for `quote` and renders it.
    static QImage image(const ExploreQuote& quote, const QColor& accent);
    // The desktop's serif family at `pixels` (fontconfig's "serif").
    static QFont serifFont(int pixels);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ExploreQuote quote_;
    QColor accent_;
    QLabel* symbol_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* speaker_ = nullptr;
    QLabel* meeting_ = nullptr;
};

} // namespace mirvak
