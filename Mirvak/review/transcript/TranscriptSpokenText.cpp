/*
 * Turns a passage and its word pacing into what is painted at a given playback time. The text is
 * cut into word and gap pieces by byte range, the pacing's fills become one level per word, and
 * Utf16Positions translates byte offsets into the positions Qt's layout counts in. Drawing joins
 * the three: a piece's word index picks its level, and its translated range picks its glyphs.
 */
#include "Mirvak/review/transcript/TranscriptSpokenText.h"

#include "MirvakCore/archive/transcripts/TranscriptFind.h"

#include <QGlyphRun>
#include <QPainter>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace mirvak {

std::vector<TranscriptSpokenText::Piece> TranscriptSpokenText::spokenPieces(std::string_view text,
                                                                            const TranscriptWordPacing& pacing) {
    std::vector<Piece> pieces;
    std::size_t cursor = 0;
    // Relies on the words being in ascending order without overlap. For "Hi you" with words 0–2
    // and 3–6, the pieces are word 0, the gap 2–3 and word 1.
    for (std::size_t i = 0; i < pacing.words.size(); ++i) {
        const text::ByteRange& word = pacing.words[i];
        if (cursor < word.begin) {
            pieces.push_back({{cursor, word.begin}, std::nullopt});
        }
        pieces.push_back({word, i});
        cursor = word.end;
    }
    // Text after the last word becomes a gap too; with no words at all, the whole text is a single
    // gap.
    if (cursor < text.size()) {
        pieces.push_back({{cursor, text.size()}, std::nullopt});
    }
    return pieces;
}

std::vector<double> TranscriptSpokenText::levels(const TranscriptWordPacing& pacing, double time, bool reduceMotion) {
    std::vector<double> fills = pacing.fills(time);
    if (reduceMotion) {
        for (double& fill : fills) {
            // A fill of 0.2 becomes 1, so a word switches once instead of brightening gradually.
            fill = fill > 0 ? 1.0 : 0.0;
        }
    }
    return fills;
}

double TranscriptSpokenText::playbackTime(bool isPlaying, std::optional<double> pausedTime, double playerTime) {
    if (isPlaying || !pausedTime) {
        return playerTime;
    }
    return *pausedTime;
}

// There is one entry more than there are bytes, so a range ending at the end of the text has a
// position too.
Utf16Positions::Utf16Positions(std::string_view utf8)
    : text_(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))), positions_(utf8.size() + 1, -1) {
    // Walk the UTF-8 lead bytes alongside the UTF-16 units QString made of
    // them; an invalid byte became one replacement character.
    int unit = 0;
    std::size_t byte = 0;
    // Only the first byte of a character gets a position. "a😀b" has six bytes and gives 0, 1, -1,
    // -1, -1, 3 and the end position 4, since the emoji takes two UTF-16 units.
    while (byte < utf8.size()) {
        positions_[byte] = unit;
        const auto lead = static_cast<unsigned char>(utf8[byte]);
        std::size_t length = 1;
        if (lead >= 0xF0 && lead < 0xF8) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        // The length is checked first, so a character cut off at the end of the text is never read
        // past it.
        bool valid = byte + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(utf8[byte + k]) & 0xC0) == 0x80;
        }
        if (!valid) {
            length = 1;
        }
        unit += length == 4 ? 2 : 1;
        byte += length;
    }
    positions_[utf8.size()] = unit;
    // The unit count is compared with QString's own, because a drift would shift every later mark
    // and word.
    if (unit != text_.size()) {
        // QString decoded the bytes differently: keep only the ends.
        std::fill(positions_.begin(), positions_.end(), -1);
        positions_.front() = 0;
        positions_.back() = static_cast<int>(text_.size());
    }
}

std::optional<int> Utf16Positions::at(std::size_t byteOffset) const {
    if (byteOffset >= positions_.size() || positions_[byteOffset] < 0) {
        return std::nullopt;
    }
    return positions_[byteOffset];
}

std::vector<QTextLayout::FormatRange> highlightedPassage(std::string_view text, std::string_view query,
                                                         const QColor& highlight, const QFont& passageFont,
                                                         const std::string& locale) {
    std::vector<QTextLayout::FormatRange> marks;
    if (text::trimmed(query).empty()) {
        return marks;
    }
    const Utf16Positions positions(text);
    QFont bold = passageFont;
    bold.setBold(true);
    for (const text::ByteRange& range : TranscriptFind::ranges(text, query, locale)) {
        const std::optional<int> begin = positions.at(range.begin);
        const std::optional<int> end = positions.at(range.end);
        // Skips ranges that are empty or have an end inside a character.
        if (!begin || !end || *end <= *begin) {
            continue;
        }
        QTextLayout::FormatRange mark;
        mark.start = *begin;
        mark.length = *end - *begin;
        mark.format.setBackground(highlight);
        mark.format.setFont(bold);
        marks.push_back(mark);
    }
    return marks;
}

void SpokenWordsRenderer::draw(QPainter& painter, const QTextLayout& layout, const QPointF& origin,
                               const std::vector<TranscriptSpokenText::Piece>& pieces,
                               const std::vector<double>& levels, const Utf16Positions& positions,
                               const std::vector<QTextLayout::FormatRange>& marks) const {
    painter.save();
    for (int l = 0; l < layout.lineCount(); ++l) {
        const QTextLine line = layout.lineAt(l);
        const int lineStart = line.textStart();
        const int lineEnd = lineStart + line.textLength();
        for (const QTextLayout::FormatRange& mark : marks) {
            const int from = std::max(lineStart, mark.start);
            const int to = std::min(lineEnd, mark.start + mark.length);
            if (from >= to) {
                continue;
            }
            const double x1 = line.cursorToX(from);
            const double x2 = line.cursorToX(to);
            // In right-to-left text the later cursor position can lie further left, so the smaller
            // x and the absolute width are used.
            painter.fillRect(QRectF(origin.x() + std::min(x1, x2), origin.y() + line.y(), std::abs(x2 - x1),
                                    line.height()),
                             mark.format.background());
        }
    }
    for (const TranscriptSpokenText::Piece& piece : pieces) {
        const std::optional<int> begin = positions.at(piece.range.begin);
        const std::optional<int> end = positions.at(piece.range.end);
        if (!begin || !end || *end <= *begin) {
            continue;
        }
        double level = 1.0;
        bool spoken = false;
        // Gaps, and words without a level, keep full opacity and stay on the baseline.
        if (piece.wordIndex && *piece.wordIndex < levels.size()) {
            level = std::clamp(levels[*piece.wordIndex], 0.0, 1.0);
            spoken = true;
        }
        painter.setOpacity(spoken ? TranscriptSpokenText::opacity(level) : 1.0);
        // At level 0.5 a word has opacity 0.65 and sits 0.75 pixels higher, or on the baseline
        // with reduced motion.
        const QPointF at = origin + QPointF(0, spoken ? TranscriptSpokenText::offset(level, reduceMotion) : 0.0);
        for (const QGlyphRun& run : layout.glyphRuns(*begin, *end - *begin)) {
            painter.drawGlyphRun(at, run);
        }
    }
    // Puts back the caller's opacity, which the loop replaced for each piece.
    painter.restore();
}

} // namespace mirvak
