#include "Mirvak/platform/WindowCapture.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "tests/support/Eventually.h"
#include "tests/support/app/SoundServer.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/app/TestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <atomic>
#include <mutex>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include <csignal>

namespace mirvak {
namespace {

using test::Collected;
using test::TestWindow;

TestWindow::Options picture(int width, int height, std::string source, int frameRate) {
    TestWindow::Options options;
    options.width = width;
    options.height = height;
    options.picture = std::move(source);
    options.frameRate = frameRate;
    return options;
}

struct Stop {
    int code;
    std::string description;
};

class WindowCaptureTest : public ::testing::Test {
protected:
    void record(std::uint32_t window, bool showsCursor = false, double drawingPatience = 3.0) {
        WindowCaptureConfiguration configuration;
        configuration.windowID = window;
        configuration.minimumFrameInterval = 1.0 / 30;
        configuration.showsCursor = showsCursor;
        configuration.drawingPatience = drawingPatience;
        capture = std::make_unique<WindowCapture>(
            configuration,
            [this](WindowFrame frame) {
                bool picture = frame.sample.hasCompleteVideoData();
                if (picture != (frame.status == WindowFrameStatus::complete)) {
                    ++picturesOnTheWrongFrames;
                }
                // Hold on to one picture only, as a consumer that keeps up
                // would: the capture lends out just a few at a time.
                if (picture) {
                    std::lock_guard lock(latestMutex);
                    latest = frame;
                    if (!first) {
                        first = frame; // and the first one
                    }
                    frame.sample.storage.reset();
                }
                frames.add(std::move(frame));
            },
            [this](const DomainError& error) { stops.add({error.code(), error.description()}); });
        capture->start();
    }

    // Waits for a frame of that status delivered after the first `after`
    // frames and returns it.
    WindowFrame awaitFrame(WindowFrameStatus status, std::size_t after = 0) {
        auto matches = [&](const WindowFrame& frame) { return frame.status == status; };
        bool arrived = frames.waitUntil([&](const auto& seen) {
            return seen.size() > after && std::any_of(seen.begin() + static_cast<std::ptrdiff_t>(after), seen.end(), matches);
        });
        if (!arrived) {
            ADD_FAILURE() << "no frame of status " << static_cast<int>(status);
            return {};
        }
        if (status == WindowFrameStatus::complete) {
            std::lock_guard lock(latestMutex);
            return latest;
        }
        auto seen = frames.values();
        return *std::find_if(seen.begin() + static_cast<std::ptrdiff_t>(after), seen.end(), matches);
    }

    // Waits until a picture satisfying `shows` arrives (windows show black
    // until their program has drawn) and returns it.
    WindowFrame awaitPicture(const std::function<bool(const MediaSample&)>& shows) {
        WindowFrame found;
        bool arrived = frames.waitUntil([&](const auto&) {
            std::lock_guard lock(latestMutex);
            if (latest.sample.hasCompleteVideoData() && shows(latest.sample)) {
                found = latest;
                return true;
            }
            return false;
        });
        if (!arrived) {
            ADD_FAILURE() << "the expected picture did not arrive";
        }
        return found;
    }

    WindowFrame latestPicture() {
        std::lock_guard lock(latestMutex);
        return latest;
    }

    // The first picture the capture delivered, once there is one.
    std::optional<WindowFrame> firstPicture() {
        if (!frames.waitUntil([&](const auto&) {
                std::lock_guard lock(latestMutex);
                return first.has_value();
            })) {
            ADD_FAILURE() << "no picture arrived";
        }
        std::lock_guard lock(latestMutex);
        return first;
    }

    // The statuses of the frames before the first picture.
    std::vector<WindowFrameStatus> statusesBeforeFirstPicture() {
        std::vector<WindowFrameStatus> statuses;
        for (const WindowFrame& frame : frames.values()) {
            if (frame.status == WindowFrameStatus::complete) {
                break;
            }
            statuses.push_back(frame.status);
        }
        return statuses;
    }

