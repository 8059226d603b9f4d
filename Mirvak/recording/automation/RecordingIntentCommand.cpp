/*
 * Runs one automation verb from the command line and ends the process with a status that tells a
 * script how it went. Meeting verbs are handed on; the rest are parsed, and then a Qt event loop
 * runs in which the intent or query reaches the application through a proxy on the session bus.
 * The answer comes back as a callback that prints and calls finish, which records the status and
 * stops the loop. After the loop, endProcess leaves at once, so run returns normally only for bare
 * usage, meeting verbs and usage errors.
 */
#include "Mirvak/recording/automation/RecordingIntentCommand.h"

#include "Mirvak/recording/automation/MeetingIntentCommand.h"
#include "Mirvak/recording/automation/MirvakShortcuts.h"
#include "Mirvak/recording/automation/RecordingAutomation.h"
#include "Mirvak/recording/automation/RecordingAutomationProxy.h"
#include "Mirvak/recording/automation/RecordingEntityQueries.h"
#include "Mirvak/recording/automation/RecordingIntents.h"
#include "MirvakCore/platform/Error.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <unistd.h>

namespace mirvak {

namespace {

constexpr int exitRefused = 1;
constexpr int exitUsage = 2;
constexpr int exitCancelled = 130;

// An option that was not given stays nullopt, which keeps an empty title distinct from no title at
// all.
struct CommandLine {
    std::string verb;
    std::optional<std::string> title;
    std::optional<std::string> microphone;
    std::optional<std::string> window;
    bool json = false;
    std::vector<std::string> ids;
};

// Reads the options a verb accepts; nothing else is allowed.
std::optional<CommandLine> parse(const std::vector<std::string>& arguments, std::string& problem) {
    CommandLine line;
    // Needs at least one argument; run has already dealt with an empty list.
    line.verb = arguments.front();
    const bool startVerb = line.verb == "start-recording";
    const bool listVerb = line.verb == "windows" || line.verb == "microphones";
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // A start option with nothing after it matches no branch and becomes the unexpected
        // argument: start-recording --title is refused, while start-recording --title Standup
        // takes both words.
        const bool hasValue = i + 1 < arguments.size();
        if (startVerb && hasValue && option == "--title") {
            line.title = arguments[++i];
        } else if (startVerb && hasValue && option == "--microphone") {
            line.microphone = arguments[++i];
        } else if (startVerb && hasValue && option == "--window") {
            line.window = arguments[++i];
        } else if (line.verb == "recorder-status" && option == "--json") {
            line.json = true;
        } else if (listVerb && option == "--id") {
            // Every argument after --id up to the next option is an id.
            while (i + 1 < arguments.size() && !arguments[i + 1].starts_with("--")) {
                // A second --id adds to the same list: windows --id 12 34 --id 56 gives 12, 34 and
                // 56.
                line.ids.push_back(arguments[++i]);
            }
        } else {
            problem = "Mirvak intent " + line.verb + ": unexpected argument \"" + option + "\"";
            return std::nullopt;
        }
    }
    // The verb itself is not checked here: an unknown verb without options parses, and run rejects
    // it.
    return line;
}

// The concrete intents are cut down to their base class in the optional. Nothing is lost, since
// their parameters live in RecordingActionIntent and perform is not virtual. An empty result means
// the verb is not an action; run relies on this both to check the verb and to choose between
// action and query.
std::optional<RecordingActionIntent> actionIntent(const CommandLine& line) {
    if (line.verb == "start-recording") {
        return StartRecordingIntent(line.title, line.microphone, line.window);
    }
    if (line.verb == "pause-recording") {
        return PauseRecordingIntent();
    }
    if (line.verb == "resume-recording") {
        return ResumeRecordingIntent();
    }
    if (line.verb == "stop-recording") {
        return StopRecordingIntent();
    }
    if (line.verb == "mark-moment") {
        return MarkMomentIntent();
    }
    return std::nullopt;
}

template <class Entity>
void printChoices(const std::vector<Entity>& entities) {
    for (const Entity& entity : entities) {
        std::cout << entity.id << '\t' << entity.name << '\n';
    }
}

} // namespace

std::string RecordingIntentCommand::usage() {
    std::string text =
        "Usage: Mirvak intent <verb> [options]\n"
        "\n"
        "Verbs:\n"
        "  start-recording [--title TITLE] [--microphone ID] [--window ID]\n"
        "  pause-recording\n"
        "  resume-recording\n"
        "  stop-recording\n"
        "  mark-moment\n"
        "  recorder-status [--json]\n"
        "  windows [--id ID...]\n"
        "  microphones [--id ID...]\n" +
        MeetingIntentCommand::usage() +
        "\n"
        "Shortcuts:\n";
    for (const auto& shortcut : MirvakShortcuts::appShortcuts()) {
        text += "  " + shortcut.shortTitle + ": Mirvak intent " + shortcut.verb + "\n   ";
        for (std::size_t i = 0; i < shortcut.phrases.size(); ++i) {
            text += (i == 0 ? " \"" : ", \"") + shortcut.phrases[i] + "\"";
        }
        text += "\n";
    }
    return text;
}

