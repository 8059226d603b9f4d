/*
 * Starts the outside programs that tests observe, ffplay windows and ffmpeg tones, and finds
 * windows by title through xdotool. A TestProcess spawns its command in a process group of its own
 * and kills that group when it ends. TestWindow composes a player command around a generated
 * title, hands it to a TestProcess and then waits for the window of that title, so a constructed
 * object has its window id. OtherProcessTone plays a sound from a separate process and waits for
 * nothing.
 */
#include "tests/support/TestWindow.h"

#include "tests/support/SoundServer.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

extern char** environ;

namespace mirvak::test {

namespace {

// The pointers borrow the strings of `arguments`, which must outlive the result unchanged; the
// closing null marks the end of the list for posix_spawn.
std::vector<char*> argumentVector(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        result.emplace_back(*entry);
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

} // namespace

TestProcess::TestProcess(const std::vector<std::string>& arguments) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child the leader of a new group whose id is its own pid, which lets end()
    // reach the child's descendants too through -pid_.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    auto argv = argumentVector(arguments);
    // Kept in a named variable because envp points into its strings until the spawn is done.
    auto environment = environmentWith({"SDL_AUDIODRIVER=pulseaudio", "SDL_VIDEODRIVER=x11"});
    auto envp = argumentVector(environment);
    int status = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (status != 0) {
        throw std::runtime_error("cannot start " + arguments.front());
    }
}

TestProcess::~TestProcess() {
    end();
}

void TestProcess::end() {
    // After the first call pid_ is -1, so the destructor may follow an explicit end(). Without
    // this check -pid_ would address process 1.
    if (pid_ <= 0) {
        return;
    }
    ::kill(-pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string xdotool(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // xdotool may wait without limit when called with --sync; timeout ends it after 20 seconds,
    // and the caller gets whatever was written by then.
    std::vector<std::string> command{"timeout", "20", "xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy on standard output survives exec while the close-on-exec originals do not. Once the
    // parent closes its own write end as well, read() reports the end of the output when the
    // child's side is closed.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    auto argv = argumentVector(command);
    pid_t pid = -1;
    int status = posix_spawnp(&pid, "timeout", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string output;
    if (status == 0) {
        char buffer[256];
        ssize_t count;
        while ((count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
            output.append(buffer, static_cast<std::size_t>(count));
        }
        ::waitpid(pid, &status, 0);
    }
    ::close(pipeEnds[0]);
    return output;
}

// process_ is built from title_, so title_ must stay declared before it in the class.
TestWindow::TestWindow(const Options& options)
    : title_(SoundServer::uniqueName("mirvak-test-window")),
      process_([&] {
          // The first filter option follows "=", later ones ":". A picture "testsrc" becomes
          // "testsrc=size=640x480:rate=30", and "color=c=red" becomes
          // "color=c=red:size=640x480:rate=30".
          std::string video = fmt::format("{}{}size={}x{}:rate={}", options.picture,
                                          options.picture.find('=') == std::string::npos ? "=" : ":", options.width, options.height,
                                          options.frameRate);
          std::string graph = video + "[out0]";
          if (options.toneFrequency) {
              graph += fmt::format(";sine=frequency={}:sample_rate=48000[out1]", *options.toneFrequency);
          }
          std::vector<std::string> player{"ffplay", "-hide_banner", "-loglevel", "error", "-window_title", title_};
          if (!options.toneFrequency) {
              player.push_back("-an");
          }
          player.insert(player.end(), {"-f", "lavfi", graph});
          if (!options.childToneFrequency) {
              return player;
          }
          // The shell starts the tone as its child, then becomes the player:
          // the window's process is the tone's parent.
          std::string script = fmt::format(
              "ffmpeg -nostdin -hide_banner -loglevel error -re -f lavfi -i sine=frequency={}:sample_rate=48000 "
              "-f pulse child-tone & exec \"$@\"",
              *options.childToneFrequency);
          // The second "sh" fills $0, so that "$@" in the script begins with ffplay.
          std::vector<std::string> shell{"sh", "-c", script, "sh"};
          shell.insert(shell.end(), player.begin(), player.end());
          return shell;
      }()) {
    // If no window appears this throws, and the already built process_ is destroyed, which kills
    // the player.
    window_ = findWindow(title_);
}

std::uint32_t findWindow(const std::string& title) {
    // The name is a pattern, so the anchors keep longer titles that contain this one from
    // matching. Empty output converts to 0, and of several ids the first is taken.
    std::string found = xdotool({"search", "--sync", "--name", "^" + title + "$"});
    auto window = static_cast<std::uint32_t>(std::strtoul(found.c_str(), nullptr, 10));
    if (window == 0) {
        throw std::runtime_error("the test window " + title + " did not appear");
    }
    return window;
}

OtherProcessTone::OtherProcessTone(double frequency)
    : process_({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                fmt::format("sine=frequency={}:sample_rate=48000", frequency), "-f", "pulse", "other-tone"}) {}

} // namespace mirvak::test
