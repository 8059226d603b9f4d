/*
 * Exercises the pieces the onboarding screens are drawn from: glyphs, badges, rows, the step
 * artwork and its springs. Some tests read pixels back to prove that something was drawn and
 * where, others check sizes, colours and animation progress, and two render sheets in the four
 * looks and save them as PNG files for a person to look at. The artwork tests depend on the event
 * loop, because showing the widget only schedules its entrance.
 */
#include "Mirvak/onboarding-views/OnboardingArtwork.h"
#include "Mirvak/onboarding-views/OnboardingGlyph.h"
#include "Mirvak/onboarding-views/OnboardingInstructionRow.h"
#include "Mirvak/onboarding-views/OnboardingSection.h"
#include "Mirvak/onboarding-views/OnboardingSymbolBadge.h"
#include "Mirvak/onboarding-views/OnboardingWelcomeView.h"
#include "Mirvak/recording/RecordingStyle.h"
#include "Mirvak/ui/SpringEasing.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace mirvak {
namespace {

// The name ends up in the file name of the saved picture as well as in the trace, so two looks
// with the same name would overwrite each other's pictures.
struct Looks {
    const char* name;
    Theme theme;
};

const Looks looks[] = {
    {"light-default", Theme{Theme::Selection::defaultTheme, Theme::Scheme::light, false}},
    {"dark-default", Theme{Theme::Selection::defaultTheme, Theme::Scheme::dark, false}},
    {"light-forest", Theme{Theme::Selection::forest, Theme::Scheme::light, false}},
    {"dark-forest", Theme{Theme::Selection::forest, Theme::Scheme::dark, false}},
};

// The ASSERT macros need a function that returns void, and they leave just this function: after a
// failure here the calling test carries on with its next picture. The widget is resized to its
// size hint before the grab, so a size set by the caller may not survive the call.
void save(QWidget& widget, const std::string& name) {
    widget.ensurePolished();
    widget.adjustSize();
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
}

// The share of pixels that differ from the corner's colour: a picture that
// drew nothing has none.
double paintedShare(const QImage& image) {
    // The corner stands for the background, so the image must not be empty, and an image filled
    // with one colour counts as unpainted whatever that colour is.
    const QRgb background = image.pixel(0, 0);
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            painted += image.pixel(x, y) != background ? 1 : 0;
        }
    }
    // The cast comes before the division; with whole numbers any partly painted picture would come
    // out as 0.
    return static_cast<double>(painted) / (image.width() * image.height());
}

TEST(OnboardingBuildingBlocksTest, EveryStepSymbolIsDrawnWithoutTheIconTheme) {
    // The offscreen platform has no icon theme, as a bare X server has none:
    // the badges must still show their symbols.
    for (const char* symbol :
         {"video.badge.waveform", "externaldrive", "bookmark", "desktopcomputer", "globe", "macwindow", "mic",
          "accessibility", "checkmark", "checkmark.shield.fill", "lock.shield", "lock.shield.fill", "mic.fill",
          "record.circle", "rectangle.on.rectangle", "waveform.circle.fill", "wifi", "waveform", "tray", "video",
          "menubar.rectangle", "info.circle", "checkmark.circle.fill", "hand.raised", "exclamationmark.triangle",
          "arrow.right", "chevron.left", "square.grid.2x2", "arrow.triangle.2.circlepath"}) {
        SCOPED_TRACE(symbol);
        const QImage image = OnboardingGlyph::image(symbol, 24, Qt::black);
        ASSERT_FALSE(image.isNull());
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Faint pixels at smoothed edges are left out by asking for more than half
                // opacity, so a glyph passes on solid strokes and not on a haze.
                opaque += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
            }
        }
        EXPECT_GT(opaque, 12);
    }
    // A made-up name must be refused, or the checks of known symbols in other tests would prove
    // nothing.
    EXPECT_FALSE(OnboardingGlyph::known("no.such.symbol"));
}

