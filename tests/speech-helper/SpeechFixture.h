#pragma once

#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {

// Spoken test sentences: what flite says and the words a recogniser should
// find in it, in order.
struct Utterance {
    std::string text;
    std::vector<std::string> keyWords;
};
extern const Utterance budgetMeeting;
extern const Utterance travelPlans;

// Speech rendered by flite into `file` (16-bit PCM WAV) with `voice`
// ("slt" or "awb").
void speak(const Utterance& utterance, const std::string& voice, const std::filesystem::path& file);

// How many of `keyWords` appear in `text` in their order (each found after
// the previous one), word by word, ignoring case.
std::size_t keyWordsInOrder(const std::string& text, const std::vector<std::string>& keyWords);

// Waits until `file` exists; false after `bound` (generous: a broken helper
// fails the test instead of hanging it; never a claim about speed).
bool waitForFile(const std::filesystem::path& file, std::chrono::milliseconds bound = std::chrono::seconds(60));
bool waitForAbsence(const std::filesystem::path& file, std::chrono::milliseconds bound = std::chrono::seconds(20));

// The texts of a whisper-style document's spans, joined by spaces.
std::string spanText(const nlohmann::json& document);

// A private XDG data folder (where the helper copies its model) and a
// spool folder, and helpers to start the application executable.
class SpeechHelperFixture {
public:
    SpeechHelperFixture();

    const std::filesystem::path& spool() const { return spool_; }
    const std::filesystem::path& root() const { return folder_.path(); }
    std::filesystem::path dataHome() const { return folder_.path() / "data"; }

    // `Mirvak <arguments>` with the private data folder, standard error
    // collected in `stderrLog()`.
    std::unique_ptr<ChildProcess> startMirvak(const std::vector<std::string>& arguments,
                                              ChildProcess::Stream input = ChildProcess::Stream::null) const;
    std::filesystem::path stderrLog() const { return folder_.path() / "stderr.log"; }

    // Runs `Mirvak <arguments>` to its end and returns its status and
    // standard error.
    std::pair<ExitStatus, std::string> runMirvak(const std::vector<std::string>& arguments) const;

    static std::filesystem::path executable();

private:
    TemporaryFolder folder_;
    std::filesystem::path spool_;
};

} // namespace mirvak::test
