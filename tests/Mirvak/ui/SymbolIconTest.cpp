#include "Mirvak/ui/SymbolIcon.h"

#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace mirvak {
namespace {

// A session that names no icon theme (this test's offscreen platform is
// one) still draws the symbols, from the theme the setup installs.
TEST(SymbolIconTest, SymbolsAreFoundWhenTheSessionNamesNoTheme) {
    QIcon::setThemeName(QString());
    QIcon::setFallbackThemeName(QString());
    QIcon::setThemeSearchPaths({":/icons"});
    SymbolIcon::installFallbackTheme();
    for (const char* symbol : {"trash", "plus", "exclamationmark.triangle.fill", "gear"}) {
        SCOPED_TRACE(symbol);
        EXPECT_FALSE(SymbolIcon::icon(symbol).isNull());
    }
    EXPECT_TRUE(SymbolIcon::icon("no.such.symbol").isNull());
}

// The Rhythm page's figure and trend symbols each draw a picture, whether
// the theme has it or it is drawn.
TEST(SymbolIconTest, TheRhythmFiguresDrawSomething) {
    SymbolIcon::installFallbackTheme();
    for (const char* symbol : {"arrow.right.to.line", "moon", "brain.head.profile", "rectangle.dashed", "sun.max",
                               "equal", "arrow.up.right", "arrow.down.right"}) {
        SCOPED_TRACE(symbol);
        const QImage image = SymbolIcon::icon(symbol).pixmap(QSize(24, 24)).toImage();
        ASSERT_FALSE(image.isNull());
        int covered = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                covered += image.pixelColor(x, y).alpha() > 64 ? 1 : 0;
            }
        }
        EXPECT_GT(covered, 20);
    }
}

// The Quotes page's symbol is an opening quotation mark: two marks side by
// side with a clear gap between them, each heavier in its lower half (the
// round head of a "6") and nothing in the bottom quarter of the box. A
// text-alignment glyph (lines running across the box) fails each of these.
TEST(SymbolIconTest, TheOpeningQuoteIsTwoMarksWithTheirHeadsBelow) {
    SymbolIcon::installFallbackTheme();
    const QImage image = SymbolIcon::icon("quote.opening").pixmap(QSize(48, 48)).toImage();
    ASSERT_FALSE(image.isNull());
    auto inked = [&](int x, int y) { return image.pixelColor(x, y).alpha() > 96; };
    std::vector<int> columns(static_cast<std::size_t>(image.width()), 0);
    int bottomQuarter = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (inked(x, y)) {
                ++columns[static_cast<std::size_t>(x)];
                bottomQuarter += y >= image.height() * 3 / 4 ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(bottomQuarter, 0);
    // The runs of inked columns: exactly two marks.
    std::vector<std::pair<int, int>> marks;
    for (int x = 0; x < image.width(); ++x) {
        if (columns[static_cast<std::size_t>(x)] == 0) {
            continue;
        }
        if (marks.empty() || marks.back().second != x - 1) {
            marks.emplace_back(x, x);
        } else {
            marks.back().second = x;
        }
    }
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_GE(marks[1].first - marks[0].second, 3) << "a gap between the marks";
    for (const auto& [from, to] : marks) {
        SCOPED_TRACE(from);
        int upper = 0;
        int lower = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = from; x <= to; ++x) {
                if (inked(x, y)) {
                    (y < image.height() * 2 / 5 ? upper : lower) += 1;
                }
            }
        }
        EXPECT_GT(upper, 0) << "the tail rises into the upper part";
        EXPECT_GT(lower, 2 * upper) << "the head sits low";
    }
}

} // namespace
} // namespace mirvak
