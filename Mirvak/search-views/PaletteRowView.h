#pragma once

#include "Mirvak/search-views/PaletteRow.h"
#include "Mirvak/ui/Theme.h"

#include <QStyledItemDelegate>

#include <string>
#include <vector>

namespace mirvak {

// Draws the rows of the palette's list (and its section headers): the
// symbol, the title with its matched ranges in bold and underlined, a
// meeting's subtitle, and the shortcut or duration at the trailing edge;
// the selected row on the theme's accent in a rounded rectangle.
//
// The texts a row shows are plain functions below, decided without a
// display. Threading: GUI thread only.
class PaletteRowView : public QStyledItemDelegate {
    Q_OBJECT

public:
    // One run of the title: plain or emphasised.
    struct Run {
        std::string text;
        bool emphasised = false;
        bool operator==(const Run&) const = default;
    };
    // The title split by the matched ranges (offsets in user-perceived
    // characters, upper bound exclusive). A range that starts before the
    // end of the previous one, or ends past the title, is skipped, so
    // every character appears once and in order.
    static std::vector<Run> emphasis(const std::string& title, const std::vector<FuzzyRange>& ranges);
    // "Mar 5, 2024, 10:15 AM · Zoom · Unfinished": the start in the
    // locale's medium date and short time (in the machine's zone), the
    // provider, and "Unfinished" for a recording still under way.
    static std::string subtitle(const PaletteMeeting& meeting, const std::string& locale = {});
    // The shortcut of a command (none without one), a meeting's duration.
    static std::string trailingText(const PaletteRow& row);
    // Title, subtitle and trailing text, the absent ones left out, joined
    // by ", ".
    static std::string accessibleLabel(const PaletteRow& row, const std::string& locale = {});
    static std::string accessibleLabel(const std::string& title, const std::string& subtitle,
                                       const std::string& trailing);

    explicit PaletteRowView(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintHeader(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

} // namespace mirvak
