/*
 * Measures and paints one palette line at a time, taking the row and its prepared subtitle and
 * trailing text from PaletteListModel. sizeHint and paint rely on the same insets and fonts, so a
 * change to the height in one must be matched in the other. In paint the trailing text is measured
 * before the title is drawn, because its width decides where title and subtitle have to stop. The
 * static text functions need no view; the ICU objects behind them are kept per thread.
 */
#include "Mirvak/search-views/PaletteRowView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/search-views/PaletteListModel.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <unicode/brkiter.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>

namespace mirvak {

namespace {

constexpr int horizontalInset = 10;
// Added twice by sizeHint and taken off again by paint. Header lines have their own margins, 8
// above and 2 below.
constexpr int verticalInset = 6;
constexpr int symbolWidth = 22;
constexpr int spacing = 10;
// Keeps title and subtitle clear of the trailing text; a row without trailing text doesn't reserve
// it.
constexpr int minimumTrailingGap = 8;

icu::Locale localeOf(const std::string& locale) {
    return locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
}

// The title's user-perceived characters, as UTF-8 strings.
std::vector<std::string> characters(const std::string& title) {
    // ICU's boundaries count UTF-16 units, so each piece has to be cut from this converted text
    // and not from the UTF-8 title.
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(title);
    // Every matched row is split on every paint; making the iterator costs
    // far more than using it, so each thread keeps one.
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // A failure is kept as null for the life of the thread and isn't tried again.
        return U_FAILURE(status) ? nullptr : std::move(made);
    }();
    std::vector<std::string> result;
    // The whole title then counts as a single character, and emphasis skips ranges that end past 1
    // instead of indexing beyond the vector.
    if (!iterator) {
        result.push_back(title);
        return result;
    }
    icu::BreakIterator* breaks = iterator.get();
    // The kept iterator still stands on the previous call's title, so the text must be set before
    // the first step.
    breaks->setText(text);
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
        std::string character;
        // The temporary aliases the buffer of text instead of copying it, so it has to be used
        // while text is alive and unchanged.
        text.tempSubStringBetween(start, end).toUTF8String(character);
        result.push_back(std::move(character));
    }
    return result;
}

QFont captionFont(const QFont& base) {
    QFont font = textFont(base, TextStyle::caption);
    return font;
}

QColor secondaryColor(const QPalette& palette) { return palette.color(QPalette::PlaceholderText); }

} // namespace

std::vector<PaletteRowView::Run> PaletteRowView::emphasis(const std::string& title,
                                                          const std::vector<FuzzyRange>& ranges) {
    // A row without matches avoids the split into characters, and even an empty title gives one
    // run.
    if (ranges.empty()) {
        return {Run{title, false}};
    }
    const std::vector<std::string> chars = characters(title);
    const auto join = [&](std::int64_t from, std::int64_t to) {
        std::string text;
        for (std::int64_t i = from; i < to; ++i) {
            text += chars[static_cast<std::size_t>(i)];
        }
        return text;
    };
    std::vector<Run> runs;
    // Everything before cursor is already in runs. "Weekly sync" with [0, 2) and [7, 9) gives "We"
    // emphasised, "ekly " plain, "sy" emphasised and "nc" plain.
    std::int64_t cursor = 0;
    const auto count = static_cast<std::int64_t>(chars.size());
    for (const FuzzyRange& range : ranges) {
        // These tests keep join inside the vector. After [0, 3) a range [2, 5) is skipped whole,
        // cursor stays at 3, and the skipped characters come out in a later run.
        if (range.lowerBound < cursor || range.upperBound > count || range.upperBound < range.lowerBound) {
            continue;
        }
        if (range.lowerBound > cursor) {
            runs.push_back({join(cursor, range.lowerBound), false});
        }
        // An empty range adds no emphasised run; lying beyond cursor, it merely splits the plain
        // text in two.
        if (range.upperBound > range.lowerBound) {
            runs.push_back({join(range.lowerBound, range.upperBound), true});
        }
        cursor = range.upperBound;
    }
    if (cursor < count) {
        runs.push_back({join(cursor, count), false});
    }
    return runs;
}

