#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {

// A child process started in a process group of its own, ended (the whole
// group) when the object goes away.
class TestProcess {
public:
    explicit TestProcess(const std::vector<std::string>& arguments);
    ~TestProcess();
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    pid_t processID() const { return pid_; }
    // Ends the process group and waits for the child.
    void end();
    // Waits until the child exits by itself; false if it still runs after
    // `bound`.
    bool waitForExit(std::chrono::milliseconds bound);

private:
    pid_t pid_ = -1;
};

// A real X11 window with a moving test picture (and, if asked, a tone)
// shown by ffplay on the test display.
class TestWindow {
public:
    struct Options {
        int width = 640;
        int height = 480;
        // "testsrc" moves; "color=c=red" stands still.
        std::string picture = "testsrc";
        int frameRate = 30;
        // The picture is drawn once and then only when the window system
        // asks for it (the player's video ends after its first frame, its
        // sound plays on), as most applications' windows are.
        bool drawnOnce = false;
        // A tone played by the window's own process.
        std::optional<double> toneFrequency;
        // A sound file the window's own process plays over and over (in
        // place of a tone).
        std::optional<std::string> soundFile;
        // A tone played by a child process of the window's process, as
        // browsers play from helper processes.
        std::optional<double> childToneFrequency;
        // The start of the window's title, made unique by a suffix.
        std::string titleStem = "mirvak-test-window";
    };

    explicit TestWindow(const Options& options);

    std::uint32_t windowID() const { return window_; }
    const std::string& title() const { return title_; }
    pid_t processID() const { return process_.processID(); }
    // Ends the window's process, which destroys the window.
    void close() { process_.end(); }

private:
    std::string title_;
    TestProcess process_;
    std::uint32_t window_ = 0;
};

// A shell command that plays a sine tone into the default sink with a
// short buffer (ffmpeg generates it, pacat plays it and drains it at the
// end), for `seconds` seconds or without end.
std::string tonePipeline(double frequency, std::optional<double> seconds = std::nullopt,
                         const std::string& streamName = "tone");

// Plays a tone into the default sink from a separate process tree.
class OtherProcessTone {
public:
    explicit OtherProcessTone(double frequency);
    pid_t processID() const { return process_.processID(); }

private:
    std::string streamName_;
    TestProcess process_;
};

// Runs xdotool with the given arguments and returns its standard output.
std::string xdotool(const std::vector<std::string>& arguments);

// Waits until a window with exactly this title exists and returns its id.
std::uint32_t findWindow(const std::string& title);

} // namespace mirvak::test
