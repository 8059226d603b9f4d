#include "Mirvak/ui/SymbolIcon.h"

#include <QIcon>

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

} // namespace
} // namespace mirvak
