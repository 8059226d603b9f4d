// Colours set through a follower are set again after each change of the
// colours around their widget: the application's palette (the desktop's
// scheme, another theme) wherever the widget sits, a parent's palette,
// and never for the changes the follower makes itself. Style sheets,
// tinted symbols and text roles drawn after a switch look as those made
// in the new scheme.
#include "Mirvak/ui/ThemeFollower.h"

#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::processEventsUntil;

Theme themeOf(Theme::Scheme scheme, Theme::Selection selection = Theme::Selection::defaultTheme) {
    return Theme{selection, scheme, false};
}

void applyTheme(const Theme& theme) { QApplication::setPalette(theme.windowPalette()); }

// Serves the turns in which a new application palette spreads.
void settle() {
    for (int turn = 0; turn < 4; ++turn) {
        QApplication::processEvents();
    }
}

// What one follower saw at each call: the theme and the window colour of
// the palette around its widget.
struct Calls {
    std::vector<Theme> themes;
    std::vector<QColor> windows;
    std::function<void(const Theme&)> recorder(QWidget* widget) {
        return [this, widget](const Theme& theme) {
            themes.push_back(theme);
            windows.push_back(surroundingPalette(widget).color(QPalette::Window));
        };
    }
};

// Three places a widget can sit: right inside a window, inside a page
// that sets the theme's whole palette on itself through a follower (Qt
// hands such a page nothing when the application's palette changes), and
// inside a second window. Each follower is called once for each change,
// in both directions, with the new theme and the new colours around it;
// another selection (the user's theme) reaches them too.
TEST(ThemeFollowerTest, FollowsTheApplicationPaletteWhereverTheWidgetSits) {
    applyTheme(themeOf(Theme::Scheme::light));
    QWidget first;
    QWidget second;
    auto* plain = new QWidget(&first);
    auto* page = new QWidget(&first);
    auto* inPage = new QWidget(page);
    auto* other = new QWidget(&second);
    followTheme(page, ThemedAspect::look, [page](const Theme& theme) { page->setPalette(theme.windowPalette()); });
    for (QWidget* window : {&first, &second}) {
        window->resize(200, 100);
        window->show();
    }
    settle();

    struct Place {
        const char* name;
        QWidget* widget;
        Calls calls;
    };
    std::vector<Place> places{{"inside a window", plain, {}},
                              {"inside a page with a palette of its own", inPage, {}},
                              {"inside another window", other, {}}};
    for (Place& place : places) {
        followTheme(place.widget, ThemedAspect::look, place.calls.recorder(place.widget));
        EXPECT_EQ(place.calls.themes.size(), 1U) << place.name << ": called once when set";
    }

    const Theme steps[] = {themeOf(Theme::Scheme::dark), themeOf(Theme::Scheme::light),
                           themeOf(Theme::Scheme::light, Theme::Selection::ocean)};
    for (std::size_t step = 0; step < std::size(steps); ++step) {
        const Theme& theme = steps[step];
        SCOPED_TRACE("step " + std::to_string(step));
        applyTheme(theme);
        ASSERT_TRUE(processEventsUntil([&] {
            for (const Place& place : places) {
                if (place.calls.themes.size() < step + 2) {
                    return false;
                }
            }
            return true;
        }));
        settle();
        for (const Place& place : places) {
            SCOPED_TRACE(place.name);
            EXPECT_EQ(place.calls.themes.size(), step + 2) << "once for the change";
            EXPECT_EQ(place.calls.themes.back(), theme);
            EXPECT_EQ(place.calls.windows.back().name().toStdString(),
                      theme.windowPalette().color(QPalette::Window).name().toStdString());
        }
    }
    applyTheme(themeOf(Theme::Scheme::light));
    settle();
}

// A follower answers a change of its parent's palette, but not the palette
// it sets on its own widget: a text or a symbol at once, a look once the
// change has reached the widgets inside (which a look made anew reads). A
// second follower of the same aspect takes the place of the first, one of
// another aspect stands beside it, and a stopped one is called no more.
TEST(ThemeFollowerTest, OneFollowerForEachAspectAndNoneForItsOwnChanges) {
    applyTheme(themeOf(Theme::Scheme::light));
    QWidget panel;
    auto* widget = new QWidget(&panel);
    auto* inside = new QWidget(widget);
    int replaced = 0;
    int looks = 0;
    int symbols = 0;
    QColor seenInside;
    followTheme(widget, ThemedAspect::look, [&](const Theme&) { ++replaced; });
    followTheme(widget, ThemedAspect::look, [&, widget, inside](const Theme& theme) {
        ++looks;
        seenInside = inside->palette().color(QPalette::Window);
        QPalette own = widget->palette();
        own.setColor(QPalette::Button, Theme::toQColor(theme.accent()));
        widget->setPalette(own);
    });
    followTheme(widget, ThemedAspect::symbol, [&](const Theme&) { ++symbols; });
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(looks, 1) << "its own palette change calls nothing";
    EXPECT_EQ(symbols, 1);

    const Theme dark = themeOf(Theme::Scheme::dark);
    panel.setPalette(dark.windowPalette());
    EXPECT_EQ(symbols, 2) << "a symbol at once";
    EXPECT_EQ(looks, 1) << "a look once the change has spread";
    QApplication::processEvents();
    EXPECT_EQ(replaced, 1) << "replaced";
    EXPECT_EQ(looks, 2) << "the parent's palette";
    EXPECT_EQ(seenInside.name().toStdString(), dark.windowPalette().color(QPalette::Window).name().toStdString())
        << "the widgets inside have the new palette";
    EXPECT_EQ(widget->palette().color(QPalette::Button), Theme::toQColor(dark.accent()));

    panel.setPalette(dark.windowPalette());
    QApplication::processEvents();
    EXPECT_EQ(looks, 2) << "the same colours again";

    stopFollowingTheme(widget, ThemedAspect::look);
    panel.setPalette(themeOf(Theme::Scheme::light).windowPalette());
    QApplication::processEvents();
    EXPECT_EQ(looks, 2) << "stopped";
    EXPECT_EQ(symbols, 3);
}