int RecordingIntentCommand::run(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        std::cout << usage();
        return 0;
    }
    // Comes before parse, which knows none of the meeting verbs and would refuse their options.
    if (MeetingIntentCommand::handles(arguments.front())) {
        return MeetingIntentCommand::run(arguments);
    }
    std::string problem;
    const auto line = parse(arguments, problem);
    const std::vector<std::string> queries{"recorder-status", "windows", "microphones"};
    // Without a parsed line the message is the one parse wrote; with one, the verb is neither an
    // action nor a query. Both cases end before the session bus is touched.
    if (!line || (!actionIntent(*line) && std::find(queries.begin(), queries.end(), line->verb) == queries.end())) {
        std::cerr << (line ? "Mirvak intent: unknown verb \"" + line->verb + "\"" : problem) << "\n\n"
                  << usage();
        return exitUsage;
    }

    // The application notices that this caller left the bus and ends its
    // waits; nothing is left to tidy here.
    std::signal(SIGINT, [](int) { _exit(exitCancelled); });

    // QCoreApplication keeps references to argc and argv, so both must live as long as it does.
    // The command's own arguments do not reach Qt.
    int argc = 1;
    char name[] = "Mirvak";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    RecordingAutomationProxy proxy(QDBusConnection::sessionBus());
    const RecordingActionsLookup lookup = [&proxy](AutomationCancellation cancellation,
                                                   RecordingAutomationActions::Answer<RecordingAutomationActions*> a) {
        RecordingAutomation::waitForActions(proxy.lookup(), std::move(cancellation), std::move(a));
    };
    const AutomationCancellation cancellation;
    // Stands if the loop ends without an answer, so that case does not count as success.
    int status = exitRefused;
    const auto finish = [&status](int code) {
        status = code;
        QCoreApplication::exit(code);
    };

    // Started from inside the loop because QCoreApplication::exit does nothing before exec has
    // begun: an answer arriving at once would be lost and the command would wait on. Capturing by
    // reference works because run stays in exec meanwhile and endProcess never unwinds these
    // locals.
    QTimer::singleShot(0, [&] {
        if (const auto intent = actionIntent(*line)) {
            intent->perform(lookup, cancellation, [&finish](RecordingIntentResult result, std::exception_ptr f) {
                if (f) {
                    // An action intent fails only when cancelled. A refusal comes as a result with
                    // value false, so its text goes to standard output and the status is 1.
                    finish(exitCancelled);
                    return;
                }
                std::cout << result.dialog << std::endl;
                finish(result.value ? 0 : exitRefused);
            });
        } else if (line->verb == "recorder-status") {
            const bool json = line->json;
            GetRecorderStatusIntent().perform(
                lookup, cancellation,
                [&finish, json](RecorderStatusEntity entity, std::string dialog, std::exception_ptr failure) {
                    if (failure) {
                        // Unlike an action intent, the status intent passes every failure on, so
                        // cancellation is told apart here: it prints nothing and ends with 130,
                        // while anything else prints its description and ends with 1.
                        if (!isCancellation(failure)) {
                            std::cerr << describe(failure) << std::endl;
                        }
                        finish(isCancellation(failure) ? exitCancelled : exitRefused);
                        return;
                    }
                    if (json) {
                        const nlohmann::json object{{"id", RecorderStatusEntity::identifier},
                                                    {"state", rawValue(entity.state)},
                                                    {"elapsedSeconds", entity.elapsedSeconds},
                                                    {"title", entity.title},
                                                    {"displayTitle", entity.displayTitle()},
                                                    {"displaySubtitle", entity.displaySubtitle()}};
                        std::cout << object.dump() << std::endl;
                    } else {
                        std::cout << dialog << std::endl;
                    }
                    finish(0);
                });
        } else {
            // Generic over the entity type so that one callback serves windows and microphones.
            // The query gets a copy, which may outlive this timer callback; finish, held by
            // reference, belongs to run.
            const auto listed = [&finish](auto entities, std::exception_ptr failure) {
                if (failure) {
                    if (!isCancellation(failure)) {
                        std::cerr << describe(failure) << std::endl;
                    }
                    finish(isCancellation(failure) ? exitCancelled : exitRefused);
                    return;
                }
                printChoices(entities);
                std::cout.flush();
                finish(0);
            };
            // Without ids the full list of choices is printed. With them, only the matches are,
            // and an unknown id prints nothing yet the status is still 0.
            const bool byID = !line->ids.empty();
            if (line->verb == "windows") {
                byID ? RecordingWindowQuery::entities(line->ids, lookup, cancellation, listed)
                     : RecordingWindowQuery::suggestedEntities(lookup, cancellation, listed);
            } else {
                byID ? RecordingMicrophoneQuery::entities(line->ids, lookup, cancellation, listed)
                     : RecordingMicrophoneQuery::suggestedEntities(lookup, cancellation, listed);
            }
        }
    });
    QCoreApplication::exec();
    endProcess(status);
}

void RecordingIntentCommand::endProcess(int status) {
    // _exit skips the flushing of a normal exit, so text still buffered, as when output goes to a
    // pipe, would be lost without these calls.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(status);
}

} // namespace mirvak
