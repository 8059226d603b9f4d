#include "Mirvak/onboarding/ScreenSourceProbe.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "tests/support/MainQueue.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <stdexcept>

namespace mirvak {
namespace {

using test::MainQueue;

CapturableWindow window(std::uint32_t id, std::int64_t pid, int width, int height, std::string title,
                        std::string application) {
    CapturableWindow result;
    result.windowID = id;
    result.processID = pid;
    result.width = width;
    result.height = height;
    result.title = std::move(title);
    result.applicationClass = std::move(application);
    return result;
}

std::string message(const ScreenSourceProbe::Result& result) {
    if (const auto* failure = std::get_if<std::exception_ptr>(&result)) {
        try {
            std::rethrow_exception(*failure);
        } catch (const std::exception& error) {
            return error.what();
        }
    }
    return "(a list)";
}

TEST(ScreenSourceProbe, OffersOtherApplicationsWindowsLargerThan100PixelsSortedByApplication) {
    const std::vector<CapturableWindow> listed{
        window(1, 50, 800, 600, "Standup", "zoom"),
        window(2, 7, 800, 600, "Mirvak", "Mirvak"),    // our own
        window(3, 51, 100, 400, "Narrow", "xterm"),    // not wider than 100
        window(4, 52, 101, 101, "", "xterm"),          // just large enough, untitled
        window(5, 53, 640, 480, "Weekly sync", ""),    // no class
        window(6, 50, 1024, 768, "Second Zoom", "zoom"),
    };
    const auto choices = ScreenSourceProbe::choices(listed, 7);
    const std::vector<WindowChoice> expected{
        {5, "Weekly sync", "Application"},
        {4, "Untitled window", "xterm"},
        {1, "Standup", "zoom"},
        {6, "Second Zoom", "zoom"}, // the server's order within one application
    };
    EXPECT_EQ(choices, expected);
}

TEST(ScreenSourceProbe, AnswersWithTheListAndIsFreeAgain) {
    MainQueue main;
    ScreenSourceProbe probe(main.post(), [] { return std::vector{window(9, 60, 640, 480, "Call", "chromium")}; }, 7);
    std::optional<ScreenSourceProbe::Result> answer;
    probe.run([&](ScreenSourceProbe::Result result) { answer = std::move(result); });
    EXPECT_TRUE(probe.pendingSystemRequest());
    while (!answer) {
        ASSERT_TRUE(main.runNext());
    }
    ASSERT_TRUE(std::holds_alternative<std::vector<WindowChoice>>(*answer)) << message(*answer);
    EXPECT_EQ(std::get<std::vector<WindowChoice>>(*answer), (std::vector<WindowChoice>{{9, "Call", "chromium"}}));
    EXPECT_FALSE(probe.pendingSystemRequest());
}

TEST(ScreenSourceProbe, AHungServerTimesOutAndHoldsTheProbeUntilItAnswers) {
    MainQueue main;
    std::promise<void> serverAnswers;
    std::shared_future<void> answered = serverAnswers.get_future().share();
    int listings = 0;
    ScreenSourceProbe probe(
        main.post(),
        [&listings, answered] {
            ++listings;
            answered.wait();
            return std::vector<CapturableWindow>{};
        },
        7, std::chrono::milliseconds(50));

    std::vector<std::string> answers;
    probe.run([&](ScreenSourceProbe::Result result) { answers.push_back(message(result)); });
    ASSERT_TRUE(main.runNext()); // the timeout
    EXPECT_EQ(answers, std::vector<std::string>{ScreenSourceProbe::timedOutMessage});

    // Still waiting for the server: a new request fails at once.
    probe.run([&](ScreenSourceProbe::Result result) { answers.push_back(message(result)); });
    EXPECT_EQ(answers.back(), ScreenSourceProbe::stillCheckingMessage);

    // The late answer frees the probe but reaches nobody.
    serverAnswers.set_value();
    ASSERT_TRUE(main.runNext());
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_FALSE(probe.pendingSystemRequest());

    EXPECT_EQ(listings, 1);
}

TEST(ScreenSourceProbe, AFailedListingIsTheAnswer) {
    MainQueue main;
    ScreenSourceProbe probe(main.post(), []() -> std::vector<CapturableWindow> {
        throw std::runtime_error("Cannot connect to the X display :9.");
    });
    std::optional<std::string> answer;
    probe.run([&](ScreenSourceProbe::Result result) { answer = message(result); });
    while (!answer) {
        ASSERT_TRUE(main.runNext());
    }
    EXPECT_EQ(*answer, "Cannot connect to the X display :9.");
    EXPECT_FALSE(probe.pendingSystemRequest());
}

} // namespace
} // namespace mirvak
