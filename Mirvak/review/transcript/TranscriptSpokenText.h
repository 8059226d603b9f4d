#pragma once

#include "MirvakCore/archive/transcripts/TranscriptWordPacing.h"
#include "MirvakCore/platform/Text.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextLayout>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace mirvak {

// The passage at the playhead, drawn word by word as playback speaks it: a
// word not yet reached shows at 30 % opacity on its baseline, a spoken word
// at full opacity raised by the lift, the word being spoken in between.
// Find marks (a tinted background, bold) stay on the words while they
// light up.
//
// Everything here is rebuilt with the row; a tick of the clock only
// computes the levels and draws.
struct TranscriptSpokenText {
    // A piece of the passage text: a word (with its index in the pacing's
    // words) or the white space between words (no index).
    struct Piece {
        text::ByteRange range;
        std::optional<std::size_t> wordIndex;
        bool operator==(const Piece&) const = default;
    };

    static constexpr double lift = 1.5; // pixels a spoken word rises

    // The text cut at the pacing's words, gaps included, in order.
    static std::vector<Piece> spokenPieces(std::string_view text, const TranscriptWordPacing& pacing);
    // Each word's level at `time`: its fill; with reduce motion, 1 as soon
    // as the fill is above 0.
    static std::vector<double> levels(const TranscriptWordPacing& pacing, double time, bool reduceMotion);
    // The player's time while it plays or no paused time is known; else the
    // time it paused at.
    static double playbackTime(bool isPlaying, std::optional<double> pausedTime, double playerTime);
    static double opacity(double level) { return 0.3 + 0.7 * level; }
    // Upwards, so negative; 0 with reduce motion.
    static double offset(double level, bool reduceMotion) { return reduceMotion ? 0.0 : -level * lift; }
};

// UTF-16 positions of the byte offsets of one UTF-8 text, for drawing it
// with Qt: a byte offset inside a character has no position.
class Utf16Positions {
public:
    explicit Utf16Positions(std::string_view utf8);
    std::optional<int> at(std::size_t byteOffset) const;
    const QString& text() const { return text_; }

private:
    QString text_;
    std::vector<int> positions_; // per byte offset; -1 inside a character
};

// Marks every place of the find query in the passage text: the ranges of
// TranscriptFind in the given locale, as a tinted background and the bold
// form of the passage font. A range that has no position in the text is
// left plain.
std::vector<QTextLayout::FormatRange> highlightedPassage(std::string_view text, std::string_view query,
                                                         const QColor& highlight, const QFont& passageFont,
                                                         const std::string& locale);

// Draws a laid-out passage run by run: runs of a word at the word's level
// (opacity and lift), white space as it is.
struct SpokenWordsRenderer {
    bool reduceMotion = false;

    // `pieces` and `levels` as TranscriptSpokenText makes them; `positions`
    // maps the pieces onto the layout's text. Find marks' backgrounds are
    // drawn first, under the words.
    void draw(QPainter& painter, const QTextLayout& layout, const QPointF& origin,
              const std::vector<TranscriptSpokenText::Piece>& pieces, const std::vector<double>& levels,
              const Utf16Positions& positions, const std::vector<QTextLayout::FormatRange>& marks) const;
};

} // namespace mirvak
