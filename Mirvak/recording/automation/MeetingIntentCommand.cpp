/*
 * Runs one meeting verb of the command line and turns its outcome into an exit status. The
 * arguments are first checked against a table of verbs and options, so later steps may rely on
 * required values being there. Lookups and the export then call the query or an intent directly,
 * block until it answers and print the result. The other three verbs run a Qt event loop in which
 * each step starts the next from its callback: reach or start the application, bring it forward,
 * ask for consent if needed, send the request. Questions and errors go to standard error.
 */
#include "Mirvak/recording/automation/MeetingIntentCommand.h"

#include "Mirvak/catalog/ExportFileReplacement.h"
#include "Mirvak/recording/automation/MeetingAutomationCatalog.h"
#include "Mirvak/recording/automation/MeetingEntityDisplay.h"
#include "Mirvak/recording/automation/MeetingEntityQuery.h"
#include "Mirvak/recording/automation/MeetingIntents.h"
#include "Mirvak/recording/automation/RecordingAutomation.h"
#include "Mirvak/recording/automation/RecordingAutomationProxy.h"
#include "Mirvak/recording/automation/RecordingAutomationUnavailable.h"
#include "Mirvak/recording/automation/RecordingIntentCommand.h"
#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Error.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <unistd.h>

namespace mirvak {

namespace {

namespace fs = std::filesystem;

constexpr int exitFailed = 1;
constexpr int exitUsage = 2;
// 128 plus 2, the number of SIGINT: the status a shell reports for a command ended by Ctrl+C, used
// for a declined question as well.
constexpr int exitCancelled = 130;

// A verb's options: those that take a value, and the flags.
struct VerbOptions {
    std::vector<std::string_view> valued;
    std::vector<std::string_view> flags;
    // Must be a subset of `valued`: parse looks for these among the values only, so a flag named
    // here could never be satisfied.
    std::vector<std::string_view> required;
};

// Both handles and parse consult this table. A verb added here also needs its line in usage and a
// branch in run or runLookup, whose last branch treats whatever is left as export-meeting.
const std::map<std::string_view, VerbOptions>& verbs() {
    static const std::map<std::string_view, VerbOptions> table{
        {"meetings", {{"--matching"}, {"--json"}, {}}},
        {"find-meetings", {{"--text", "--from", "--through"}, {"--json"}, {}}},
        {"latest-meeting", {{}, {"--json"}, {}}},
        {"transcript", {{"--meeting"}, {}, {"--meeting"}}},
        {"summary", {{"--meeting"}, {}, {"--meeting"}}},
        {"export-meeting", {{"--meeting", "--format", "--output"}, {}, {"--meeting", "--output"}}},
        {"transcribe-meeting", {{"--meeting"}, {"--yes"}, {"--meeting"}}},
        {"summarize-meeting", {{"--meeting"}, {"--yes"}, {"--meeting"}}},
        {"open-meeting", {{"--meeting"}, {}, {"--meeting"}}},
    };
    return table;
}

struct CommandLine {
    std::string verb;
    std::map<std::string, std::string> values;
    std::vector<std::string> flags;
    std::vector<std::string> ids; // meetings --id …

