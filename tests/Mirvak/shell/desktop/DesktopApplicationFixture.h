#pragma once

// The application as a user starts it, on the test X server with its
// window manager, on a private session bus and with an empty home folder;
// what the tests do to it as a person would (windows by name, controls
// found on the accessibility bus and clicked, the log read).
#include "Mirvak/shell/RecordingLibraryPreparation.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/CompletedSetup.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/XdotoolSearch.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/PrivateBus.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QVariant>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace mirvak::test {

namespace fs = std::filesystem;

class DesktopApplicationFixture : public testing::Test {
protected:
    // These tests meet the application as a returning user does: setup was
    // completed (see seedCompletedSetup); a test of the first run removes
    // the file.
    DesktopApplicationFixture() { seedCompletedSetup(defaultsFile()); }
    std::filesystem::path defaultsFile() const { return home.path() / ".config" / "Mirvak" / "defaults.json"; }
    // Detection in `mode` with every provider and both kinds, the other
    // keys of `extra` beside it, and the setup completed to match.
    void seedDetection(const std::string& mode, const nlohmann::json& extra = nlohmann::json::object()) {
        nlohmann::json defaults = nlohmann::json::parse(readFile(defaultsFile()));
        defaults["detection.preferences"] = {{"mode", mode},
                                             {"enabledProviders", {"meet", "teams", "zoom"}},
                                             {"graceSeconds", 90},
                                             {"globalHotkey", false},
                                             {"nativeDetection", true},
                                             {"browserDetection", true}};
        defaults.update(extra);
        writeFile(defaultsFile(), defaults.dump(2));
        seedCompletedSetup(defaultsFile());
    }
    // The lines of the daily detection journals, oldest file first.
    std::vector<nlohmann::json> detectionJournal() const {
        std::vector<fs::path> files;
        std::error_code error;
        for (fs::directory_iterator entry(home.path() / ".local/share/Mirvak/Detection/Journal", error), end;
             !error && entry != end; entry.increment(error)) {
            files.push_back(entry->path());
        }
        std::sort(files.begin(), files.end());
        std::vector<nlohmann::json> lines;
        for (const fs::path& file : files) {
            std::istringstream text(readFile(file));
            for (std::string line; std::getline(text, line);) {
                nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
                if (value.is_object()) {
                    lines.push_back(std::move(value));
                }
            }
        }
        return lines;
    }
    virtual std::map<std::string, std::string> environment() const {
        auto environment = ChildProcess::currentEnvironment();
        environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
        environment["HOME"] = home.path().string();
        environment["XDG_CONFIG_HOME"] = (home.path() / ".config").string();
        environment["XDG_DATA_HOME"] = (home.path() / ".local/share").string();
        environment.erase("QT_QPA_PLATFORM");
        // Controls are found on the accessibility bus (the private session
        // bus starts it on demand), as assistive tools find them.
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        return environment;
    }
    // Its log (standard error) is read by the test; a copy that hands over
    // writes nothing there.
    std::unique_ptr<ChildProcess> startApplication(std::vector<std::string> arguments = {}) {
        ChildProcess::Options options;
        options.executable = MIRVAK_EXECUTABLE;
        options.arguments = std::move(arguments);
        options.environment = environment();
        options.standardOutput = ChildProcess::Stream::null;
        options.standardError = ChildProcess::Stream::pipe;
        return std::make_unique<ChildProcess>(options);
    }
    // Waits up to 30 s for a shown window with exactly this name and
    // answers the ids found.
    static std::vector<std::string> waitForWindow(const std::string& name) {
        return waitForWindows({"--onlyvisible", "--name", "^" + name + "$"});
    }
    static std::vector<std::string> windowsNamed(const std::string& name) {
        return searchWindows({"--onlyvisible", "--name", "^" + name + "$"});
    }
    static std::vector<std::string> lines(const std::string& text) { return test::nonEmptyLines(text); }
    // Reads the application's log until a line holds `text`; false (with
    // what was read) when the log ends or stays silent for 30 seconds.
    static testing::AssertionResult logShows(ChildProcess& application, const std::string& text) {
        const int fd = application.standardErrorDescriptor();
        std::string buffer;
        char chunk[4096];
        while (buffer.find(text) == std::string::npos) {
            pollfd readable{fd, POLLIN, 0};
            if (::poll(&readable, 1, 30'000) <= 0) {
                return testing::AssertionFailure() << "no \"" << text << "\" in the log:\n"
                                                   << buffer;
            }
            const ssize_t count = ::read(fd, chunk, sizeof chunk);
            if (count <= 0) {
                return testing::AssertionFailure() << "the log ended without \"" << text << "\":\n"
                                                   << buffer;
            }
            buffer.append(chunk, static_cast<std::size_t>(count));
        }
        return testing::AssertionSuccess();
    }
    // What the application has written to its log so far, without waiting.
    static std::string logSoFar(ChildProcess& application) {
        const int fd = application.standardErrorDescriptor();
        std::string buffer;
        char chunk[4096];
        for (pollfd readable{fd, POLLIN, 0}; ::poll(&readable, 1, 0) > 0 && (readable.revents & POLLIN);) {
            const ssize_t count = ::read(fd, chunk, sizeof chunk);
            if (count <= 0) {
                break;
            }
            buffer.append(chunk, static_cast<std::size_t>(count));
        }
        return buffer;
    }
    // What is left of the log of an application that has ended.
    static std::string restOfLog(ChildProcess& application) {
        std::string buffer;
        char chunk[4096];
        ssize_t count = 0;
        while ((count = ::read(application.standardErrorDescriptor(), chunk, sizeof chunk)) > 0) {
            buffer.append(chunk, static_cast<std::size_t>(count));
        }
        return buffer;
    }
    // Whether a copy of the recorder outside this test runs for this user
    // (the program run by hand on a developer's machine: CTest runs it in a
    // process namespace of its own, where this user's processes are the
    // test's); the start-up then rightly refuses. `besides` is a copy this
    // test started itself. A copy or worker that this test ended may still
    // be on its way out on a busy machine, so a copy counts only once it
    // has outlived a minute of waiting for it.
    static bool anotherRecorderRuns(pid_t besides = -1) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            const std::string other = otherRecorderLine(besides);
            if (other.empty()) {
                return false;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                std::cerr << "another recorder runs: " << other << "\n";
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // The process line of a recorder other than this test program and
    // `besides`, or "" when there is none.
    static std::string otherRecorderLine(pid_t besides) {
        std::istringstream lines(RecordingLibraryPreparation::listOwnProcesses());
        for (std::string line; std::getline(lines, line);) {
            if (RecordingLibraryPreparation::isOtherRecorder(line, ::getpid()) &&
                RecordingLibraryPreparation::isOtherRecorder(line, besides)) {
                return line;
            }
        }
        return "";
    }
    static void screenshot(const std::string& name) {
        ChildProcess::Options options;
        options.executable = "ffmpeg";
        options.arguments = {"-loglevel", "error", "-y", "-f", "x11grab", "-i", std::getenv("DISPLAY"),
                             "-frames:v", "1", testArtifact(name).string()};
        EXPECT_TRUE(ChildProcess::run(options).status.succeeded());
    }
    // Clicks the showing control of this role and name at the middle of the
    // part of the rectangle the accessibility bus reports for it that its
    // scrolled views show; with `fromRight`, that
    // many pixels left of its trailing edge (a control drawn inside a row).
    testing::AssertionResult click(const std::string& role, const std::string& name, int fromRight = -1) const {
        ChildProcess::Options locate;
        locate.executable = fs::path(MIRVAK_BINARY_DIR) / "tests/atspi-locator";
        // The part in view, once it stands still: a column that still
        // scrolls or lays itself out would take the click elsewhere.
        locate.arguments = {"--in-view", "Mirvak", role, name, "30"};
        locate.environment = environment();
        const auto located = ChildProcess::run(locate);
        std::istringstream rectangle(located.standardOutput);
        int x = 0, y = 0, width = 0, height = 0;
        if (!located.status.succeeded() || !(rectangle >> x >> y >> width >> height)) {
            return testing::AssertionFailure() << "no " << role << " \"" << name << "\" found: "
                                               << located.standardError;
        }
        ChildProcess::Options press;
        press.executable = "xdotool";
        const int pointX = fromRight < 0 ? x + width / 2 : x + width - fromRight;
        press.arguments = {"mousemove", "--sync", std::to_string(pointX), std::to_string(y + height / 2), "click", "1"};
        if (!ChildProcess::run(press).status.succeeded()) {
            return testing::AssertionFailure() << "xdotool could not click";
        }
        return testing::AssertionSuccess() << "clicked at " << pointX << "," << (y + height / 2);
    }
    // Whether a showing control of this role and name is on the
    // accessibility bus, looking for up to `seconds`.
    bool located(const std::string& role, const std::string& name, int seconds) const {
        ChildProcess::Options locate;
        locate.executable = fs::path(MIRVAK_BINARY_DIR) / "tests/atspi-locator";
        locate.arguments = {"Mirvak", role, name, std::to_string(seconds)};
        locate.environment = environment();
        return ChildProcess::run(locate).status.succeeded();
    }
    // Whether a showing control of this role and name whose accessible
    // description is no longer `loading` is on the accessibility bus,
    // looking for up to `seconds`: a control that tells by its description
    // that it is still loading.
    bool locatedUnlessDescribed(const std::string& role, const std::string& name, const std::string& loading,
                                int seconds) const {
        ChildProcess::Options locate;
        locate.executable = fs::path(MIRVAK_BINARY_DIR) / "tests/atspi-locator";
        locate.arguments = {"--unless-described", loading, "Mirvak", role, name, std::to_string(seconds)};
        locate.environment = environment();
        return ChildProcess::run(locate).status.succeeded();
    }
    // Whether a control of this role and name is in view, stands still and
    // is enabled (what a click waits for), looking for up to `seconds`.
    bool standsInView(const std::string& role, const std::string& name, int seconds = 30) const {
        ChildProcess::Options locate;
        locate.executable = fs::path(MIRVAK_BINARY_DIR) / "tests/atspi-locator";
        locate.arguments = {"--in-view", "Mirvak", role, name, std::to_string(seconds)};
        locate.environment = environment();
        return ChildProcess::run(locate).status.succeeded();
    }
    // Whether no showing control of this role and name is left on the
    // accessibility bus, looking for up to `seconds`.
    bool disappears(const std::string& role, const std::string& name, int seconds = 10) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!located(role, name, 1)) {
                return true;
            }
        }
        return false;
    }
    // Runs a desktop tool with the application's environment; answers its
    // standard output, or the failure.
    std::string runTool(const std::string& executable, std::vector<std::string> arguments,
                        bool* succeeded = nullptr) const {
        ChildProcess::Options options;
        options.executable = executable;
        options.arguments = std::move(arguments);
        options.environment = environment();
        const auto result = ChildProcess::run(options);
        if (succeeded) {
            *succeeded = result.status.succeeded();
        }
        return result.standardOutput;
    }
    // What `Mirvak intent ARGUMENTS...` printed on both streams, once it
    // has ended.
    std::string intentOutput(std::vector<std::string> arguments) const {
        ChildProcess::Options options;
        options.executable = MIRVAK_EXECUTABLE;
        options.arguments = {"intent"};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.environment = environment();
        options.standardOutput = ChildProcess::Stream::pipe;
        options.standardError = ChildProcess::Stream::pipe;
        ChildProcess intent(options);
        if (!test::eventually([&] { return intent.tryWait().has_value(); }, std::chrono::seconds(60))) {
            intent.kill();
            intent.wait();
            return "no answer in 60 s";
        }
        return intent.readAll();
    }
    // Runs `Mirvak intent` with the arguments; fails when it gives no
    // answer within a bound only a hung application misses.
    testing::AssertionResult intentAnswers(std::vector<std::string> arguments, const std::string& answer) const {
        ChildProcess::Options options;
        options.executable = MIRVAK_EXECUTABLE;
        options.arguments = {"intent"};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.environment = environment();
        options.standardOutput = ChildProcess::Stream::pipe;
        ChildProcess intent(options);
        if (!test::eventually([&] { return intent.tryWait().has_value(); }, std::chrono::seconds(30))) {
            intent.kill();
            intent.wait();
            return testing::AssertionFailure() << arguments.front() << ": no answer in 30 s";
        }
        const std::string output = intent.readAll();
        if (!intent.wait().succeeded() || output.rfind(answer, 0) != 0) {
            return testing::AssertionFailure() << arguments.front() << " answered: " << output;
        }
        return testing::AssertionSuccess();
    }
    // Ends the application with `signal`; one that ends otherwise than
    // with code 0 fails the test with the rest of its log, where it says
    // why (in the sanitizer build, the report goes to the test's folder
    // and tests/scripts/stacks-on-timeout.sh prints it).
    static void endWith(ChildProcess& application, int signal) {
        application.sendSignal(signal);
        const ExitStatus status = application.wait();
        EXPECT_EQ(status.code, 0) << "signal " << signal << ": " << describe(status) << "; the rest of its log:\n"
                                  << restOfLog(application);
    }
    static std::string describe(const ExitStatus& status) {
        if (status.signal) {
            return "ended by signal " + std::to_string(*status.signal);
        }
        return "ended with code " + std::to_string(status.code.value_or(-1));
    }
    // Asks the application to end and waits for it, for a bound that only
    // keeps a hung application from hanging the test (or, where the test
    // says so, one that tells a quit that waits for something from one
    // that does not).
    static testing::AssertionResult endsAfterTerm(ChildProcess& application,
                                                  std::chrono::milliseconds bound = std::chrono::seconds(60)) {
        application.sendSignal(SIGTERM);
        if (!test::eventually([&] { return application.tryWait().has_value(); }, bound)) {
            application.kill();
            application.wait();
            return testing::AssertionFailure() << "still running " << bound.count()
                                               << " ms after SIGTERM; the rest of its log:\n"
                                               << restOfLog(application);
        }
        const ExitStatus status = application.wait();
        if (!status.succeeded()) {
            return testing::AssertionFailure() << describe(status) << " after SIGTERM; the rest of its log:\n"
                                               << restOfLog(application);
        }
        return testing::AssertionSuccess();
    }

    TemporaryFolder home;
    // The services the bus starts for the application (the accessibility
    // launcher among them) share its home, as on a desktop.
    PrivateBus bus{true, home.path()};
};

