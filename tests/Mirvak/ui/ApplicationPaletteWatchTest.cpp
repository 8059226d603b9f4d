#include "Mirvak/ui/ApplicationPaletteWatch.h"

#include "Mirvak/ui/Theme.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace mirvak {
namespace {

using test::processEventsUntil;

QColor windowColor(Theme::Scheme scheme) {
    return Theme{Theme::Selection::defaultTheme, scheme, false}.windowPalette().color(QPalette::Window);
}

void applyScheme(Theme::Scheme scheme) {
    QApplication::setPalette(Theme{Theme::Selection::defaultTheme, scheme, false}.windowPalette());
}

// Two shown windows with a widget inside each, as the main window's pages
// sit inside it. Qt hands a new application palette to each window in an
// event of its own, after the application has heard of it: the watch
// calls back once both widgets inside show the new colours, once for each
// change, and in both directions.
TEST(ApplicationPaletteWatchTest, CallsBackOnceEveryWidgetHasTheNewPalette) {
    applyScheme(Theme::Scheme::light);
    QWidget first;
    QWidget second;
    auto* page = new QWidget(&first);
    auto* other = new QWidget(&second);
    for (QWidget* window : {&first, &second}) {
        window->resize(200, 100);
        window->show();
    }
    QApplication::processEvents();

    // What the two widgets showed at each call.
    std::vector<std::pair<QColor, QColor>> seen;
    watchApplicationPalette(page, [&] {
        seen.emplace_back(page->palette().color(QPalette::Window), other->palette().color(QPalette::Window));
    });
    for (const Theme::Scheme scheme : {Theme::Scheme::dark, Theme::Scheme::light}) {
        SCOPED_TRACE(scheme == Theme::Scheme::dark ? "to dark" : "to light");
        const std::size_t before = seen.size();
        applyScheme(scheme);
        ASSERT_TRUE(processEventsUntil([&] { return seen.size() > before; }));
        EXPECT_EQ(seen.back().first.name().toStdString(), windowColor(scheme).name().toStdString()) << "the widget that watches";
        EXPECT_EQ(seen.back().second.name().toStdString(), windowColor(scheme).name().toStdString()) << "a widget of another window";
    }
}

// Changes that come together are answered once, with the last palette in
// place; a watch ends with its owner.
TEST(ApplicationPaletteWatchTest, AnswersChangesOfOneTurnOnceAndEndsWithItsOwner) {
    applyScheme(Theme::Scheme::light);
    QWidget window;
    window.show();
    QApplication::processEvents();

    int lasting = 0;
    QColor seenLast;
    watchApplicationPalette(&window, [&] {
        ++lasting;
        seenLast = window.palette().color(QPalette::Window);
    });
    int ended = 0;
    auto owner = std::make_unique<QObject>();
    watchApplicationPalette(owner.get(), [&] { ++ended; });

    applyScheme(Theme::Scheme::dark);
    applyScheme(Theme::Scheme::light);
    applyScheme(Theme::Scheme::dark);
    owner.reset();
    ASSERT_TRUE(processEventsUntil([&] { return lasting > 0; }));
    // Both calls were waiting in the same queue: the lasting watch's has
    // run, so the other's is gone.
    QApplication::processEvents();
    EXPECT_EQ(lasting, 1);
    EXPECT_EQ(seenLast.name().toStdString(), windowColor(Theme::Scheme::dark).name().toStdString());
    EXPECT_EQ(ended, 0);
    applyScheme(Theme::Scheme::light);
}

} // namespace
} // namespace mirvak
