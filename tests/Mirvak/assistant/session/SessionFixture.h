#pragma once

#include "Mirvak/assistant/LiveAssistantSession.h"
#include "MirvakCore/llm/LiveAssistantLanguageModel.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mirvak::test {

// The recorder as the session sees it; the test sets every value.
class ScriptedRecording : public LiveAssistantRecording {
public:
    std::optional<Meeting> meeting;
    bool recording = false;
    bool paused = false;
    std::optional<bool> transcribes = true;
    std::vector<LiveTranscriptUpdate> rows;
    std::string status = "Live transcription is on";

    std::optional<Meeting> activeMeeting() const override { return recording ? meeting : std::nullopt; }
    std::optional<std::filesystem::path> activeDirectory() const override {
        return recording && meeting ? std::optional(meeting->directory) : std::nullopt;
    }
    bool isRecording() const override { return recording; }
    bool isPaused() const override { return paused; }
    std::optional<bool> transcribesLive() const override { return transcribes; }
    std::vector<LiveTranscriptUpdate> liveTranscript() const override { return rows; }
    std::string liveTranscriptStatus() const override { return status; }
};

// A model whose answers the test scripts: each request runs `answer` on a
// thread of its own with the prompt and the channel to feed.
class ScriptedModel : public LiveAssistantLanguageModel {
public:
    using Answer = std::function<void(const LiveAssistantPrompt&, Channel<std::string>&)>;

    ScriptedModel(std::string name, Answer answer) : name_(std::move(name)), answer_(std::move(answer)) {}

    std::string providerName() const override { return name_; }
    Receiver<std::string> stream(const LiveAssistantPrompt& prompt) const override {
        auto channel = std::make_shared<Channel<std::string>>();
        {
            std::lock_guard lock(mutex_);
            prompts_.push_back(prompt);
        }
        std::thread([channel, prompt, answer = answer_] { answer(prompt, *channel); }).detach();
        return Receiver<std::string>(channel);
    }
    std::vector<LiveAssistantPrompt> prompts() const {
        std::lock_guard lock(mutex_);
        return prompts_;
    }

private:
    std::string name_;
    Answer answer_;
    mutable std::mutex mutex_;
    mutable std::vector<LiveAssistantPrompt> prompts_;
};

// Sends each text as one piece, then ends.
inline ScriptedModel::Answer pieces(std::vector<std::string> texts) {
    return [texts](const LiveAssistantPrompt&, Channel<std::string>& channel) {
        for (const std::string& text : texts) {
            channel.send(text);
        }
        channel.finish();
    };
}

// The translation loop's waits, run when the test says so.
struct ManualSleep {
    struct Pending {
        double seconds;
        QPointer<QObject> owner;
        std::function<void()> then;
    };
    std::vector<Pending> pending;

    std::function<void(double, QObject*, std::function<void()>)> function() {
        return [this](double seconds, QObject* owner, std::function<void()> then) {
            pending.push_back({seconds, owner, std::move(then)});
        };
    }
    // Runs the oldest wait; false when none is pending.
    bool fire() {
        if (pending.empty()) {
            return false;
        }
        Pending next = std::move(pending.front());
        pending.erase(pending.begin());
        if (next.owner) {
            next.then();
        }
        return true;
    }
};

// A session over a scripted recording of meeting "M1" in a temporary
// folder, with clocks the test moves.
struct SessionFixture {
    TemporaryFolder library;
    std::shared_ptr<ScriptedRecording> recording = std::make_shared<ScriptedRecording>();
    std::shared_ptr<ScriptedModel> model;
    std::atomic<int> resolutions = 0;
    std::function<LiveAssistantProvider::Resolution()> resolve;
    double wallClock = 1'780'000'000;
    std::shared_ptr<std::atomic<double>> monotonic = std::make_shared<std::atomic<double>>(100);
    ManualSleep sleep;
    std::unique_ptr<LiveAssistantSession> session;

    explicit SessionFixture(ScriptedModel::Answer answer = pieces({"An answer."}), std::string provider = "Fake · m1") {
        model = std::make_shared<ScriptedModel>(provider, std::move(answer));
        resolve = [this] { return LiveAssistantProvider::Resolution::available(model); };
        record("M1");
        recording->rows = {{"r1", "application_audio", 1, 3, "Can we ship on Friday?"},
                           {"r2", "microphone", 4, 6, "Yes if legal agrees."}};
    }

    std::filesystem::path folderOf(const std::string& meeting) const { return library.path() / meeting; }

    void record(const std::string& meeting) {
        std::filesystem::create_directories(folderOf(meeting));
        recording->recording = true;
        recording->meeting = LiveAssistantRecording::Meeting{meeting, folderOf(meeting)};
    }

    LiveAssistantSession& make(LiveAssistantSession::Options options = {}) {
        if (!options.resolveModel) {
            options.resolveModel = [this] {
                ++resolutions;
                return resolve();
            };
        }
        options.now = [this] { return Date{wallClock}; };
        options.monotonic = [clock = monotonic] { return clock->load(); };
        options.sleep = sleep.function();
        options.preferredLanguages = std::vector<std::string>{"en-US"};
        session = std::make_unique<LiveAssistantSession>(recording, std::move(options));
        return *session;
    }

    // Binds and waits for the document.
    void load() {
        session->sync();
        ASSERT_TRUE(processEventsUntil([&] { return session->document() || session->storageProblem(); }));
    }

    bool until(const std::function<bool()>& done) { return processEventsUntil(done); }
};

} // namespace mirvak::test
