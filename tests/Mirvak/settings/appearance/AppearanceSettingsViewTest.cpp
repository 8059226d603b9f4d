#include "Mirvak/settings/AppearanceSettingsView.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/WallpaperSetting.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/Contrast.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace mirvak {
namespace {

using Choice = AppWallpaper::Choice;

// A press and release of the left button at `point` (the middle when absent).
void click(QWidget* widget, std::optional<QPoint> point = std::nullopt) {
    const QPointF at = point.value_or(widget->rect().center());
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

class AppearanceSettingsViewTest : public testing::Test {
protected:
    void SetUp() override {
        SymbolIcon::installFallbackTheme();
        defaults_ = std::make_shared<UserDefaults>(folder_.path() / "defaults.json");
        setting_ = std::make_unique<WallpaperSetting>(defaults_);
    }

    // The pane at `width`, laid out as it would be on screen.
    std::unique_ptr<AppearanceSettingsView> pane(int width) {
        auto view = std::make_unique<AppearanceSettingsView>(*setting_);
        view->setPalette(setting_->theme().windowPalette());
        view->resize(width, 780);
        view->show();
        QApplication::processEvents();
        return view;
    }

    // The colour of the ring's middle on the left edge of the preview.
    static QColor ringColour(WallpaperSwatch* swatch) {
        const QImage image = swatch->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(int(1 * ratio), int(WallpaperSwatch::previewHeight / 2 * ratio));
    }

    void save(QWidget& widget, const std::string& name) {
        ASSERT_TRUE(widget.grab().save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
    }

    test::TemporaryFolder folder_;
    std::shared_ptr<UserDefaults> defaults_;
    std::unique_ptr<WallpaperSetting> setting_;
};

TEST_F(AppearanceSettingsViewTest, ShowsEveryWallpaperInOrderWithNoneSelectedAtFirst) {
    auto view = pane(720);
    ASSERT_EQ(view->swatches().size(), std::size(AppWallpaper::allCases));
    for (std::size_t i = 0; i < view->swatches().size(); ++i) {
        WallpaperSwatch* swatch = view->swatches()[i];
        EXPECT_EQ(swatch->wallpaper(), AppWallpaper::allCases[i]);
        const std::string title(AppWallpaper::title(swatch->wallpaper()));
        EXPECT_EQ(swatch->accessibleName().toStdString(), title + " wallpaper");
        EXPECT_EQ(swatch->isSelected(), i == 0) << title;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(swatch);
        ASSERT_TRUE(accessible);
        EXPECT_EQ(bool(accessible->state().checked), i == 0) << title;
    }
    EXPECT_EQ(view->swatches().front()->accessibleName(), "None wallpaper");
    EXPECT_FALSE(defaults_->contains(WallpaperSetting::key));
    auto* footer = view->findChild<QLabel*>("wallpaperFooter");
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->text(), QString::fromUtf8("Shown behind the main window. Each wallpaper adapts to light and "
                                                "dark appearance. High Contrast and your desktop\u2019s "
                                                "high-contrast setting keep native opaque backgrounds instead."));
    // The first start: the ring in the default theme's light accent.
    const QColor ring = ringColour(view->swatch(Choice::none));
    EXPECT_NEAR(ring.red(), 0x87, 40);
    EXPECT_LT(ring.blue(), 60);
    save(*view, "appearance-settings-light.png");
}

// Every swatch's name, chosen or not, reads at 4.5 : 1 or more where it is
// drawn, in both schemes (measured from the drawn pixels: the most common
// colour under the name against the name's strongest pixel).
TEST_F(AppearanceSettingsViewTest, EveryNameReadsInBothSchemes) {
    setting_->setWallpaper(Choice::clementine);
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        const std::string schemeName = scheme == Theme::Scheme::dark ? "dark" : "light";
        Theme theme;
        theme.scheme = scheme;
        setting_->setAppearance(theme, false);
        auto view = pane(720);
        view->setPalette(theme.windowPalette());
        QApplication::processEvents();
        const QImage image = view->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        for (WallpaperSwatch* swatch : view->swatches()) {
            const std::string title(AppWallpaper::title(swatch->wallpaper()));
            SCOPED_TRACE(title + ", " + schemeName);
            const QPoint origin = swatch->mapTo(view.get(), QPoint(0, WallpaperSwatch::previewHeight + 1));
            const QRect name(QPoint(int(origin.x() * ratio), int(origin.y() * ratio)),
                             QSize(int(swatch->width() * ratio),
                                   int((swatch->height() - WallpaperSwatch::previewHeight - 1) * ratio)));
            const test::AreaContrast contrast = test::areaContrast(image, name);
            EXPECT_GE(contrast.ratio, 4.5) << contrast.ink.name().toStdString() << " on "
                                           << contrast.background.name().toStdString();
        }
        save(*view, "appearance-settings-names-" + schemeName + ".png");
    }
}

TEST_F(AppearanceSettingsViewTest, AClickStoresTheRawValueAndMovesTheRing) {
    auto view = pane(720);
    click(view->swatch(Choice::kindOfBlue));
    EXPECT_EQ(defaults_->string(WallpaperSetting::key), "kindOfBlue");
    EXPECT_TRUE(view->swatch(Choice::kindOfBlue)->isSelected());
    EXPECT_TRUE(view->swatch(Choice::kindOfBlue)->isChecked());
    EXPECT_FALSE(view->swatch(Choice::none)->isSelected());

    // The selected one again: nothing changes, and it stays checked even
    // though a click toggles a checkable button.
    int changes = 0;
    QObject::connect(setting_.get(), &WallpaperSetting::changed, [&] { ++changes; });
    // Below the preview, on the title: the whole swatch takes the click.
    WallpaperSwatch* selected = view->swatch(Choice::kindOfBlue);
    click(selected, QPoint(selected->width() / 2, selected->height() - 3));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(selected->isChecked());
    EXPECT_EQ(defaults_->string(WallpaperSetting::key), "kindOfBlue");

    // A change made elsewhere (another window) shows here too.
    setting_->setWallpaper(Choice::coral);
    EXPECT_TRUE(view->swatch(Choice::coral)->isSelected());
    EXPECT_FALSE(selected->isSelected());
}

TEST_F(AppearanceSettingsViewTest, FitsColumnsOfAtLeast120Pixels) {
    // Columns: pane width; the columns of the grid inside the pane's margins.
    for (int width : {300, 520, 720}) {
        auto view = pane(width);
        auto* grid = view->findChild<QWidget*>("wallpaperGrid");
        ASSERT_TRUE(grid);
        const int columns = view->columns();
        EXPECT_EQ(columns, AppearanceSettingsView::columnsFor(grid->width())) << width;
        EXPECT_GE(columns, 1);
        // Every column at least 120 wide, and one more would not fit.
        EXPECT_GE(view->swatches().front()->width(), AppearanceSettingsView::minimumColumnWidth) << width;
        EXPECT_LT(grid->width(), (columns + 1) * AppearanceSettingsView::minimumColumnWidth +
                                     columns * AppearanceSettingsView::spacing)
            << width;
        // Row-major, in declaration order.
        EXPECT_EQ(view->swatches()[1]->y(), view->swatches()[0]->y());
        EXPECT_GT(view->swatches()[std::size_t(columns)]->y(), view->swatches()[0]->y());
        save(*view, "appearance-settings-" + std::to_string(width) + ".png");
    }
    EXPECT_EQ(AppearanceSettingsView::columnsFor(119), 1);
    EXPECT_EQ(AppearanceSettingsView::columnsFor(254), 2);
    EXPECT_EQ(AppearanceSettingsView::columnsFor(253), 1);
}

TEST_F(AppearanceSettingsViewTest, DarkAppearanceRedrawsPreviewsAndTheRing) {
    setting_->setWallpaper(Choice::lagoon);
    auto view = pane(720);
    WallpaperSwatch* lagoon = view->swatch(Choice::lagoon);
    const QImage light = lagoon->grab().toImage();
    const qreal ratio = light.devicePixelRatio();
    const QPoint middle(int(lagoon->width() / 2 * ratio), int(8 * ratio));
    const QColor lightPreview = light.pixelColor(middle);
    EXPECT_GT(lightPreview.lightness(), 180);

    Theme dark;
    dark.scheme = Theme::Scheme::dark;
    setting_->setAppearance(dark, false);
    view->setPalette(dark.windowPalette());
    QApplication::processEvents();
    const QImage darkImage = lagoon->grab().toImage();
    EXPECT_LT(darkImage.pixelColor(middle).lightness(), 60);
    // The dark accent of the default theme is a light orange.
    const QColor ring = ringColour(lagoon);
    EXPECT_GT(ring.red(), 0xC0);
    EXPECT_GT(ring.green(), 0x80);
    save(*view, "appearance-settings-dark.png");

    // Previews show even where contrast keeps the window opaque.
    Theme contrast = dark;
    contrast.selection = Theme::Selection::highContrast;
    setting_->setAppearance(contrast, true);
    EXPECT_LT(lagoon->grab().toImage().pixelColor(middle).lightness(), 60);
}

} // namespace
} // namespace mirvak