std::string PaletteRowView::subtitle(const PaletteMeeting& meeting, const std::string& locale) {
    // Making a formatter costs far more than using one: one per locale and
    // thread, kept (the zone is the machine's, read when it was made).
    thread_local std::map<std::string, std::unique_ptr<icu::DateFormat>> formats;
    // A reference into the map, so the reset below fills the kept slot. If ICU can't make a
    // formatter the slot stays null, the next call tries again, and this subtitle has an empty
    // date before the separator.
    std::unique_ptr<icu::DateFormat>& format = formats[locale];
    if (!format) {
        format.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort,
                                                             localeOf(locale)));
    }
    std::string date;
    if (format) {
        icu::UnicodeString text;
        // ICU dates count milliseconds since 1970, so 1.5 seconds goes in as 1500.
        format->format(meeting.startedAt.secondsSince1970 * 1000.0, text);
        text.toUTF8String(date);
    }
    std::string result = date + " \u00b7 " + meeting.providerName;
    if (meeting.isUnfinished) {
        result += " \u00b7 Unfinished";
    }
    return result;
}

std::string PaletteRowView::trailingText(const PaletteRow& row) {
    if (const PaletteMeeting* meeting = row.asMeeting()) {
        return meeting->durationText;
    }
    // The variant's only other alternative is a command, so the pointer isn't tested.
    return row.asCommand()->shortcut.value_or("");
}

std::string PaletteRowView::accessibleLabel(const PaletteRow& row, const std::string& locale) {
    return accessibleLabel(row.title(), row.asMeeting() ? subtitle(*row.asMeeting(), locale) : std::string(),
                           trailingText(row));
}

std::string PaletteRowView::accessibleLabel(const std::string& title, const std::string& subtitle,
                                            const std::string& trailing) {
    std::string label = title;
    // The comma comes with the part that follows it, so an empty part leaves no stray one:
    // "Export", "" and "Ctrl+E" give "Export, Ctrl+E".
    for (const std::string* part : {&subtitle, &trailing}) {
        if (!part->empty()) {
            label += ", " + *part;
        }
    }
    return label;
}

PaletteRowView::PaletteRowView(QObject* parent) : QStyledItemDelegate(parent) {}

QSize PaletteRowView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QFontMetrics body(option.font);
    const QFontMetrics caption(captionFont(option.font));
    // The lookup further down dereferences the line's optional row, so header lines must return
    // before it.
    if (index.data(PaletteListModel::HeaderRole).toBool()) {
        QFont semibold = captionFont(option.font);
        semibold.setWeight(QFont::DemiBold);
        // The 8 and 2 are the margins paintHeader takes off the rectangle, which leaves the text
        // exactly its font's height.
        return {option.rect.width(), 8 + QFontMetrics(semibold).height() + 2};
    }
    const auto* model = qobject_cast<const PaletteListModel*>(index.model());
    const bool meeting = model && model->lines()[static_cast<std::size_t>(index.row())].row->asMeeting();
    // A meeting stacks title, 1 pixel and subtitle, as paint does. A command is one line, but at
    // least as high as the symbol column is wide: a 17-pixel body font gives 6 + 22 + 6 = 34.
    const int content = meeting ? body.height() + 1 + caption.height() : std::max(body.height(), symbolWidth);
    return {option.rect.width(), verticalInset + content + verticalInset};
}

void PaletteRowView::paintHeader(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QFont font = captionFont(option.font);
    font.setWeight(QFont::DemiBold);
    painter->setFont(font);
    painter->setPen(secondaryColor(option.palette));
    const QRect text = option.rect.adjusted(horizontalInset, 8, -horizontalInset, -2);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
}