// A follower whose apply makes its widget's parts anew (a page rebuilt in
// the new colours, deleting widgets with followers of their own) leaves
// the pass over the application's followers sound.
TEST(ThemeFollowerTest, APageMadeAnewDuringAChangeEndsTheFollowersOfItsOldParts) {
    applyTheme(themeOf(Theme::Scheme::light));
    QWidget window;
    auto* page = new QWidget(&window);
    page->setAttribute(Qt::WA_SetPalette);
    std::vector<QLabel*> parts;
    int built = 0;
    followTheme(page, ThemedAspect::look, [&, page](const Theme& theme) {
        ++built;
        page->setPalette(theme.windowPalette());
        for (QLabel* part : parts) {
            delete part;
        }
        parts.clear();
        for (int i = 0; i < 3; ++i) {
            auto* part = new QLabel("part", page);
            setTextColor(part, ColorRole::secondaryText);
            parts.push_back(part);
        }
    });
    window.show();
    settle();
    for (const Theme::Scheme scheme : {Theme::Scheme::dark, Theme::Scheme::light, Theme::Scheme::dark}) {
        const int before = built;
        applyTheme(themeOf(scheme));
        ASSERT_TRUE(processEventsUntil([&] { return built > before; }));
        settle();
        for (QLabel* part : parts) {
            EXPECT_EQ(part->palette().color(QPalette::WindowText),
                      roleColor(themeOf(scheme).windowPalette(), ColorRole::secondaryText));
        }
    }
    applyTheme(themeOf(Theme::Scheme::light));
    settle();
}

// A part coloured once in the light scheme, then switched to dark with it
// on screen, and the same part made in the dark scheme: their pictures
// are the same. Columns: name, how the part is made.
struct PartCase {
    const char* name;
    std::function<QWidget*(QWidget* parent)> make;
};

QImage pictureOf(QWidget& window) {
    settle();
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(ThemeFollowerTest, PartsSwitchedOnScreenLookAsPartsMadeInTheScheme) {
    const PartCase cases[] = {
        {"a style sheet with the palette's colours",
         [](QWidget* parent) {
             auto* button = new QPushButton("Start", parent);
             setThemedStyleSheet(button, "QPushButton { background: palette(highlight); color: "
                                         "palette(highlighted-text); border: none; padding: 6px; }");
             return button;
         }},
        {"a style sheet made from the theme",
         [](QWidget* parent) {
             auto* label = new QLabel("Tinted", parent);
             setThemedStyleSheet(label, [](const Theme& theme) {
                 return QString("QLabel { background: %1; }").arg(Theme::toQColor(theme.accent()).name());
             });
             return label;
         }},
        {"a symbol tinted in the accent",
         [](QWidget* parent) {
             auto* label = new QLabel(parent);
             EXPECT_TRUE(SymbolIcon::showTinted(label, "waveform", 24, ColorRole::accent));
             return label;
         }},
        {"a button's symbol in the text colour",
         [](QWidget* parent) {
             auto* button = new QPushButton(parent);
             EXPECT_TRUE(SymbolIcon::showTinted(button, "waveform", 16, QPalette::ButtonText));
             return button;
         }},
        {"a text in the secondary role",
         [](QWidget* parent) {
             auto* label = new QLabel("Secondary", parent);
             setTextColor(label, ColorRole::secondaryText);
             return label;
         }},
        {"a text in a colour worked out from the theme",
         [](QWidget* parent) {
             auto* label = new QLabel("Palette colour", parent);
             setTextColor(label, ThemedColor([](const QPalette& around) {
                              return Theme::toQColor(Theme::shownBy(around).paletteColor(2));
                          }));
             return label;
         }},
    };
    for (const PartCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [from, to] : {std::pair{Theme::Scheme::light, Theme::Scheme::dark},
                                       std::pair{Theme::Scheme::dark, Theme::Scheme::light}}) {
            SCOPED_TRACE(to == Theme::Scheme::dark ? "to dark" : "to light");
            applyTheme(themeOf(from));
            QWidget switched;
            switched.setAutoFillBackground(true);
            (new QVBoxLayout(&switched))->addWidget(c.make(&switched));
            switched.resize(160, 60);
            switched.show();
            const QImage before = pictureOf(switched);
            applyTheme(themeOf(to));
            const QImage after = pictureOf(switched);
            EXPECT_NE(after, before) << "the part changed";

            QWidget made;
            made.setAutoFillBackground(true);
            (new QVBoxLayout(&made))->addWidget(c.make(&made));
            made.resize(160, 60);
            made.show();
            EXPECT_EQ(after, pictureOf(made)) << "switched as made";
        }
    }
    applyTheme(themeOf(Theme::Scheme::light));
    settle();
}

} // namespace
} // namespace mirvak