    bool flag(std::string_view name) const { return std::find(flags.begin(), flags.end(), name) != flags.end(); }
    // An option given with an empty value is present, not absent: `--matching ""` searches with a
    // blank text and matches every finished meeting, while leaving it out lists the suggestions.
    std::optional<std::string> value(const std::string& name) const {
        const auto found = values.find(name);
        return found == values.end() ? std::nullopt : std::optional(found->second);
    }
};

bool contains(const std::vector<std::string_view>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Expects a non-empty list that starts with a verb of the table; at() throws for an unknown one.
// On a refusal `problem` holds the whole line to print. For example `meetings --id a b --json`
// gives the ids a and b and the flag --json.
std::optional<CommandLine> parse(const std::vector<std::string>& arguments, std::string& problem) {
    CommandLine line;
    line.verb = arguments.front();
    const VerbOptions& options = verbs().at(line.verb);
    const auto refuse = [&](const std::string& text) {
        problem = "Mirvak intent " + line.verb + ": " + text;
        return std::nullopt;
    };
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (line.verb == "meetings" && option == "--id") {
            // Every argument after --id up to the next option is an id.
            while (i + 1 < arguments.size() && !arguments[i + 1].starts_with("--")) {
                line.ids.push_back(arguments[++i]);
            }
        } else if (contains(options.valued, option) && i + 1 < arguments.size() && !line.values.contains(option)) {
            // The value is the next argument whatever it looks like, even one starting with "--".
            // An option repeated, or last with nothing after it, does not get here and is refused
            // as unexpected.
            line.values[option] = arguments[++i];
        } else if (contains(options.flags, option)) {
            line.flags.push_back(option);
        } else {
            return refuse("unexpected argument \"" + option + "\"");
        }
    }
    for (std::string_view required : options.required) {
        if (!line.values.contains(std::string(required))) {
            return refuse("missing " + std::string(required));
        }
    }
    return line;
}

void printEntities(const std::vector<MeetingEntity>& entities, bool json) {
    for (const MeetingEntity& entity : entities) {
        if (json) {
            // Dumped without indentation, so line breaks inside a title are escaped and the entity
            // stays on one line. The replace handler puts U+FFFD for invalid UTF-8, where the
            // default one would throw and cut the listing short.
            std::cout << MeetingEntityDisplay::json(entity).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                      << '\n';
        } else {
            std::cout << MeetingEntityDisplay::line(entity) << '\n';
        }
    }
    std::cout.flush();
}

void printText(const std::string& text) {
    std::cout << text;
    if (!text.empty() && text.back() != '\n') {
        std::cout << '\n';
    }
    std::cout.flush();
}

// Writes the document into `folder` under its own name: atomically, never
// over an existing file or a link, never inside the library.
fs::path writeIntoFolder(const ExportedDocument& document, const fs::path& given) {
    std::error_code error;
    // A relative path is made absolute first, so the check, the write and the path printed
    // afterwards all mean the same place.
    const fs::path folder = fs::absolute(given, error);
    if (error || !fs::is_directory(folder, error)) {
        throw CatalogError::invalid("Choose an existing folder for the export.");
    }
    const fs::path destination = folder / document.fileName;
    CatalogService& catalog = meetingAutomationCatalog();
    replaceExportFile(
        destination,
        [&] {
            catalog.validateExportDestination(destination).get();
            if (exportFileIdentity(destination)) {
                throw CatalogError::invalid("\u201c" + document.fileName +
                                            "\u201d already exists in that folder. Choose another folder, or move "
                                            "the file away first.");
            }
        },
        document.data);
    return destination;
}

// The verbs that read the library here. Answers the exit status.
int runLookup(const CommandLine& line) {
    const bool json = line.flag("--json");
    if (line.verb == "meetings") {
        const MeetingEntityQuery query;
        if (!line.ids.empty()) {
            printEntities(query.entitiesFor(line.ids), json);
        } else if (const auto text = line.value("--matching")) {
            printEntities(query.entitiesMatching(*text), json);
        } else {
            printEntities(query.suggestedEntities(), json);
        }
    } else if (line.verb == "find-meetings") {
        FindMeetingsIntent intent;
        intent.text = line.value("--text");
        // Each pair holds the option's name for the message and a pointer to the field to fill. An
        // unreadable date ends the command before the search, instead of dropping the bound and
        // listing too much.
        for (const auto& [name, bound] : {std::pair{"--from", &intent.from}, std::pair{"--through", &intent.through}}) {
            if (const auto text = line.value(name)) {
                *bound = Date::tryParseISO8601(*text);
                if (!*bound) {
                    std::cerr << "Mirvak intent find-meetings: " << name << " takes a date such as "
                              << "2026-12-16T10:00:00Z, not \"" << *text << "\"\n";
                    return exitUsage;
                }
            }
        }
        printEntities(intent.perform(), json);
    } else if (line.verb == "latest-meeting") {
        printEntities({GetLatestMeetingIntent().perform()}, json);
    } else if (line.verb == "transcript") {
        GetTranscriptIntent intent;
        // Dereferenced without a test because parse refuses this verb when --meeting is missing;
        // the same holds for the verbs below.
        intent.meetingID = *line.value("--meeting");
        printText(intent.perform());
    } else if (line.verb == "summary") {
        GetSummaryIntent intent;
        intent.meetingID = *line.value("--meeting");
        printText(intent.perform());
    } else {
        ExportMeetingIntent intent;
        intent.meetingID = *line.value("--meeting");
        const std::string format = line.value("--format").value_or("notes");
        const auto parsed = parseMeetingAutomationExportFormat(format);
        if (!parsed) {
            std::cerr << "Mirvak intent export-meeting: --format is notes or transcript, not \"" << format << "\"\n";
            return exitUsage;
        }
        intent.format = *parsed;
        const std::string output = *line.value("--output");
        const ExportedDocument document = intent.perform();
        // The bytes go out unchanged, with no newline added, and nothing is written to disk. Any
        // other value is a folder, so one really named "-" has to be given as "./-".
        if (output == "-") {
            std::cout.write(document.data.data(), static_cast<std::streamsize>(document.data.size()));
            std::cout.flush();
        } else {
            std::cout << writeIntoFolder(document, output).string() << std::endl;
        }
    }
    return 0;
}

// Yes only for an explicit yes typed on a terminal; no terminal is no.
bool confirmed(const AutomationSummarySettings& settings, bool yes) {
    if (yes) {
        return true;
    }
    // Input from a pipe or a file never counts as an answer, even if it holds "yes"; a script has
    // to pass --yes, which is tested first.
    if (::isatty(STDIN_FILENO) == 0) {
        return false;
    }
    std::cerr << MeetingIntentCommand::consentQuestion(settings.destination, settings.keyDescription) << ' '
              << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) {
        return false;
    }
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which bytes of non-ASCII text can be. "YES" passes; a bare Enter or "yes " with a
    // trailing space does not.
    std::transform(answer.begin(), answer.end(), answer.begin(), [](unsigned char c) { return std::tolower(c); });
    return answer == "y" || answer == "yes";
}

// Transcribe, summarize and open: through the application, which is
// brought forward (or started) first.
int runThroughApplication(const CommandLine& line) {
    // QCoreApplication keeps references to argc and argv, so both must outlive it and are declared
    // first. The callbacks below capture locals by reference, which holds because this function
    // stays in exec until finish ends the loop.
    int argc = 1;
    char name[] = "Mirvak";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    RecordingAutomationProxy proxy(QDBusConnection::sessionBus());
    const std::string meetingID = *line.value("--meeting");
    int status = exitFailed;
    // Ends the event loop, so every path below has to reach it or the command would go on waiting.
    // A cancellation gives 130 without a message; other failures are described and give 1.
    const auto finish = [&status](std::exception_ptr failure) {
        status = 0;
        if (failure) {
            status = isCancellation(failure) ? exitCancelled : exitFailed;
            if (!isCancellation(failure)) {
                std::cerr << describe(failure) << std::endl;
            }
        }
        QCoreApplication::exit(status);
    };

    const auto act = [&] {
        if (line.verb == "open-meeting") {
            proxy.openMeeting(meetingID, finish);
            return;
        }
        const bool summarize = line.verb == "summarize-meeting";
        const bool yes = line.flag("--yes");
        // `yes` is copied because it is a local of act, which may have returned when the answer
        // arrives; the other captures belong to the enclosing function.
        proxy.summarySettings(summarize, [&, yes](AutomationSummarySettings settings, std::exception_ptr failure) {
            if (failure) {
                finish(failure);
                return;
            }
            // With askConsent false no question is asked and --yes makes no difference. A refusal
            // is passed on as CancellationError, so the status becomes 130.
            if (settings.askConsent && !confirmed(settings, yes)) {
                std::cerr << "Cancelled: nothing was requested." << std::endl;
                finish(std::make_exception_ptr(CancellationError()));
                return;
            }
            // The token belongs to the settings the question was built from, which lets the
            // application refuse the request if they have changed since.
            proxy.requestProcessing(meetingID, settings.settingsToken, finish);
        });
    };

    // Queued rather than called directly: QCoreApplication::exit does nothing before the loop
    // runs, so a finish called ahead of exec would be lost and the loop would not end.
    QTimer::singleShot(0, [&] {
        // Without a session bus no copy could ever answer: a started one
        // would run unreachable.
        if (!QDBusConnection::sessionBus().isConnected()) {
            finish(std::make_exception_ptr(RecordingAutomationUnavailable()));
            return;
        }
        if (!proxy.isServed()) {
            // The application's own executable, in a session of its own, so
            // that it outlives this command and its terminal.
            ChildProcess::Options options;
            std::error_code error;
            options.executable = fs::read_symlink("/proc/self/exe", error);
            if (error) {
                finish(std::make_exception_ptr(PosixError(error.value(), "/proc/self/exe", "Find Mirvak")));
                return;
            }
            // Caught here because an exception must not escape into Qt's event loop; finish turns
            // it into the message and status.
            try {
                ChildProcess::startDetached(options);
            } catch (...) {
                finish(std::current_exception());
                return;
            }
        }
        // The name appears early in the start-up; the application's own
        // wait then covers the library.
        RecordingAutomation::waitForActions(
            proxy.lookup(), AutomationCancellation(),
            [&](RecordingAutomationActions*, std::exception_ptr failure) {
                if (failure) {
                    finish(failure);
                    return;
                }
                // Failing to bring the application forward is ignored: the action is still
                // requested.
                proxy.activate([&](std::exception_ptr) { act(); });
            });
    });
    QCoreApplication::exec();
    RecordingIntentCommand::endProcess(status);
}

} // namespace

