/*
 * Backs the speech helper tests with spoken test audio, tolerant text matching, waits on files,
 * and ways to launch the application. A test has `speak` render a sentence, lets the helper
 * transcribe it, and passes the answer through `spanText` to `keyWordsInOrder`, which scores it by
 * key words. The fixture's launchers point XDG_DATA_HOME into its own temporary folder. Helper and
 * test signal each other through files, so the two wait functions poll until a file appears or
 * goes.
 */
#include "tests/speech-helper/SpeechFixture.h"

#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace mirvak::test {

namespace fs = std::filesystem;

const Utterance budgetMeeting{
    "The quarterly budget meeting starts tomorrow morning. Please bring the revised sales figures and the "
    "project timeline.",
    {"quarterly", "budget", "meeting", "tomorrow", "morning", "please", "bring", "revised", "sales", "figures",
     "project", "timeline"}};
const Utterance travelPlans{
    "Our travel plans changed because the airport was closed. We will drive to the conference on Friday.",
    {"travel", "plans", "changed", "because", "airport", "closed", "drive", "conference", "friday"}};

void speak(const Utterance& utterance, const std::string& voice, const fs::path& file) {
    ChildProcess::Options options;
    options.executable = "flite";
    options.arguments = {"-voice", voice, "-t", utterance.text, "-o", file.string()};
    const auto output = ChildProcess::run(std::move(options));
    // A zero exit status alone is not enough: the file must be there too, or a later step would
    // fail far from the cause.
    if (!output.status.succeeded() || !fs::exists(file)) {
        throw std::runtime_error("flite failed: " + output.standardError);
    }
}

namespace {

std::vector<std::string> lowerWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word; without it "on Friday" would yield only "on".
    for (const char c : text + " ") {
        // Apostrophes stay inside a word, so "Don't" becomes "don't". The casts matter because
        // isalpha and tolower are undefined for negative char values.
        if (std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '\'') {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

} // namespace

std::size_t keyWordsInOrder(const std::string& text, const std::vector<std::string>& keyWords) {
    const auto words = lowerWords(text);
    std::size_t found = 0;
    auto from = words.begin();
    for (const auto& key : keyWords) {
        const auto at = std::find(from, words.end(), key);
        // A key word that is not found leaves `from` where it was, so one misheard word does not
        // spoil the rest: "budget sales" against budget, meeting, sales scores 2.
        if (at != words.end()) {
            ++found;
            from = at + 1;
        }
    }
    return found;
}

bool waitForFile(const fs::path& file, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool waitForAbsence(const fs::path& file, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (fs::exists(file)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string spanText(const nlohmann::json& document) {
    std::string text;
    for (const auto& span : document.at("transcription")) {
        if (!text.empty()) {
            text += ' ';
        }
        text += span.at("text").get<std::string>();
    }
    return text;
}

// `folder_` is declared before `spool_`, so its path is ready when `spool_` is built from it. Keep
// that order.
SpeechHelperFixture::SpeechHelperFixture() : spool_(folder_.path() / "spool") {
    fs::create_directories(spool_);
    fs::create_directories(dataHome());
}

fs::path SpeechHelperFixture::executable() {
    return MIRVAK_EXECUTABLE;
}

std::unique_ptr<ChildProcess> SpeechHelperFixture::startMirvak(const std::vector<std::string>& arguments,
                                                               ChildProcess::Stream input) const {
    ChildProcess::Options options;
    options.executable = executable();
    options.arguments = arguments;
    // Starts from the inherited environment and replaces one variable, so PATH and the rest still
    // reach the child.
    auto environment = ChildProcess::currentEnvironment();
    environment["XDG_DATA_HOME"] = dataHome().string();
    options.environment = environment;
    options.standardInput = input;
    options.standardOutput = ChildProcess::Stream::null;
    options.standardErrorFile = stderrLog();
    return std::make_unique<ChildProcess>(std::move(options));
}

std::pair<ExitStatus, std::string> SpeechHelperFixture::runMirvak(const std::vector<std::string>& arguments) const {
    // Unlike `startMirvak`, no log file is set here: standard error comes back in the result of
    // `ChildProcess::run`.
    ChildProcess::Options options;
    options.executable = executable();
    options.arguments = arguments;
    auto environment = ChildProcess::currentEnvironment();
    environment["XDG_DATA_HOME"] = dataHome().string();
    options.environment = environment;
    auto output = ChildProcess::run(std::move(options));
    return {output.status, output.standardError};
}

} // namespace mirvak::test
