// The player's own keyboard focus, over the picture it shows: a real libmpv
// plays a still video of one colour (made here by ffmpeg) into the view on
// the test display, and the view drawn focused against unfocused differs
// by a ring that can be told from the picture (see FocusChange) whatever
// the picture's colour, in the light and the dark scheme, at 100 % and
// 200 %. The picture is waited for before anything is measured, so a
// frame that comes late on a busy machine cannot change what is measured.

#include "Mirvak/catalog/MpvMediaPlayer.h"
#include "Mirvak/catalog/PlaybackTimeline.h"
#include "Mirvak/review/RecordingPlayerView.h"
#include "Mirvak/review/ReviewPlayer.h"
#include "Mirvak/ui/Theme.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/KeyboardFocus.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/app/TestWindow.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QImage>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A second of a still picture of `colour` (0xRRGGBB) with silence, encoded
// as the capture worker encodes a meeting.
fs::path stillVideo(const fs::path& folder, std::uint32_t colour) {
    const fs::path file = folder / fmt::format("still-{:06x}.mov", colour);
    TestProcess encoder({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                         fmt::format("color=c=0x{:06x}:size=320x180:rate=15:duration=1", colour), "-f", "lavfi",
                         "-i", "anullsrc=r=48000:cl=stereo", "-shortest", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                         "-c:a", "aac", file.string()});
    EXPECT_TRUE(encoder.waitForExit(60s));
    EXPECT_TRUE(fs::exists(file)) << file;
    return file;
}

bool near(QRgb shown, std::uint32_t colour) {
    auto close = [](int a, int b) { return std::abs(a - b) <= 8; };
    return close(qRed(shown), static_cast<int>(colour >> 16 & 0xFF)) &&
           close(qGreen(shown), static_cast<int>(colour >> 8 & 0xFF)) &&
           close(qBlue(shown), static_cast<int>(colour & 0xFF));
}

// Whether the view shows a frame of `colour` drawn at its own size (a
// frame stretched from an older size is not yet the picture).
bool showsColour(RecordingPlayerView& view, std::uint32_t colour) {
    const QImage picture = view.grabPicture();
    if (picture.isNull() || view.frameSize() != picture.size()) {
        return false;
    }
    for (const QPoint at : {QPoint(2, 2), QPoint(picture.width() / 2, picture.height() / 4),
                            QPoint(picture.width() - 3, 2)}) {
        if (!near(picture.pixel(at), colour)) {
            return false;
        }
    }
    return true;
}

// The view as drawn at `ratio` device pixels per pixel, its children (the
// picture, the bar, the ring) included.
QImage drawn(QWidget& view, qreal ratio) {
    QApplication::processEvents();
    QImage image(view.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    view.render(&image);
    return image;
}

// name, the picture's colour
struct PictureCase {
    const char* name;
    std::uint32_t colour;
};

TEST(RecordingPlayerViewFocusTest, ThePlayersRingShowsOverALightOrADarkPictureInBothSchemesAndScales) {
    TemporaryFolder temporary;
    const PictureCase pictures[] = {
        {"white", 0xFFFFFF},
        {"black", 0x000000}, // also what shows before the first frame
        {"dark grey", 0x303030}, // where a dark highlight fades as black does
        {"mid grey", 0x777777}, // as far from white as from black
    };
    for (const PictureCase& picture : pictures) {
        SCOPED_TRACE(picture.name);
        auto timeline = std::make_shared<PlaybackTimeline>();
        timeline->url = stillVideo(temporary.path(), picture.colour).string();
        timeline->hasVideo = true;
        // The sound through the audio graph, as a meeting's timeline plays
        // it: the graph's output keeps the item open while the picture has
        // nowhere to go yet.
        timeline->audioStreams = 1;
        timeline->audioGraph = "[aid1] anull [ao]";
        timeline->duration = 1;
        ReviewPlayer player(std::make_unique<MpvMediaPlayer>());
        player.media().replaceCurrentItem(timeline);
        // Loaded before the view is made, so that the picture always comes
        // the same way: selected again once the view's render context is up.
        ASSERT_TRUE(processEventsUntil(
            [&] { return player.media().itemStatus() == MediaPlayer::ItemStatus::readyToPlay; }, 60s))
            << player.media().itemError();

        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(12, 12, 12, 12);
        auto* view = new RecordingPlayerView(&player, true, &window);
        // The picture's own shape: it reaches every edge, under the ring,
        // with no bars above and below it.
        view->setFixedSize(480, 270);
        column->addWidget(view);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(processEventsUntil([&] { return window.isActiveWindow(); }));
        ASSERT_TRUE(processEventsUntil([&] { return showsColour(*view, picture.colour); }, 60s))
            << "the picture never showed; its corner reads " << std::hex << view->grabPicture().pixel(2, 2);

        for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
            const std::string schemeName = scheme == Theme::Scheme::dark ? "dark" : "light";
            Theme theme;
            theme.scheme = scheme;
            window.setPalette(theme.windowPalette());
            for (const qreal ratio : {1.0, 2.0}) {
                SCOPED_TRACE(fmt::format("{} scheme at {} %", schemeName, static_cast<int>(ratio * 100)));
                view->clearFocus();
                const QImage unfocused = drawn(*view, ratio);
                // The display is shared with other tests, whose windows can
                // take the activation, and the focus with it, at any moment:
                // the focused picture counts once the view kept the focus
                // while it was drawn.
                QImage focused;
                ASSERT_TRUE(processEventsUntil([&] {
                    QApplication::setActiveWindow(&window);
                    focusFromKeyboard(view);
                    if (!view->hasFocus()) {
                        return false;
                    }
                    focused = drawn(*view, ratio);
                    return view->hasFocus();
                })) << "the view never kept the focus while it was drawn";
                const FocusChange change = focusChange(unfocused, focused);
                EXPECT_TRUE(change.seen()) << "the focus cannot be seen: " << change;
                std::string stem = fmt::format("player-focus-{}-{}-{}", picture.name, schemeName,
                                               static_cast<int>(ratio * 100));
                std::replace(stem.begin(), stem.end(), ' ', '-');
                focused.save(QString::fromStdString(testArtifact(stem + ".png").string()));
            }
        }
    }
}

} // namespace
} // namespace mirvak::test