    // A still window of one colour at the screen's corner, and another
    // window over all of it, active and on top.
    struct CoveredWindow {
        TestWindow recorded;
        TestWindow cover;
    };
    static std::unique_ptr<CoveredWindow> coveredWindow(const std::string& colour) {
        TestWindow::Options still = picture(320, 240, "color=c=" + colour, 15);
        still.drawnOnce = true;
        std::unique_ptr<CoveredWindow> windows(
            new CoveredWindow{TestWindow(still), TestWindow(picture(640, 480, "color=c=0x804020", 15))});
        for (auto id : {windows->recorded.windowID(), windows->cover.windowID()}) {
            test::xdotool({"windowmove", "--sync", std::to_string(id), "0", "0"});
        }
        test::xdotool({"windowactivate", "--sync", std::to_string(windows->cover.windowID())});
        return windows;
    }

    // Whether the picture shows that colour (0xRRGGBB) at a grid of points
    // all over it.
    static bool showsColour(const MediaSample& picture, std::uint32_t colour) {
        const int red = static_cast<int>(colour >> 16 & 0xff);
        const int green = static_cast<int>(colour >> 8 & 0xff);
        const int blue = static_cast<int>(colour & 0xff);
        for (int y = 10; y < height(picture); y += 40) {
            for (int x = 10; x < width(picture); x += 40) {
                auto p = pixel(picture, x, y);
                if (std::abs(p[0] - blue) > 12 || std::abs(p[1] - green) > 12 || std::abs(p[2] - red) > 12) {
                    return false;
                }
            }
        }
        return true;
    }

    static std::array<std::uint8_t, 4> pixel(const MediaSample& picture, int x, int y) {
        const MediaPlane& plane = picture.planes.front();
        const std::uint8_t* p = picture.data().data() + plane.offset + plane.stride * static_cast<std::size_t>(y) +
                                static_cast<std::size_t>(x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    static int width(const MediaSample& picture) { return picture.videoFormat() ? picture.videoFormat()->width : 0; }
    static int height(const MediaSample& picture) { return picture.videoFormat() ? picture.videoFormat()->height : 0; }

    static double nonBlackShare(const MediaSample& buffer, int left, int top, int width, int height) {
        int nonBlack = 0;
        int total = 0;
        for (int y = top; y < top + height; y += 7) {
            for (int x = left; x < left + width; x += 7) {
                auto p = pixel(buffer, x, y);
                nonBlack += (p[0] > 16 || p[1] > 16 || p[2] > 16) ? 1 : 0;
                ++total;
            }
        }
        return static_cast<double>(nonBlack) / total;
    }

    Collected<WindowFrame> frames;
    std::mutex latestMutex;
    WindowFrame latest;
    std::optional<WindowFrame> first;
    std::atomic<int> picturesOnTheWrongFrames{0};
    Collected<Stop> stops;
    std::unique_ptr<WindowCapture> capture;
};

TEST_F(WindowCaptureTest, DescribesTheWindowAndItsProcess) {
    TestWindow window({});
    auto described = WindowCapture::describe(window.windowID());
    ASSERT_TRUE(described);
    EXPECT_EQ(described->windowID, window.windowID());
    EXPECT_EQ(described->processID, window.processID());
    EXPECT_EQ(described->width, 640);
    EXPECT_EQ(described->height, 480);
    EXPECT_TRUE(described->viewable);
    EXPECT_EQ(described->title, window.title());
    EXPECT_EQ(described->applicationClass, "ffplay");

    EXPECT_FALSE(WindowCapture::describe(0x7ffffff0));
}

TEST_F(WindowCaptureTest, ListsTheWindowManagersClientsWithTheirNames) {
    TestWindow window({});
    const auto windows = WindowCapture::clientWindows();
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [&](const CapturableWindow& each) { return each.windowID == window.windowID(); });
    ASSERT_NE(found, windows.end());
    EXPECT_EQ(found->title, window.title());
    EXPECT_EQ(found->applicationClass, "ffplay");
    EXPECT_EQ(found->processID, window.processID());
}

TEST_F(WindowCaptureTest, CapturesA640By480WindowInTimeOrder) {
    TestWindow window({});
    double started = hostUptime();
    record(window.windowID());
    WindowFrame first = awaitFrame(WindowFrameStatus::complete);
    ASSERT_TRUE(first.sample.hasCompleteVideoData());
    EXPECT_EQ(*first.sample.videoFormat(), (VideoFormat{PixelFormat::bgra, 640, 480}));
    EXPECT_GE(first.sample.presentationTime.seconds(), started);

    // The picture moves, so complete frames keep coming, in time order.
    ASSERT_TRUE(frames.waitUntil([](const auto& seen) {
        return std::count_if(seen.begin(), seen.end(), [](const auto& f) { return f.status == WindowFrameStatus::complete; }) >= 10;
    })) << [&] {
        std::map<int, int> counts;
        for (const auto& f : frames.values()) {
            counts[static_cast<int>(f.status)]++;
        }
        std::string text;
        for (auto [status, count] : counts) {
            text += std::to_string(status) + ":" + std::to_string(count) + " ";
        }
        return text;
    }();
    WindowFrame shown = awaitPicture([](const MediaSample& picture) { return nonBlackShare(picture, 0, 0, 640, 480) > 0.5; });
    capture->stop();
    auto seen = frames.values();
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GT(seen[i].sample.presentationTime, seen[i - 1].sample.presentationTime);
    }
    EXPECT_LE(seen.back().sample.presentationTime.seconds(), hostUptime());
    EXPECT_TRUE(stops.values().empty());

