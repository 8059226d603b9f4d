#include "Mirvak/ui/SymbolIcon.h"

#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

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

} // namespace
} // namespace mirvak
