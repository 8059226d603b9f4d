#include "Mirvak/ui/AppWallpaper.h"
#include "Mirvak/ui/AppWallpaperView.h"
#include "Mirvak/ui/SelectedWallpaperView.h"
#include "Mirvak/ui/WallpaperBackground.h"
#include "Mirvak/ui/WallpaperSetting.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"

#include <QImage>
#include <QListView>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Choice = AppWallpaper::Choice;
using Kind = WallpaperStyle::Layer::Kind;
using Scheme = Theme::Scheme;

const std::vector<double> sevenLocations = {0, 0.167, 0.333, 0.5, 0.667, 0.833, 1};

std::string text(std::string_view view) { return std::string(view); }

// Within `tolerance` on every 8-bit channel, at full opacity.
::testing::AssertionResult near(QColor actual, std::uint32_t expected, int tolerance = 3) {
    const QColor want(int((expected >> 16) & 0xFF), int((expected >> 8) & 0xFF), int(expected & 0xFF));
    if (std::abs(actual.red() - want.red()) <= tolerance && std::abs(actual.green() - want.green()) <= tolerance &&
        std::abs(actual.blue() - want.blue()) <= tolerance && actual.alpha() == 255) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual.name(QColor::HexArgb).toStdString() << " is not "
                                         << want.name().toStdString();
}

QImage rendered(Choice choice, Scheme scheme, QSize size, QColor under = Qt::transparent) {
    QImage image(size.isEmpty() ? QSize(4, 4) : size, QImage::Format_ARGB32);
    image.fill(under);
    QPainter painter(&image);
    AppWallpaperView::paint(painter, choice, scheme, size);
    return image;
}

// --- The choices and their layers ---------------------------------------------------------------------------

// Columns: wallpaper, raw value, title, the kinds of its layers (the same in
// both schemes), the first light and dark colour (the fill, else the first
// stop), and whether its gradient uses the seven shared locations.
struct StyleCase {
    Choice choice;
    const char* raw;
    const char* title;
    std::vector<Kind> kinds;
    std::uint32_t firstLight;
    std::uint32_t firstDark;
    bool sevenStops;
};

const std::vector<StyleCase> styleCases = {
    {Choice::none, "none", "None", {}, 0, 0, false},
    {Choice::graphite, "graphite", "Graphite", {Kind::fill, Kind::glow}, 0xE9E6E2, 0x11100F, false},
    {Choice::afterglow, "afterglow", "Afterglow", {Kind::linear, Kind::glow, Kind::glow}, 0xDCE0F5, 0x0B0E22, false},
    {Choice::horizon, "horizon", "Horizon", {Kind::linear}, 0xF1F3F8, 0x0D0F18, false},
    {Choice::kindOfBlue, "kindOfBlue", "Kind of Blue", {Kind::linear}, 0xE1F1FF, 0x17354E, true},
    {Choice::funkyFresh, "funkyFresh", "Funky Fresh", {Kind::linear}, 0xEEECFF, 0x332C50, true},
    {Choice::jazzClub, "jazzClub", "Jazz Club", {Kind::linear}, 0xFFE9E5, 0x5E140F, true},
    {Choice::clementine, "clementine", "Clementine", {Kind::linear}, 0xF3CAB8, 0x260A00, true},
    {Choice::lagoon, "lagoon", "Lagoon", {Kind::linear}, 0xC0D7EE, 0x041525, true},
    {Choice::jade, "jade", "Jade", {Kind::linear}, 0xC3DBD1, 0x051811, true},
    {Choice::moodIndigo, "moodIndigo", "Mood Indigo", {Kind::linear}, 0xC1D4FF, 0x050E38, true},
    {Choice::raspberryBeret, "raspberryBeret", "Raspberry Beret", {Kind::linear}, 0xE9C8E8, 0x200921, true},
    {Choice::pog, "pog", "POG", {Kind::linear}, 0xF8C4D0, 0x280511, true},
    {Choice::twilight, "twilight", "Twilight", {Kind::linear}, 0xDACAFF, 0x1C003C, true},
    {Choice::peachFizz, "peachFizz", "Peach Fizz", {Kind::linear}, 0xFFEBD6, 0x4A2B00, true},
    {Choice::dustyRose, "dustyRose", "Dusty Rose", {Kind::linear}, 0xE6C8EE, 0x1F0924, true},
    {Choice::lavenderSea, "lavenderSea", "Lavender Sea", {Kind::linear}, 0xD9CBFF, 0x1C003C, true},
    {Choice::sherbet, "sherbet", "Sherbet", {Kind::linear}, 0xE2F0FF, 0x263443, true},
    {Choice::mintRose, "mintRose", "Mint Rose", {Kind::linear}, 0xD8F8E3, 0x1F392A, true},
    {Choice::sage, "sage", "Sage", {Kind::linear}, 0xCBD8CF, 0x0D1610, true},
    {Choice::plumTeal, "plumTeal", "Plum Teal", {Kind::linear}, 0xDACAFF, 0x1A0435, true},
    {Choice::coral, "coral", "Coral", {Kind::linear}, 0xFFEADE, 0x532300, true},
};