void PaletteRowView::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The view's painter goes on to other items, so each way out has to restore the font, pen and
    // render hint changed here.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.data(PaletteListModel::HeaderRole).toBool()) {
        paintHeader(painter, option, index);
        painter->restore();
        return;
    }
    const auto* model = qobject_cast<const PaletteListModel*>(index.model());
    const PaletteListModel::Line& line = model->lines()[static_cast<std::size_t>(index.row())];
    const PaletteRow& row = *line.row;
    const bool selected = index.data(PaletteListModel::SelectedRole).toBool();
    // The theme the list's palette shows as it is drawn now.
    const Theme theme = Theme::shownBy(option.palette);

    if (selected) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(option.rect), 7, 7);
        painter->fillPath(shape, Theme::toQColor(theme.accent()));
    }
    // On the accent: white, or black on the dark scheme's light accents,
    // where white would all but vanish (the theme's highlighted text).
    const QColor onAccent = theme.scheme == Theme::Scheme::dark ? QColor(Qt::black) : QColor(Qt::white);
    QColor onAccentSecondary = onAccent;
    // The accent shows through a little, which ranks the subtitle and trailing text below the
    // title on a selected row.
    onAccentSecondary.setAlphaF(0.85f);
    const QColor primary = selected ? onAccent : option.palette.color(QPalette::Text);
    const QColor secondary = selected ? onAccentSecondary : secondaryColor(option.palette);
    const QColor symbolColor = selected ? onAccent : secondaryColor(option.palette);

    const QRect inner = option.rect.adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
    // The symbol, centred in its column.
    const std::string& symbol = row.asMeeting() ? row.asMeeting()->providerSymbol : row.asCommand()->symbol;
    const int side = 16;
    // The size is in logical pixels. The ratio goes along for the screen being drawn on, while the
    // target rectangle below stays 16 by 16.
    const QPixmap pixmap = SymbolIcon::tinted(symbol, side, painter->device()->devicePixelRatioF(), symbolColor);
    const QRect symbolRect(inner.left(), inner.top(), symbolWidth, inner.height());
    // A null pixmap leaves its column blank but still reserved, so the titles stay aligned.
    if (!pixmap.isNull()) {
        painter->drawPixmap(QRect(symbolRect.left() + (symbolWidth - side) / 2,
                                  symbolRect.top() + (symbolRect.height() - side) / 2, side, side),
                            pixmap);
    }

    // The trailing text in the caption font (the system fonts set digits
    // in equal widths).
    QFont caption = captionFont(option.font);
    const QFontMetrics captionMetrics(caption);
    const QString trailing = QString::fromStdString(line.trailing);
    const int trailingWidth = trailing.isEmpty() ? 0 : captionMetrics.horizontalAdvance(trailing);
    if (!trailing.isEmpty()) {
        painter->setFont(caption);
        painter->setPen(secondary);
        // QRect::right() is the last pixel inside, hence the + 1: a right edge of 289 and a width
        // of 40 give a box from 250 to 289.
        painter->drawText(QRect(inner.right() - trailingWidth + 1, inner.top(), trailingWidth, inner.height()),
                          Qt::AlignRight | Qt::AlignVCenter, trailing);
    }

    // The first pixel past the symbol column plus the spacing; in a row starting at 0 this is 10 +
    // 22 + 10 = 42.
    const int textLeft = symbolRect.right() + 1 + spacing;
    const int textRight = inner.right() - (trailing.isEmpty() ? 0 : trailingWidth + minimumTrailingGap);
    const QFontMetrics body(option.font);
    const bool hasSubtitle = !line.subtitle.empty();
    // Has to add up the same way as the content height in sizeHint, or the text no longer fits
    // between the insets.
    const int blockHeight = hasSubtitle ? body.height() + 1 + captionMetrics.height() : body.height();
    int y = inner.top() + (inner.height() - blockHeight) / 2;

    // The title: runs drawn one after another, emphasised ones bold and
    // underlined, cut with an ellipsis at the end of the space.
    int x = textLeft;
    for (const Run& run : emphasis(row.title(), row.ranges)) {
        QFont font = option.font;
        font.setBold(run.emphasised);
        font.setUnderline(run.emphasised);
        // Bold text is wider than plain, so each run is measured in its own font.
        const QFontMetrics metrics(font);
        QString text = QString::fromStdString(run.text);
        const int room = textRight - x;
        // Earlier runs may have used up the space, or a narrow row may have none; the remaining
        // runs are left out.
        if (room <= 0) {
            break;
        }
        if (metrics.horizontalAdvance(text) > room) {
            text = metrics.elidedText(text, Qt::ElideRight, room);
        }
        painter->setFont(font);
        painter->setPen(primary);
        painter->drawText(QRect(x, y, room, body.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        // Advances by the text as drawn, after any cut, so the next run follows directly.
        x += metrics.horizontalAdvance(text);
    }
    if (hasSubtitle) {
        // Until here y is the top of the title; the subtitle starts one body line and the 1 pixel
        // counted in blockHeight further down.
        y += body.height() + 1;
        QFont subtitleFont = captionFont(option.font);
        const QFontMetrics metrics(subtitleFont);
        painter->setFont(subtitleFont);
        painter->setPen(secondary);
        painter->drawText(QRect(textLeft, y, textRight - textLeft, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(QString::fromStdString(line.subtitle), Qt::ElideRight, textRight - textLeft));
    }
    painter->restore();
}

} // namespace mirvak