    // Placing the picture on the recording canvas is the framer's job
    // (WindowVideoFramerTest); here the window's own picture is kept.
    test::writePng(shown.sample, test::testArtifact("window-captured-640x480.png"));
    EXPECT_EQ(*shown.sample.videoFormat(), (VideoFormat{PixelFormat::bgra, 640, 480}));
}

TEST_F(WindowCaptureTest, RecordsTheWindowWhileAnotherCoversIt) {
    TestWindow recorded({});
    // A colour that the test picture does not have.
    TestWindow cover(picture(800, 600, "color=c=0x804020", 30));
    for (auto id : {recorded.windowID(), cover.windowID()}) {
        test::xdotool({"windowmove", "--sync", std::to_string(id), "0", "0"});
    }
    test::xdotool({"windowraise", std::to_string(cover.windowID())});
    record(recorded.windowID());
    WindowFrame frame = awaitPicture([](const MediaSample& picture) { return nonBlackShare(picture, 0, 0, 640, 480) > 0.5; });
    ASSERT_TRUE(frame.sample.hasCompleteVideoData());
    int covered = 0;
    for (int y = 10; y < 480; y += 40) {
        for (int x = 10; x < 640; x += 40) {
            auto p = pixel(frame.sample, x, y);
            covered += (std::abs(p[0] - 0x20) < 8 && std::abs(p[1] - 0x40) < 8 && std::abs(p[2] - 0x80) < 8) ? 1 : 0;
        }
    }
    EXPECT_EQ(covered, 0);
}

// Without a compositing manager a covered window's off-screen copy holds
// black where it was covered until its application has drawn it again: the
// capture waits for that drawing, so even the first picture is the window's
// own and a still window is never recorded as black.
TEST_F(WindowCaptureTest, TheFirstPictureOfACoveredWindowIsWhatItsApplicationDrew) {
    auto windows = coveredWindow("0x3060c0");
    record(windows->recorded.windowID());
    const std::optional<WindowFrame> shown = firstPicture();
    ASSERT_TRUE(shown && shown->sample.hasCompleteVideoData());
    test::writePng(shown->sample, test::testArtifact("window-captured-first-while-covered.png"));
    EXPECT_TRUE(showsColour(shown->sample, 0x3060c0));
    for (const WindowFrameStatus status : statusesBeforeFirstPicture()) {
        EXPECT_EQ(status, WindowFrameStatus::blank);
    }
    EXPECT_EQ(picturesOnTheWrongFrames, 0);
}

// An application that does not draw (here: stopped) is read as it is once
// the capture's patience has run out, so that it is recorded all the same.
TEST_F(WindowCaptureTest, AWindowWhoseApplicationDoesNotDrawIsReadAfterThePatience) {
    auto windows = coveredWindow("0x3060c0");
    ASSERT_EQ(::kill(windows->recorded.processID(), SIGSTOP), 0);
    record(windows->recorded.windowID(), false, 0.5);
    const std::optional<WindowFrame> shown = firstPicture();
    ::kill(windows->recorded.processID(), SIGCONT);
    ASSERT_TRUE(shown && shown->sample.hasCompleteVideoData());
    const std::vector<WindowFrameStatus> before = statusesBeforeFirstPicture();
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](auto status) { return status == WindowFrameStatus::blank; }));
    // Once the application draws again, its picture follows.
    EXPECT_TRUE(showsColour(awaitPicture([](const MediaSample& picture) { return showsColour(picture, 0x3060c0); }).sample,
                            0x3060c0));
}

