/*
 * Takes one helper process from its argument list to its exit status: 64 for bad arguments, 65 for
 * a fingerprint that does not match, 1 for a failure and 0 for success. run picks the mode; the
 * spool modes take pairs of options, diarization a fixed order of arguments. In both, the
 * arguments are checked before the watchdog starts and the work begins. The modes end through
 * finish or fail, which never return, and run relies on that to keep one mode from falling into
 * the next.
 */
#include "speech-helper/OnDeviceSpeechHelper.h"

#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/processing/OnDeviceSpeechModel.h"
#include "speech-helper/OnDeviceDiarizationModel.h"
#include "speech-helper/OnDeviceSpeechModelSetup.h"
#include "speech-helper/SpeechRecognizer.h"
#include "speech-helper/Transcriber.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// Ends the process without running static destructors: the watchdog
// thread may still be running, and nothing needs tearing down.
[[noreturn]] void finish(int status) {
    // _exit does not flush stdio, so output still buffered, such as a manifest going to a pipe,
    // would be lost without this.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}

[[noreturn]] void fail(const std::string& line, int status) {
    std::fprintf(stderr, "%s\n", line.c_str());
    finish(status);
}

[[noreturn]] void printManifest() {
    try {
        OnDeviceSpeechModelSetup::download();
    } catch (const std::exception& error) {
        fail(error.what(), 1);
    }
    try {
        const auto manifest = OnDeviceSpeechModel::manifest(OnDeviceSpeechModel::directory());
        nlohmann::json document = nlohmann::json::object();
        for (const auto& [path, digest] : manifest) {
            document[path] = digest;
        }
        // The whole text is built before the first byte is written, so a failure above prints an
        // error line and no partial document.
        const std::string text = json::pretty(document, json::SlashStyle::unescaped) + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
    } catch (const std::exception& error) {
        fail(error.what(), 1);
    }
    finish(0);
}

} // namespace

std::optional<std::map<std::string, std::string>> OnDeviceSpeechHelper::options(
    const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.size() % 2 != 0) {
        return std::nullopt;
    }
    std::map<std::string, std::string> table;
    for (std::size_t index = 0; index < arguments.size(); index += 2) {
        // A repeated name keeps its last value.
        table[arguments[index]] = arguments[index + 1];
    }
    // Each count is 0 or 1, so equality means that neither mode or both were given.
    if (table.count("--batch") == table.count("--watch")) {
        return std::nullopt;
    }
    return table;
}

void OnDeviceSpeechHelper::startParentWatchdog(std::optional<fs::path> folder) {
    // Read before the watchdog thread starts. When the parent ends, the system gives this process
    // a new one, so a changed number is the signal, noticed within about a second.
    const pid_t parent = ::getppid();
    std::thread([parent, folder = std::move(folder)] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (::getppid() == parent) {
                continue;
            }
            // The spool goes with everything in it; diarize passes no folder, so its output is
            // left alone.
            if (folder) {
                std::error_code ignored;
                fs::remove_all(*folder, ignored);
            }
            ::_exit(0);
        }
    }).detach();
}

void OnDeviceSpeechHelper::writeStatus(const std::string& text, const std::map<std::string, std::string>& options,
                                       const fs::path& spool) {
    if (options.count("--watch") == 0) {
        return;
    }
    try {
        // Written atomically, so that a reader never sees half a document.
        writeFileAtomically(spool / "status.json", json::compact(nlohmann::json{{"detail", text}}), 0600);
    } catch (const std::exception&) {
        // Progress that cannot be shown is not worth failing for.
    }
}

void OnDeviceSpeechHelper::diarize(const std::vector<std::string>& arguments) {
    const bool wellFormed = arguments.size() == 6 && arguments[0] == "--diarize" && arguments[2] == "--output" &&
                            arguments[4] == "--fingerprint" && arguments[1].starts_with("/") &&
                            arguments[3].starts_with("/");
    if (!wellFormed) {
        fail(diarizeUsage, 64);
    }
    if (arguments[5] != OnDeviceDiarizationModel::runtime().fingerprint) {
        fail(diarizerChanged, 65);
    }
    startParentWatchdog(std::nullopt);
    // The work runs on its own thread, like the spool modes, so that the
    // watchdog and the work are two threads beside the parked main thread.
    std::thread([input = fs::path(arguments[1]), output = fs::path(arguments[3])] {
        // An exception must not leave this thread, or the process would abort without the failure
        // line and its status.
        try {
            OnDeviceDiarizationModel::diarize(input, output, [](const std::string& line) {
                std::fprintf(stderr, "%s\n", line.c_str());
            });
        } catch (const std::exception& failure) {
            fail(std::string(diarizeFailurePrefix) + failure.what(), 1);
        }
        finish(0);
    }).detach();
    // pause returns after a handled signal, hence the loop; the worker or the watchdog ends the
    // process.
    for (;;) {
        ::pause();
    }
}

void OnDeviceSpeechHelper::run(const std::vector<std::string>& arguments) {
    if (arguments == std::vector<std::string>{"--print-manifest"}) {
        printManifest();
    }
    if (!arguments.empty() && arguments.front() == "--diarize") {
        diarize(arguments);
    }
    const auto table = options(arguments);
    if (!table) {
        fail(usage, 64);
    }
    const bool batch = table->count("--batch") != 0;
    std::error_code error;
    // Made absolute first, since the watchdog later deletes this very path.
    const fs::path spool = fs::absolute(table->at(batch ? "--batch" : "--watch"), error);
    if (error || !spool.string().starts_with("/")) {
        fail(usage, 64);
    }
    // Optional here, unlike in diarize: without the option no comparison is made.
    if (const auto found = table->find("--fingerprint");
        found != table->end() && found->second != OnDeviceSpeechModel::fingerprint()) {
        fail(fingerprintChanged, 65);
    }
    // From here on, losing the parent deletes the spool, even while the recognizer is still being
    // prepared.
    startParentWatchdog(spool);

    try {
        const auto options = *table;
        std::shared_ptr<SpeechRecognizer> recognizer = OnDeviceSpeechModelSetup::prepare(
            [&](const std::string& text) { writeStatus(text, options, spool); });
        Transcriber transcriber(std::move(recognizer));
        if (batch) {
            transcriber.batch(spool);
        } else {
            transcriber.watch(spool);
        }
    } catch (const std::exception& failure) {
        fail(std::string(failurePrefix) + failure.what(), 1);
    }
    finish(0);
}

} // namespace mirvak
