// recorder-console: drives one RecorderStore over a library from the command
// line, for tests that want the recorder as a separate process.
//
//   recorder-console --library DIR [--setup-complete] [--deny-screen]
//                    [--deny-microphone]
//
// Reads one command a line on standard input and answers each with one
// line of compact JSON, a snapshot of the recorder:
//   state                 the snapshot alone
//   reload                reloads the archive, then the snapshot
//   options [FLAG...]     records with exactly these inputs (video,
//                         microphone, applicationAudio, transcription); the
//                         snapshot carries "recordingOptions"
//   setup-problem         the snapshot carries "setupProblem" (null: none)
//   quit                  ends the program (no answer)
// An unknown command answers {"error": "..."}; the program goes on.
//
// The settings file is "defaults.json" in the library's support folder, so
// nothing touches the user's own settings. Access to the screen and the
// sound server is measured on the desktop as it is, minus what the --deny
// flags take away.
#include "Mirvak/onboarding/OnboardingConfiguration.h"
#include "Mirvak/platform/DesktopAccess.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using namespace mirvak;

struct Arguments {
    std::filesystem::path library;
    bool setupComplete = false;
    bool denyScreen = false;
    bool denyMicrophone = false;
};

int usage() {
    std::cerr << "usage: recorder-console --library DIR [--setup-complete] [--deny-screen] [--deny-microphone]\n";
    return 64;
}

nlohmann::json snapshot(const RecorderStore& store) {
    nlohmann::json result = nlohmann::json::object();
    result["phase"] = store.phase();
    result["isRecording"] = store.isRecording();
    result["isPaused"] = store.isPaused();
    result["activeDirectory"] = store.activeDirectory() ? nlohmann::json(store.activeDirectory()->string()) : nullptr;
    nlohmann::json entries = nlohmann::json::array();
    for (const ArchiveEntry& entry : store.entries()) {
        entries.push_back({{"id", entry.id()},
                           {"title", entry.meeting.title()},
                           {"state", toString(entry.meeting.state)},
                           {"duration", entry.durationSeconds},
                           {"bytes", entry.totalMediaBytes}});
    }
    result["entries"] = std::move(entries);
    result["archiveProblems"] = store.archiveProblems();
    result["catalogProblem"] = store.catalogProblem() ? nlohmann::json(*store.catalogProblem()) : nullptr;
    if (store.problem()) {
        result["problem"] = {{"title", store.problem()->title}, {"message", store.problem()->message}};
    } else {
        result["problem"] = nullptr;
    }
    return result;
}

// Serves the queued calls that are ready (results of the catalog service
// that have arrived), without waiting for more.
void serveReadyCalls() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

nlohmann::json run(RecorderStore& store, const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "state") {
        return snapshot(store);
    }
    if (command == "reload") {
        store.reloadArchive(false);
        return snapshot(store);
    }
    if (command == "options") {
        RecordingOptions options;
        std::string flag;
        while (words >> flag) {
            if (flag == "video") {
                options.video = true;
            } else if (flag == "microphone") {
                options.microphone = true;
            } else if (flag == "applicationAudio") {
                options.applicationAudio = true;
            } else if (flag == "transcription") {
                options.transcription = true;
            } else {
                return {{"error", "unknown option " + flag}};
            }
        }
        store.setRecordingOptions(options);
        nlohmann::json result = snapshot(store);
        result["recordingOptions"] = store.recordingOptions();
        return result;
    }
    if (command == "setup-problem") {
        nlohmann::json result = snapshot(store);
        const auto problem = store.recordingSetupProblem(store.recordingOptions());
        result["setupProblem"] = problem ? nlohmann::json(*problem) : nullptr;
        return result;
    }
    return {{"error", "unknown command " + command}};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--library" && i + 1 < argc) {
            arguments.library = argv[++i];
        } else if (argument == "--setup-complete") {
            arguments.setupComplete = true;
        } else if (argument == "--deny-screen") {
            arguments.denyScreen = true;
        } else if (argument == "--deny-microphone") {
            arguments.denyMicrophone = true;
        } else {
            return usage();
        }
    }
    if (arguments.library.empty()) {
        return usage();
    }

    const std::filesystem::path support = Archive::supportRoot(arguments.library);
    RecorderEnvironment environment;
    environment.defaults = std::make_shared<UserDefaults>(support / "defaults.json");
    environment.applicationSupportRoot = support;
    environment.accessProbe = [arguments] {
        DesktopAccess access = DesktopAccess::probe();
        if (arguments.denyScreen) {
            access.screenCapture = false;
        }
        if (arguments.denyMicrophone) {
            access.soundServer = false;
        }
        return access;
    };
    environment.captureAccessCheck = [probe = environment.accessProbe] { return probe().screenCapture; };
    if (arguments.setupComplete) {
        OnboardingConfiguration setup = OnboardingConfiguration::load(*environment.defaults);
        setup.completed = true;
        OnboardingConfiguration::save(setup, *environment.defaults);
    }

    RecorderStore store(Archive(arguments.library), environment);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "quit") {
            break;
        }
        if (line.empty()) {
            continue;
        }
        serveReadyCalls();
        std::cout << json::compact(run(store, line)) << '\n' << std::flush;
    }
    return 0;
}
