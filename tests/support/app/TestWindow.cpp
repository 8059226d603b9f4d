/*
 * Starts the helper programs of the tests and finds the window one of them opens. TestProcess
 * spawns a program in a process group of its own and kills that whole group at the end, which is
 * what lets shell pipelines be used as one process. TestWindow makes a unique title, builds an
 * ffplay command around it and then polls the X server until a window with that title is listed.
 * xdotool() stands apart: it runs one command to its end and returns what it printed.
 */
#include "tests/support/app/TestWindow.h"

#include "Mirvak/platform/X11Display.h"
#include "tests/support/app/SoundServer.h"

#include <fmt/format.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <stdexcept>

extern char** environ;

namespace mirvak::test {

namespace {

// The result points into the strings of `arguments`, so that vector must stay alive and unchanged
// while the result is in use. The closing null is how the spawn functions find the end.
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
    // Group 0 means a new group whose id is the child's own pid; end() relies on this to reach
    // everything the child starts.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only input and output go to /dev/null. The error stream stays that of the test, so a
    // program's complaints remain visible.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The child keeps no descriptor of this process but its standard ones:
    // an inherited pipe end (one a library of this process opened without
    // close-on-exec, as libdbus does for the session bus's autolaunch)
    // would keep that pipe's reader waiting for as long as the child runs.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    auto argv = argumentVector(arguments);
    // Kept in a named variable because envp holds pointers into its strings.
    auto environment = environmentWith({"SDL_AUDIODRIVER=pulseaudio", "SDL_VIDEODRIVER=x11"});
    auto envp = argumentVector(environment);
    int status = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns the error instead of setting errno. A command that fails inside a
    // started shell is not noticed here.
    if (status != 0) {
        throw std::runtime_error("cannot start " + arguments.front());
    }
}

TestProcess::~TestProcess() {
    end();
}

void TestProcess::end() {
    // The guard matters for kill: a pid_ of 0 would signal this process's own group, and -1 would
    // turn into process 1.
    if (pid_ <= 0) {
        return;
    }
    ::kill(-pid_, SIGKILL);
    // Collects the killed child so that it does not stay behind as a zombie.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

bool TestProcess::waitForExit(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The child is checked before the deadline, so even a bound of zero notices one that has
    // already exited. A process that ended earlier gives true at once.
    while (pid_ > 0) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // Once collected, the pid may be given to another process, so it must not be signalled
            // any more.
            pid_ = -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Returns what the command printed. The result is empty when it could not be started, and its exit
// status is not passed on; the timeout program ends a command that hangs for 20 seconds.
std::string xdotool(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    // Both ends are close-on-exec, so that other programs started meanwhile do not inherit them;
    // the copy made by dup2 for the child's output loses that flag.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> command{"timeout", "20", "xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    auto argv = argumentVector(command);
    pid_t pid = -1;
    int status = posix_spawnp(&pid, "timeout", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string output;
    if (status == 0) {
        char buffer[256];
        ssize_t count;
        // End of file comes only because this process has closed its own write end above. Reading
        // before waiting also keeps a child with more output than the pipe holds from blocking
        // forever.
        while ((count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
            output.append(buffer, static_cast<std::size_t>(count));
        }
        ::waitpid(pid, &status, 0);
    }
    ::close(pipeEnds[0]);
    return output;
}

// The title must be set before the process starts, since the lambda puts it into the command line.
TestWindow::TestWindow(const Options& options)
    : title_(SoundServer::uniqueName(options.titleStem)),
      process_([&] {
          // The first option of a filter follows "=" and later ones ":". So "testsrc" becomes
          // "testsrc=size=640x480:rate=30", and "color=c=red" becomes
          // "color=c=red:size=640x480:rate=30".
          std::string video = fmt::format("{}{}size={}x{}:rate={}", options.picture,
                                          options.picture.find('=') == std::string::npos ? "=" : ":", options.width, options.height,
                                          options.frameRate);
          if (options.drawnOnce) {
              // Lets only the first frame through, so the picture is drawn once and then stays.
              video += ",trim=end_frame=1";
          }
          std::string graph = video + "[out0]";
          // A sound file takes precedence over a tone. The labels out0 and out1 make picture and
          // sound separate streams of the lavfi input, and loop=0 repeats the file without end.
          if (options.soundFile) {
              graph += fmt::format(";amovie={}:loop=0,aresample=48000[out1]", *options.soundFile);
          } else if (options.toneFrequency) {
              graph += fmt::format(";sine=frequency={}:sample_rate=48000[out1]", *options.toneFrequency);
          }
          std::vector<std::string> player{"ffplay", "-hide_banner", "-loglevel", "error", "-window_title", title_};
          // The player names its window in UTF-8 (_NET_WM_NAME) only when
          // its locale is UTF-8.
          if (std::any_of(title_.begin(), title_.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
              // env goes in front and runs the player with the changed locale. The cast in the
              // test above is needed where char is signed: byte 0xC3 would be -61 and never reach
              // 0x80.
              player.insert(player.begin(), {"env", "LC_ALL=C.UTF-8"});
          }
          if (!options.toneFrequency && !options.soundFile) {
              player.push_back("-an");
          }
          player.insert(player.end(), {"-f", "lavfi", graph});
          if (!options.childToneFrequency) {
              return player;
          }
          // The shell starts the tone as its child, then becomes the player:
          // the window's process is the tone's parent.
          std::string script =
              tonePipeline(*options.childToneFrequency, std::nullopt, title_ + "-child-tone") + " & exec \"$@\"";
          // The word after the script becomes $0 and the player's words become "$@", passed on
          // unsplit, so the title and the graph need no shell quoting.
          std::vector<std::string> shell{"sh", "-c", script, "sh"};
          shell.insert(shell.end(), player.begin(), player.end());
          return shell;
      }()) {
    // Waits for the window. If this throws, the already built process_ is destroyed, which kills
    // the player.
    window_ = findWindow(title_);
}

namespace {

// Asks for at most 256 units of 4 bytes, so 1024 bytes of title. A property that is missing or has
// another type gives an empty string.
std::string windowTitle(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t nameAtom, xcb_atom_t type) {
    // Windows come and go while tests run in parallel: a window that is
    // gone by now just gives no reply.
    auto* reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, nameAtom, type, 0, 256), nullptr);
    std::string title;
    if (reply != nullptr) {
        title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    return title;
}

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name) {
    auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, name.size(), name.c_str()), nullptr);
    xcb_atom_t result = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

} // namespace

std::uint32_t findWindow(const std::string& title) {
    // The connection is released from its owner, so each way out of this function has to
    // disconnect it.
    xcb_connection_t* connection = X11Display::open().release();
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        throw std::runtime_error("no X display");
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_atom_t clients = atom(connection, "_NET_CLIENT_LIST");
    xcb_atom_t netName = atom(connection, "_NET_WM_NAME");
    xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // The window manager keeps this list on the root window. When it is missing, the round
        // finds nothing and the next one asks again.
        auto* list = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, clients, XCB_ATOM_WINDOW, 0, 4096), nullptr);
        std::vector<xcb_window_t> windows;
        if (list != nullptr) {
            auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
            // The length is in bytes and an id takes four: 12 bytes are 3 windows.
            windows.assign(ids, ids + xcb_get_property_value_length(list) / 4);
            std::free(list);
        }
        for (xcb_window_t window : windows) {
            if (windowTitle(connection, window, netName, utf8) == title ||
                windowTitle(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) == title) {
                xcb_disconnect(connection);
                return window;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    xcb_disconnect(connection);
    throw std::runtime_error("the test window " + title + " did not appear");
}

// Without `seconds` the tone never ends by itself; with 2 the source gets ":duration=2". The
// stream name is what SoundServer::playbackStreamNamed() searches for.
std::string tonePipeline(double frequency, std::optional<double> seconds, const std::string& streamName) {
    // ffmpeg's own sound output buffers two seconds before it plays and
    // drops what is left when it ends; pacat plays at once and drains.
    // ffmpeg hands over the tone in pieces of about 21 ms, so pacat's buffer
    // holds several of them: with less than one, every late piece left a
    // hole in what was played while the machine ran the whole suite.
    return fmt::format("ffmpeg -nostdin -hide_banner -loglevel error -re -f lavfi -i "
                       "sine=frequency={}:sample_rate=48000{} -f f32le -ac 1 - | "
                       "pacat --latency-msec=100 --format=float32le --rate=48000 --channels=1 --raw --stream-name={}",
                       frequency, seconds ? fmt::format(":duration={}", *seconds) : std::string(), streamName);
}

// The shell, ffmpeg and pacat share one process group, so destroying process_ stops the whole
// pipeline.
OtherProcessTone::OtherProcessTone(double frequency)
    : streamName_(SoundServer::uniqueName("other-tone")),
      process_({"sh", "-c", tonePipeline(frequency, std::nullopt, streamName_)}) {}

} // namespace mirvak::test