bool MeetingIntentCommand::handles(std::string_view verb) { return verbs().contains(verb); }

std::string MeetingIntentCommand::usage() {
    return "  meetings [--id ID...] [--matching TEXT] [--json]\n"
           "  find-meetings [--text TEXT] [--from ISO-DATE] [--through ISO-DATE] [--json]\n"
           "  latest-meeting [--json]\n"
           "  transcript --meeting ID\n"
           "  summary --meeting ID\n"
           "  export-meeting --meeting ID [--format notes|transcript] --output FOLDER|-\n"
           "  transcribe-meeting --meeting ID [--yes]\n"
           "  summarize-meeting --meeting ID [--yes]\n"
           "  open-meeting --meeting ID\n";
}

std::string MeetingIntentCommand::consentQuestion(const std::string& destination, const std::string& keyDescription) {
    return "Send this meeting's transcript text to " + destination + " for summarization, " + keyDescription +
           "? [y/N]";
}

int MeetingIntentCommand::run(const std::vector<std::string>& arguments) {
    std::string problem;
    const auto line = parse(arguments, problem);
    if (!line) {
        std::cerr << problem << std::endl;
        return exitUsage;
    }
    // Ctrl+C ends the process at once, even while a lookup blocks in get(). _exit may be called
    // from a signal handler; exit may not, since it runs static destructors and flushes streams in
    // the middle of other work.
    std::signal(SIGINT, [](int) { _exit(exitCancelled); });
    try {
        const bool throughApplication = line->verb == "transcribe-meeting" || line->verb == "summarize-meeting" ||
                                        line->verb == "open-meeting";
        return throughApplication ? runThroughApplication(*line) : runLookup(*line);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (isCancellation(failure)) {
            return exitCancelled;
        }
        std::cerr << describe(failure) << std::endl;
        return exitFailed;
    }
}

} // namespace mirvak