class WallpaperStyleTest : public testing::TestWithParam<StyleCase> {};

TEST_P(WallpaperStyleTest, NamesLayersAndStops) {
    const StyleCase& c = GetParam();
    EXPECT_EQ(text(AppWallpaper::rawValue(c.choice)), c.raw);
    EXPECT_EQ(text(AppWallpaper::title(c.choice)), c.title);
    EXPECT_EQ(AppWallpaper::fromRawValue(c.raw), c.choice);

    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        SCOPED_TRACE(scheme == Scheme::light ? "light" : "dark");
        const std::optional<WallpaperStyle> style = AppWallpaper::style(c.choice, scheme);
        if (c.kinds.empty()) {
            EXPECT_FALSE(style);
            continue;
        }
        ASSERT_TRUE(style);
        std::vector<Kind> kinds;
        for (const WallpaperStyle::Layer& layer : style->layers) {
            kinds.push_back(layer.kind);
        }
        EXPECT_EQ(kinds, c.kinds);
        const WallpaperStyle::Layer& first = style->layers.front();
        const std::uint32_t firstColour = first.kind == Kind::linear ? first.stops.front().rgb : first.rgb;
        EXPECT_EQ(firstColour, scheme == Scheme::light ? c.firstLight : c.firstDark);
        for (const WallpaperStyle::Layer& layer : style->layers) {
            if (layer.kind != Kind::linear) {
                continue;
            }
            EXPECT_EQ(layer.degrees, 180);
            std::vector<double> locations;
            for (const WallpaperStyle::Stop& stop : layer.stops) {
                locations.push_back(stop.location);
            }
            if (c.sevenStops) {
                EXPECT_EQ(locations, sevenLocations);
            } else {
                EXPECT_NE(locations, sevenLocations);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWallpaper, WallpaperStyleTest, testing::ValuesIn(styleCases),
                         [](const testing::TestParamInfo<StyleCase>& info) { return std::string(info.param.raw); });

TEST(AppWallpaperTest, ListsTheTwentyTwoChoicesInTheirOrder) {
    ASSERT_EQ(std::size(AppWallpaper::allCases), styleCases.size());
    for (std::size_t i = 0; i < styleCases.size(); ++i) {
        EXPECT_EQ(AppWallpaper::allCases[i], styleCases[i].choice) << i;
    }
}

TEST(AppWallpaperTest, ReadsOnlyExactRawValues) {
    for (const char* raw : {"", "Lagoon", "kind of blue", "lagoon ", "sunrise"}) {
        EXPECT_FALSE(AppWallpaper::fromRawValue(raw)) << raw;
    }
}

TEST(AppWallpaperTest, GraphiteAndAfterglowKeepTheirOwnGlows) {
    const WallpaperStyle graphite = *AppWallpaper::style(Choice::graphite, Scheme::dark);
    EXPECT_EQ(graphite.layers[1].rgb, 0x252321u);
    EXPECT_EQ(graphite.layers[1].center, QPointF(0.5, 0.0));
    EXPECT_EQ(graphite.layers[1].radius, QSizeF(1.2, 1.0));

    // Columns: scheme, the two glows' centres and the second's radius.
    struct GlowCase {
        Scheme scheme;
        QPointF side;
        QPointF bottom;
        QSizeF bottomRadius;
    };
    for (const GlowCase& c : {GlowCase{Scheme::light, {0.08, 0.62}, {0.5, 1.15}, {1.2, 0.6}},
                              GlowCase{Scheme::dark, {0.06, 0.6}, {0.5, 1.18}, {1.2, 0.55}}}) {
        const WallpaperStyle afterglow = *AppWallpaper::style(Choice::afterglow, c.scheme);
        EXPECT_EQ(afterglow.layers[1].center, c.side);
        EXPECT_EQ(afterglow.layers[1].fade, 0.7);
        EXPECT_EQ(afterglow.layers[2].center, c.bottom);
        EXPECT_EQ(afterglow.layers[2].radius, c.bottomRadius);
        EXPECT_EQ(afterglow.layers[2].fade, 0.62);
    }
    const WallpaperStyle horizon = *AppWallpaper::style(Choice::horizon, Scheme::light);
    const std::vector<WallpaperStyle::Stop> horizonStops = {
        {0xF1F3F8, 0}, {0xF5EFEC, 0.45}, {0xFFE2C6, 0.78}, {0xFFD2AA, 1}};
    EXPECT_EQ(horizon.layers[0].stops, horizonStops);
}

// --- Drawing ----------------------------------------------------------------------------------------------

TEST(AppWallpaperDrawingTest, TopRowHoldsTheFirstStopForAnyAspectRatio) {
    for (QSize size : {QSize(1280, 800), QSize(300, 1200), QSize(900, 90)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const QImage light = rendered(Choice::lagoon, Scheme::light, size);
        const QImage dark = rendered(Choice::lagoon, Scheme::dark, size);
        for (int x : {0, size.width() / 2, size.width() - 1}) {
            EXPECT_TRUE(near(light.pixelColor(x, 0), 0xC0D7EE));
            EXPECT_TRUE(near(dark.pixelColor(x, 0), 0x041525));
            EXPECT_TRUE(near(light.pixelColor(x, size.height() - 1), 0xE2F0FF));
        }
    }
}

TEST(AppWallpaperDrawingTest, AGlowIsTransparentBeyondItsFade) {
    // A glow alone, centred, reaching half the canvas and fading at 0.5 of
    // that: a quarter of the width out from the centre nothing is drawn.
    WallpaperStyle style;
    style.layers.push_back(WallpaperStyle::Layer::glow(0xFF0000, {0.5, 0.5}, {0.5, 0.5}, 0.5));
    QImage image(400, 200, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        AppWallpaper::draw(painter, style, image.size());
    }
    // Full colour at the centre (the pixel's own centre lies half a pixel off).
    EXPECT_EQ(image.pixelColor(200, 100).red(), 255);
    EXPECT_GT(image.pixelColor(200, 100).alpha(), 245);
    EXPECT_EQ(image.pixelColor(200 + 110, 100).alpha(), 0);
    EXPECT_EQ(image.pixelColor(200, 100 + 55).alpha(), 0);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_GT(image.pixelColor(200 + 40, 100).alpha(), 0);
}

TEST(AppWallpaperDrawingTest, AnEmptyCanvasDrawsNothing) {
    for (QSize size : {QSize(0, 0), QSize(0, 40), QSize(40, 0)}) {
        const QImage image = rendered(Choice::graphite, Scheme::light, size);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ASSERT_EQ(image.pixelColor(x, y).alpha(), 0);
            }
        }
    }
}

TEST(AppWallpaperDrawingTest, GraphiteBaseFollowsTheScheme) {
    // Below the glow's reach (it fades at its radius from the top edge).
    EXPECT_TRUE(near(rendered(Choice::graphite, Scheme::light, {200, 100}).pixelColor(0, 99), 0xE9E6E2, 4));
    EXPECT_TRUE(near(rendered(Choice::graphite, Scheme::dark, {200, 100}).pixelColor(0, 99), 0x11100F, 4));
}

TEST(AppWallpaperDrawingTest, PicturesOfEveryWallpaper) {
    const QSize size(1280, 800);
    const int thumbWidth = 256;
    const int thumbHeight = 160;
    QImage sheet(thumbWidth * 4, thumbHeight * 11, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter sheetPainter(&sheet);
    int index = 0;
    for (Choice choice : AppWallpaper::allCases) {
        for (Scheme scheme : {Scheme::light, Scheme::dark}) {
            const std::string name = "wallpaper-" + text(AppWallpaper::rawValue(choice)) + "-" +
                                     (scheme == Scheme::light ? "light" : "dark") + ".png";
            const QImage picture = rendered(choice, scheme, size, scheme == Scheme::light ? QColor(0xEC, 0xEC, 0xEC) : QColor(0x32, 0x32, 0x32));
            ASSERT_TRUE(picture.save(QString::fromStdString(test::testArtifact(name).string()), "PNG")) << name;
            const QRect cell((index % 4) * thumbWidth, (index / 4) * thumbHeight, thumbWidth, thumbHeight);
            sheetPainter.drawImage(cell, picture);
            ++index;
        }
    }
    sheetPainter.end();
    ASSERT_TRUE(sheet.save(QString::fromStdString(test::testArtifact("wallpapers-all.png").string()), "PNG"));
}

// --- When a wallpaper may show ----------------------------------------------------------------------------

// Columns: theme selection, the theme's contrast flag, the desktop's
// contrast, allowed.
struct AllowedCase {
    Theme::Selection selection;
    bool themeContrast;
    bool desktopContrast;
    bool allowed;
};

class WallpaperAllowedTest : public testing::TestWithParam<AllowedCase> {};

TEST_P(WallpaperAllowedTest, ContrastWinsOverDecoration) {
    const AllowedCase& c = GetParam();
    Theme theme;
    theme.selection = c.selection;
    theme.increasedContrast = c.themeContrast;
    EXPECT_EQ(AppWallpaper::isAllowed(theme, c.desktopContrast), c.allowed);
}

INSTANTIATE_TEST_SUITE_P(Inputs, WallpaperAllowedTest,
                         testing::Values(AllowedCase{Theme::Selection::defaultTheme, false, false, true},
                                         AllowedCase{Theme::Selection::ocean, false, false, true},
                                         AllowedCase{Theme::Selection::defaultTheme, true, false, false},
                                         AllowedCase{Theme::Selection::defaultTheme, false, true, false},
                                         AllowedCase{Theme::Selection::highContrast, false, false, false},
                                         AllowedCase{Theme::Selection::highContrast, true, true, false}));

// --- The stored choice and the views that follow it ------------------------------------------------------

class WallpaperSettingTest : public testing::Test {
protected:
    std::shared_ptr<UserDefaults> defaults() {
        return std::make_shared<UserDefaults>(folder_.path() / "defaults.json");
    }
    test::TemporaryFolder folder_;
};

TEST_F(WallpaperSettingTest, StoresTheRawValueAndTellsOnlyOfChanges) {
    auto stored = defaults();
    WallpaperSetting setting(stored);
    EXPECT_EQ(setting.wallpaper(), Choice::none);
    int changes = 0;
    QObject::connect(&setting, &WallpaperSetting::changed, [&] { ++changes; });

    setting.setWallpaper(Choice::kindOfBlue);
    EXPECT_EQ(stored->string(WallpaperSetting::key), "kindOfBlue");
    EXPECT_EQ(changes, 1);
    setting.setWallpaper(Choice::kindOfBlue);
    EXPECT_EQ(changes, 1);

    // Another process writes the file; a reload picks it up once.
    defaults()->setString(WallpaperSetting::key, "coral");
    setting.reload();
    setting.reload();
    EXPECT_EQ(setting.wallpaper(), Choice::coral);
    EXPECT_EQ(changes, 2);
}

TEST_F(WallpaperSettingTest, AnUnknownValueReadsAsNoneAndStaysUntilThePick) {
    auto stored = defaults();
    stored->setString(WallpaperSetting::key, "aurora");
    WallpaperSetting setting(stored);
    EXPECT_EQ(setting.wallpaper(), Choice::none);
    EXPECT_FALSE(setting.showsWallpaper());

    QWidget window;
    window.resize(200, 100);
    auto* page = new QWidget(&window);
    page->setAutoFillBackground(true);
    WallpaperBackground::apply(page, true, &setting);
    auto* wallpaper = new SelectedWallpaperView(&window, &setting);
    EXPECT_TRUE(page->autoFillBackground());
    EXPECT_EQ(wallpaper->wallpaper(), Choice::none);
    EXPECT_EQ(stored->string(WallpaperSetting::key), "aurora");

    setting.setWallpaper(Choice::none);
    EXPECT_EQ(stored->string(WallpaperSetting::key), "none");
}

TEST_F(WallpaperSettingTest, BackgroundsClearOnlyWhileAWallpaperShows) {
    WallpaperSetting setting(defaults());
    QWidget window;
    window.resize(320, 200);
    auto* page = new QWidget(&window);
    auto* list = new QListView(&window);
    const bool listFills = list->viewport()->autoFillBackground();
    WallpaperBackground::apply(page, true, &setting);
    WallpaperBackground::applyToScrollArea(list, &setting);
    auto* wallpaper = new SelectedWallpaperView(&window, &setting);
    EXPECT_TRUE(page->autoFillBackground());

    setting.setWallpaper(Choice::lagoon);
    EXPECT_FALSE(page->autoFillBackground());
    EXPECT_FALSE(list->viewport()->autoFillBackground());
    EXPECT_EQ(wallpaper->wallpaper(), Choice::lagoon);
    EXPECT_EQ(wallpaper->geometry(), window.rect());

    // Contrast wins: the fallbacks come back and nothing is drawn.
    Theme contrast;
    contrast.increasedContrast = true;
    setting.setAppearance(contrast, true);
    EXPECT_TRUE(page->autoFillBackground());
    EXPECT_EQ(list->viewport()->autoFillBackground(), listFills);
    EXPECT_EQ(wallpaper->wallpaper(), Choice::none);

    Theme dark;
    dark.scheme = Scheme::dark;
    setting.setAppearance(dark, false);
    EXPECT_FALSE(page->autoFillBackground());
    EXPECT_EQ(wallpaper->wallpaper(), Choice::lagoon);
    EXPECT_EQ(wallpaper->scheme(), Scheme::dark);

    // It follows its parent's size and stays beneath later siblings.
    window.show();
    window.resize(500, 300);
    EXPECT_EQ(wallpaper->geometry(), window.rect());
    auto* later = new QWidget(&window);
    EXPECT_EQ(window.children().indexOf(wallpaper), 0) << later;
}

} // namespace
} // namespace mirvak
