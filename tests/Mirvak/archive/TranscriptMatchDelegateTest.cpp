// The rows of the archive browser's transcript matches: which words are
// marked, how many lines a passage may take, and that the marks show.
#include "Mirvak/archive/TranscriptMatchDelegate.h"

#include "Mirvak/ui/Theme.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPainter>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

using Stretches = std::vector<std::pair<int, int>>;

// name, passage, query, the marked stretches (start, length).
struct MarkCase {
    const char* name;
    const char* text;
    const char* query;
    // Start and length count UTF-16 units of the QString. The stretches stand in text order and do
    // not overlap, so comparing the two vectors is enough.
    Stretches marked;
};

// In the first row the match begins at 4, after "The ", and ends at 11; the 12 characters of "
// slips; the " lead to the second at 23. In "roadmaps" both query words begin at 0, so they merge
// into one stretch of 7 and the last "s" stays unmarked. Curly quotes around the query are not
// searched for.
const MarkCase markCases[] = {
    {"one word, any case", "The Roadmap slips; the roadmap holds.", "roadmap", {{4, 7}, {23, 7}}},
    {"two words in text order", "budget and roadmap", "roadmap budget", {{0, 6}, {11, 7}}},
    {"quotes around the query", "the roadmap slips", "\u201Croadmap\u201D", {{4, 7}}},
    {"overlapping words merge", "roadmaps", "road roadmap", {{0, 7}}},
    {"inside a longer word", "preroadmapping", "roadmap", {{3, 7}}},
    {"no match", "the launch moves", "roadmap", {}},
    {"blank query", "the roadmap", "   ", {}},
};

TEST(TranscriptMatchDelegateTest, MarksTheSearchedWords) {
    for (const MarkCase& each : markCases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(TranscriptMatchDelegate::matchedStretches(QString::fromUtf8(each.text), QString::fromUtf8(each.query)),
                  each.marked);
    }
}

TEST(TranscriptMatchDelegateTest, APassageTakesAtMostThreeLinesAndALongOneIsCut) {
    const QFont base = QApplication::font();
    const QString longText = QString("We went through the budget line by line and agreed on the roadmap. ").repeated(12);
    const QStringList lines = TranscriptMatchDelegate::passageLines(longText, base, 300);
    // A fatal check, because back() on an empty list is undefined.
    ASSERT_EQ(lines.size(), TranscriptMatchDelegate::maximumTextLines);
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral("\u2026"))) << lines.back().toStdString();
    EXPECT_EQ(TranscriptMatchDelegate::passageLines("the roadmap slips", base, 300).size(), 1);

    // The row grows with the passage up to the cap, not beyond.
    QListWidget list;
    list.resize(340, 400);
    // setItemDelegate does not take ownership; the parent given here does, so the delegate goes
    // with the list.
    auto* delegate = new TranscriptMatchDelegate(&list);
    list.setItemDelegate(delegate);
    QStyleOptionViewItem option;
    // initFrom copies the list's rectangle and palette, so the resize has to come first. It does
    // not fill in the view item's own widget field, which is set by hand.
    option.initFrom(&list);
    option.widget = &list;
    auto heightFor = [&](const QString& text) {
        // Giving the list as parent appends the item, so the new row is the one at count() - 1.
        auto* item = new QListWidgetItem("Quarterly budget review", &list);
        item->setData(TranscriptMatchDelegate::titleRole, "Quarterly budget review");
        item->setData(TranscriptMatchDelegate::textRole, text);
        item->setData(TranscriptMatchDelegate::captionRole, "1:05 · Microphone");
        return delegate->sizeHint(option, list.model()->index(list.count() - 1, 0)).height();
    };
    const int shortRow = heightFor("the roadmap slips");
    const int longRow = heightFor(longText);
    // This passage has 24 sentences against 12. Both are past the cap, so equal heights show that
    // the cap sets the row and not the text.
    const int longerRow = heightFor(longText + longText);
    EXPECT_GT(longRow, shortRow);
    EXPECT_EQ(longerRow, longRow);
}

// The marked words lie on a wash of the accent: the row drawn for the
// query differs from the row drawn for no query, and in the accent's hue.
TEST(TranscriptMatchDelegateTest, TheMarkedWordsShowInBothSchemes) {
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        SCOPED_TRACE(scheme == Theme::Scheme::dark ? "dark" : "light");
        Theme theme;
        theme.scheme = scheme;
        QListWidget list;
        // The palette has to be in place before initFrom copies it into the option below.
        list.setPalette(theme.windowPalette());
        list.resize(420, 200);
        auto* delegate = new TranscriptMatchDelegate(&list);
        list.setItemDelegate(delegate);
        auto* item = new QListWidgetItem("Quarterly budget review", &list);
        item->setData(TranscriptMatchDelegate::titleRole, "Quarterly budget review");
        item->setData(TranscriptMatchDelegate::textRole, "the roadmap slips a quarter");
        item->setData(TranscriptMatchDelegate::captionRole, "1:05 · Microphone");
        QStyleOptionViewItem option;
        option.initFrom(&list);
        option.widget = &list;
        const QModelIndex index = list.model()->index(0, 0);
        // Placed at the origin and sized to the row, the rectangle covers exactly the image that
        // draw() creates.
        option.rect = QRect(QPoint(0, 0), delegate->sizeHint(option, index));
        // Size, background and row data are the same on both calls, so a pixel that differs
        // between the two images comes from the query.
        auto draw = [&](const QString& query) {
            delegate->setQuery(query);
            QImage image(option.rect.size(), QImage::Format_RGB32);
            image.fill(list.palette().color(QPalette::Base));
            QPainter painter(&image);
            delegate->paint(&painter, option, index);
            return image;
        };
        const QImage plain = draw(QString());
        const QImage marked = draw("roadmap");
        const QColor accent = list.palette().color(QPalette::Highlight);
        int washed = 0;
        for (int y = 0; y < marked.height(); ++y) {
            for (int x = 0; x < marked.width(); ++x) {
                const QColor seen = marked.pixelColor(x, y);
                // hslHue() is -1 for greys, so plain text edges drop out. What counts is a changed
                // pixel with a hue within 25 degrees of the accent's and a saturation above 40 of
                // 255.
                if (seen != plain.pixelColor(x, y) && seen.hslHue() >= 0 &&
                    std::abs(seen.hslHue() - accent.hslHue()) < 25 && seen.hslSaturation() > 40) {
                    ++washed;
                }
            }
        }
        EXPECT_GT(washed, 100);
    }
}

} // namespace
} // namespace mirvak