// The window pictures, setup's glyph and the recording screens' symbol,
// draw the title bar's buttons at its right end, as this desktop's windows
// have them: in the strip between the outline and the title bar's line,
// nothing is drawn on the left half.
TEST(OnboardingBuildingBlocksTest, TheWindowPicturesHaveTheirButtonsOnTheRight) {
    // A new QImage holds undefined pixels, so it is cleared first; stray opaque ones would be
    // counted as drawn buttons.
    QImage symbol(48, 48, QImage::Format_ARGB32_Premultiplied);
    symbol.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is copied into the table below.
        QPainter painter(&symbol);
        RecordingStyle::drawWindowSymbol(painter, QRectF(0, 0, 48, 48), Qt::black);
    }
    // picture, rows of the title bar's strip, columns inside the outline
    const struct {
        const char* name;
        QImage image;
        // Both ends of each range are included. In a picture 48 pixels wide the halves meet at
        // column 24, so columns 10 to 38 give 14 on the left and 15 on the right.
        int firstRow, lastRow, firstColumn, lastColumn;
    } pictures[] = {
        {"setup's glyph", OnboardingGlyph::image("macwindow", 48, Qt::black), 12, 15, 10, 38},
        {"the recording symbol", symbol, 9, 13, 5, 43},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        int left = 0;
        int right = 0;
        for (int y = picture.firstRow; y <= picture.lastRow; ++y) {
            for (int x = picture.firstColumn; x <= picture.lastColumn; ++x) {
                if (qAlpha(picture.image.pixel(x, y)) > 128) {
                    ++(x < 24 ? left : right);
                }
            }
        }
        // The two checks need each other: an empty left half alone would also hold for a picture
        // in which nothing was drawn.
        EXPECT_EQ(left, 0);
        EXPECT_GT(right, 4);
    }
}

// The symbol takes 0.44 of the badge's side: 40 gives 17.6 and 32 gives 14.08. Colour is followed
// through three states on one badge: without a tint it changes with the theme, and once a tint is
// set the tint wins.
TEST(OnboardingBuildingBlocksTest, BadgeSizesColoursAndTheme) {
    const Theme light{Theme::Selection::defaultTheme, Theme::Scheme::light, false};
    OnboardingSymbolBadge badge(light, "globe", std::nullopt, 40);
    EXPECT_DOUBLE_EQ(badge.symbolSize(), 17.6);
    EXPECT_EQ(badge.size(), QSize(40, 40));
    EXPECT_EQ(badge.color(), Theme::toQColor(light.accent())) << "untinted follows the accent";
    const Theme dark{Theme::Selection::forest, Theme::Scheme::dark, false};
    badge.setTheme(dark);
    EXPECT_EQ(badge.color(), Theme::toQColor(dark.accent()));
    badge.setTint(QColor(Qt::green));
    EXPECT_EQ(badge.color(), QColor(Qt::green));
    EXPECT_TRUE(badge.accessibleName().isEmpty());
    EXPECT_DOUBLE_EQ(OnboardingSymbolBadge(light, "mic", std::nullopt, 32).symbolSize(), 14.08);
}

TEST(OnboardingBuildingBlocksTest, BadgesAndBlocksPictures) {
    for (const Looks& look : looks) {
        QWidget sheet;
        sheet.setPalette(look.theme.windowPalette());
        sheet.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&sheet);
        column->setContentsMargins(16, 16, 16, 16);
        for (const qreal size : {32.0, 40.0, 44.0}) {
            auto* row = new QHBoxLayout;
            for (const char* symbol : {"video.badge.waveform", "externaldrive", "bookmark", "desktopcomputer", "globe",
                                       "mic", "accessibility", "macwindow", "checkmark", "lock.shield",
                                       "checkmark.shield.fill"}) {
                // The sheet is named as parent at once because the row layout does not belong to
                // any widget until it is added to the column. The sheet is on the stack and
                // deletes its children when the loop body ends.
                row->addWidget(new OnboardingSymbolBadge(look.theme, symbol, std::nullopt, size, &sheet));
            }
            row->addStretch(1);
            column->addLayout(row);
        }
        column->addWidget(new OnboardingInstructionRow(
            1, "Open the connection guide",
            "Click Connect below. Mirvak will open Google Chrome and show a guide alongside it. A long detail wraps "
            "onto further lines and the row grows; nothing is cut off.",
            &sheet));
        auto* content = new QLabel("Content narrower than the section");
        content->setContentsMargins(16, 14, 16, 14);
        column->addWidget(new OnboardingSection("Where you meet", content, &sheet));
        column->addWidget(new OnboardingWelcomeView(look.theme, &sheet));
        sheet.resize(616, 10);
        save(sheet, std::string("onboarding-blocks-") + look.name + ".png");
    }
}

