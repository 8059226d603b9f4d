#pragma once

#include "Mirvak/review/transcript/TranscriptPassageRow.h"

#include <QFont>
#include <QStyledItemDelegate>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QTextLayout;

namespace mirvak {

// Paints the rows of the transcript list and measures them: a passage row
// from its TranscriptPassageRow (header with avatar, name, time and signal
// badge; the find marker; the passage text with find marks or spoken
// words; the playhead bar; the tinted background; the copy failure), and
// the notices as secondary text. No widget exists per row.
//
// Heights come from a QTextLayout of the passage at the row's width and are
// kept per row together with what they depend on, so a relayout after a
// width change measures each row once and later passes reuse the figures.
class TranscriptPassageDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // How one row is drawn right now: its inputs, and the emphasis and bar
    // as the running animations have them.
    struct Presentation {
        TranscriptPassageRow row;
        double scale = 1;
        double opacity = 1;
        double barOpacity = 0;
        std::optional<double> spokenTime; // drawn word by word at this time
        std::string locale;
    };
    using PresentationFunction = std::function<std::optional<Presentation>(int row)>;

    static constexpr int listInsetX = 12;
    static constexpr int listInsetY = 16;
    static constexpr int rowSpacing = 2;

    TranscriptPassageDelegate(PresentationFunction presentation, QObject* parent = nullptr);

    void setBaseFont(const QFont& font);
    void setTheme(const Theme& theme) { theme_ = theme; }
    // Forgets every measured height (new contents).
    void forgetHeights();
    void setLastRow(int row) { lastRow_ = row; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the hover tools go in a row's rectangle: the top-trailing corner
    // of the passage, the header's height when there is a header.
    QRect toolsArea(const TranscriptPassageRow& row, const QRect& itemRect, const QSize& toolsSize, int modelRow) const;
    // The rectangle of the row's rounded background within the item.
    QRectF backgroundRect(const TranscriptPassageRow& row, const QRect& itemRect, int modelRow) const;
    // Where the row's signal badge is drawn; empty without one.
    QRectF badgeRect(const TranscriptPassageRow& row, const QRect& itemRect, int modelRow) const;
    // The badge's tooltip over the badge, the row's elsewhere.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    QFont passageFont() const { return title3_; }

private:
    struct Measured {
        int width = -1;
        std::uint32_t signature = 0;
        int height = 0;
    };
    struct Geometry;
    // The header's pieces, left to right.
    struct HeaderLayout {
        QRectF avatar;
        QRectF name;
        QString nameText;
        QRectF time;
        QRectF badge;
    };
    HeaderLayout layoutHeader(const TranscriptPassageRow& row, const QRectF& header) const;
    QFont timeFont() const;

    Geometry layoutPassage(const TranscriptPassageRow& row, const QRect& itemRect, int modelRow) const;
    void paintPassage(QPainter& painter, const Presentation& presentation, const QStyleOptionViewItem& option,
                      int modelRow) const;
    void paintText(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    int passageHeight(const TranscriptPassageRow& row, int width, int modelRow) const;
    int topInset(int modelRow) const { return modelRow == 0 ? listInsetY : 0; }
    int bottomInset(int modelRow) const { return modelRow == lastRow_ ? listInsetY : 0; }

    PresentationFunction presentation_;
    Theme theme_;
    QFont base_;
    QFont title3_;
    QFont subheadline_;
    QFont caption_;
    int lastRow_ = -1;
    mutable std::vector<Measured> heights_;
};

} // namespace mirvak