// Calls `visit` with the id and the properties of each item of a GetLayout
// reply's layout (id, properties, children), the root first, until it
// answers true; whether one did.
inline bool visitMenuItems(const QDBusArgument& layout,
                           const std::function<bool(int, const QVariantMap&)>& visit) {
    int id = 0;
    QVariantMap properties;
    QVariantList children;
    layout.beginStructure();
    layout >> id >> properties >> children;
    layout.endStructure();
    if (visit(id, properties)) {
        return true;
    }
    for (const QVariant& child : children) {
        // Each child arrives as a variant holding the same structure.
        const QDBusArgument argument = child.canConvert<QDBusVariant>()
                                           ? child.value<QDBusVariant>().variant().value<QDBusArgument>()
                                           : child.value<QDBusArgument>();
        if (visitMenuItems(argument, visit)) {
            return true;
        }
    }
    return false;
}

// The dbusmenu id of the first item labelled `label` in a GetLayout reply's
// layout; 0 when there is none.
inline int findMenuItem(const QDBusArgument& layout, const QString& label) {
    int found = 0;
    visitMenuItems(layout, [&](int id, const QVariantMap& properties) {
        if (properties.value("label").toString() == label) {
            found = id;
        }
        return found != 0;
    });
    return found;
}

// Every item's label of a GetLayout reply's layout, each in brackets.
inline std::string menuLabels(const QDBusArgument& layout) {
    std::string labels;
    visitMenuItems(layout, [&](int, const QVariantMap& properties) {
        labels += "[" + properties.value("label").toString().toStdString() + "]";
        return false;
    });
    return labels;
}

// A call's reply, waited for without blocking: the application may be
// asking this process (the tray's host) something at the same time.
inline QDBusMessage callAndWait(QDBusConnection& bus, const QDBusMessage& message) {
    QDBusPendingCall pending = bus.asyncCall(message, 10000);
    processEventsUntil([&] { return pending.isFinished(); });
    return pending.reply();
}

} // namespace mirvak::test