TEST_F(WindowCaptureTest, AnUnmappedWindowIsSuspendedUntilShownAgain) {
    TestWindow window({});
    record(window.windowID());
    awaitFrame(WindowFrameStatus::complete);
    test::xdotool({"windowunmap", "--sync", std::to_string(window.windowID())});
    awaitFrame(WindowFrameStatus::suspended);
    std::size_t suspendedAt = frames.size();
    test::xdotool({"windowmap", "--sync", std::to_string(window.windowID())});
    WindowFrame again = awaitFrame(WindowFrameStatus::complete, suspendedAt);
    ASSERT_TRUE(again.sample.hasCompleteVideoData());
    EXPECT_EQ(width(again.sample), 640);
    EXPECT_TRUE(stops.values().empty());
}

TEST_F(WindowCaptureTest, AStillPictureGivesIdleFramesBetweenChanges) {
    TestWindow window(picture(320, 240, "color=c=red", 1));
    record(window.windowID());
    // Until the player has drawn, the window may show black or white.
    WindowFrame complete = awaitPicture([](const MediaSample& picture) {
        auto centre = pixel(picture, 160, 120);
        return centre[2] > 200 && centre[1] < 50 && centre[0] < 50;
    });
    ASSERT_TRUE(complete.sample.hasCompleteVideoData());
    EXPECT_EQ(pixel(complete.sample, 160, 120)[3], 255);
    awaitFrame(WindowFrameStatus::idle, frames.size());
    capture->stop();
    EXPECT_EQ(picturesOnTheWrongFrames, 0);
}

TEST_F(WindowCaptureTest, DrawsThePointerWhenAsked) {
    std::string title = test::SoundServer::uniqueName("mirvak-plain-window");
    test::TestProcess plain({"xev", "-geometry", "300x200+40+40", "-name", title});
    std::uint32_t id = test::findWindow(title);
    test::xdotool({"mousemove", "1900", "1060"});
    record(id, true);
    WindowFrame without = awaitFrame(WindowFrameStatus::complete);
    ASSERT_TRUE(without.sample.hasCompleteVideoData());
    // The pointer's picture is that of the topmost window under it; windows
    // of tests running alongside may cover this one for a moment, so the
    // window is raised and the pointer moved again until it shows.
    int changed = 0;
    for (int attempt = 0; attempt < 10 && changed <= 10; ++attempt) {
        test::xdotool({"windowraise", std::to_string(id)});
        std::size_t before = frames.size();
        test::xdotool({"mousemove", "--window", std::to_string(id), std::to_string(150 + attempt), "100"});
        WindowFrame with = awaitFrame(WindowFrameStatus::complete, before);
        ASSERT_TRUE(with.sample.hasCompleteVideoData());
        changed = 0;
        for (int y = 80; y < 120; ++y) {
            for (int x = 130; x < 180; ++x) {
                changed += pixel(without.sample, x, y) != pixel(with.sample, x, y) ? 1 : 0;
            }
        }
    }
    EXPECT_GT(changed, 10);
}