TEST(OnboardingBuildingBlocksTest, ArtworkFirstAndFinalFrames) {
    for (const Looks& look : looks) {
        for (const OnboardingStep step : {OnboardingStep::welcome, OnboardingStep::preferences,
                                          OnboardingStep::permissions, OnboardingStep::review}) {
            for (const bool reduceMotion : {false, true}) {
                SCOPED_TRACE(std::string(look.name) + " " + std::to_string(static_cast<int>(step)));
                // One flag fills both of the last arguments, so each look and step gives two
                // pictures, the first frame and the final one: 32 files in all. The artwork is
                // never shown here, so no entrance is scheduled that could move the first frame.
                OnboardingArtwork artwork(look.theme, step, reduceMotion, reduceMotion);
                artwork.setPalette(look.theme.windowPalette());
                artwork.setAutoFillBackground(true);
                artwork.resize(560, OnboardingArtwork::pictureHeight(step));
                EXPECT_EQ(artwork.height(), OnboardingArtwork::pictureHeight(step));
                // Reduce motion shows the final arrangement from the first
                // frame; otherwise the first frame is the starting one.
                EXPECT_EQ(artwork.appeared(), reduceMotion);
                EXPECT_DOUBLE_EQ(artwork.entranceProgress(), reduceMotion ? 1.0 : 0.0);
                // The frame is taken before save is called, since save may resize the artwork to
                // its hint.
                const QImage frame = artwork.grab().toImage();
                EXPECT_GT(paintedShare(frame), 0.02);
                save(artwork, std::string("onboarding-artwork-") + look.name + "-" +
                                  std::to_string(static_cast<int>(step)) + (reduceMotion ? "-final" : "-first") +
                                  ".png");
            }
        }
    }
}

// Progress is read straight after each change, with no turn of the event loop between, so an
// animated change would still be at its old value. Both directions are checked.
TEST(OnboardingBuildingBlocksTest, ReduceMotionShowsReadyChangesAtOnce) {
    const Theme light;
    OnboardingArtwork artwork(light, OnboardingStep::review, false, true);
    artwork.show();
    EXPECT_DOUBLE_EQ(artwork.readyProgress(), 0.0);
    artwork.setReady(true);
    EXPECT_DOUBLE_EQ(artwork.readyProgress(), 1.0) << "no transition under reduce motion";
    artwork.setReady(false);
    EXPECT_DOUBLE_EQ(artwork.readyProgress(), 0.0);
}

TEST(OnboardingBuildingBlocksTest, TurningReduceMotionOnEndsAPendingEntrance) {
    const Theme light;
    OnboardingArtwork artwork(light, OnboardingStep::preferences, false, false);
    artwork.show(); // schedules the entrance for the next turn of the loop
    EXPECT_FALSE(artwork.appeared());
    artwork.setReduceMotion(true);
    EXPECT_TRUE(artwork.appeared());
    EXPECT_DOUBLE_EQ(artwork.entranceProgress(), 1.0);
    // This gives a leftover entrance its chance to run. Without it the last check would pass even
    // if the scheduled start had never been cancelled.
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(artwork.entranceProgress(), 1.0) << "the cancelled entrance does not start again";
}

TEST(OnboardingBuildingBlocksTest, SpringSettlesWithLittleOvershoot) {
    const SpringEasing entrance = OnboardingArtwork::entrance;
    EXPECT_DOUBLE_EQ(entrance.value(0), 0.0);
    double peak = 0;
    // The curve is sampled every 0.005 up to its settling time, fine enough to catch the peak,
    // which must lie above the target by less than 3 percent.
    for (double t = 0; t < entrance.settlingDuration(); t += 0.005) {
        peak = std::max(peak, entrance.value(t));
    }
    EXPECT_GT(peak, 1.0) << "a damping below 1 overshoots";
    EXPECT_LT(peak, 1.03);
    EXPECT_NEAR(entrance.value(entrance.settlingDuration()), 1.0, 0.001);
    const SpringEasing critical = OnboardingArtwork::readyChange;
    for (double t = 0; t < critical.settlingDuration(); t += 0.005) {
        EXPECT_LE(critical.value(t), 1.0) << "no bounce at damping 1";
    }
    EXPECT_NEAR(critical.value(critical.settlingDuration()), 1.0, 0.002);
}

} // namespace
} // namespace mirvak