// An idle window is not read at all; whatever changes it must still show on
// the next tick. Each change, made while the capture reports idle frames:
// name, what to do to the window.
TEST_F(WindowCaptureTest, AnIdleWindowIsReadAgainOnTheTickAfterItChanges) {
    std::string title = test::SoundServer::uniqueName("mirvak-idle-window");
    test::TestProcess plain({"xev", "-geometry", "300x200+60+60", "-name", title});
    const std::uint32_t id = test::findWindow(title);
    const std::string window = std::to_string(id);
    test::xdotool({"mousemove", "1900", "1060"});
    record(id, true);
    awaitFrame(WindowFrameStatus::complete);

    struct Change {
        const char* name;
        std::vector<std::string> xdotool;
    };
    const Change changes[] = {
        {"the pointer enters it", {"mousemove", "--window", window, "150", "100"}},
        {"the pointer moves over it", {"mousemove", "--window", window, "120", "80"}},
        {"the pointer leaves it", {"mousemove", "1900", "1060"}},
        {"it is resized", {"windowsize", window, "320", "220"}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Two idle ticks in a row: nothing is being read any more.
        awaitFrame(WindowFrameStatus::idle, frames.size());
        awaitFrame(WindowFrameStatus::idle, frames.size());
        const std::size_t before = frames.size();
        test::xdotool(change.xdotool);
        // The request is sent by the time the tool returns, but a resize
        // goes through the window manager and the damage it causes reaches
        // the capture's own connection in its time: the tick under way may
        // have looked already and, on a busy machine, the next one may still
        // find nothing. The one after that reads the window; an idle window
        // that waited for anything else would never be read again.
        const std::size_t made = frames.size();
        awaitFrame(WindowFrameStatus::complete, before);
        const auto seen = frames.values();
        const auto complete = std::find_if(seen.begin() + static_cast<std::ptrdiff_t>(before), seen.end(),
                                           [](const WindowFrame& frame) { return frame.status == WindowFrameStatus::complete; });
        EXPECT_LE(complete - seen.begin(), static_cast<std::ptrdiff_t>(made) + 2);
    }
    capture->stop();
    EXPECT_EQ(picturesOnTheWrongFrames, 0);
}

TEST_F(WindowCaptureTest, ClosingTheWindowStopsTheStreamWithAnError) {
    TestWindow window({});
    record(window.windowID());
    awaitFrame(WindowFrameStatus::complete);
    window.close();
    ASSERT_TRUE(stops.waitUntil([](const auto& seen) { return !seen.empty(); }));
    EXPECT_EQ(stops.values().front().code, static_cast<int>(WindowCapture::ErrorCode::windowClosed));
    capture->stop();
}

TEST_F(WindowCaptureTest, AMissingWindowCannotBeRecorded) {
    WindowCaptureConfiguration configuration;
    configuration.windowID = 0x7ffffff0;
    WindowCapture missing(configuration, [](WindowFrame) {}, [](const DomainError&) {});
    try {
        missing.start();
        ADD_FAILURE() << "started";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.code(), static_cast<int>(WindowCapture::ErrorCode::windowNotFound));
        EXPECT_EQ(error.domain(), WindowCapture::errorDomain);
    }
}

TEST_F(WindowCaptureTest, AWaylandSessionWithoutXWaylandIsReportedPlainly) {
    std::string display = std::getenv("DISPLAY");
    ::unsetenv("DISPLAY");
    ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    try {
        WindowCapture::describe(1);
        ADD_FAILURE() << "described";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.code(), static_cast<int>(WindowCapture::ErrorCode::noDisplay));
        EXPECT_NE(error.description().find("Wayland"), std::string::npos) << error.description();
        EXPECT_NE(error.description().find("XWayland"), std::string::npos) << error.description();
    }
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
}

} // namespace
} // namespace mirvak
