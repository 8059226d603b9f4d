#pragma once

#include "Mirvak/assistant/LiveInsightsEngine.h"
#include "Mirvak/assistant/LiveInsightsSource.h"
#include "MirvakCore/archive/library/capture/LiveTranscriptUpdate.h"
#include "MirvakCore/llm/LiveInsightsCues.h"
#include "MirvakCore/llm/LiveInsightsDocument.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;

namespace mirvak {

class UserDefaults;

// What the live insights session reads of the recorder, read afresh on
// every call. The recorder sits above the assistant, so it hands these in
// rather than the session reaching for it.
struct LiveInsightsRecorder {
    struct Meeting {
        std::string id;
        std::filesystem::path folder;
    };
    // The recording in progress, when there is one.
    std::function<std::optional<Meeting>()> activeMeeting;
    std::function<bool()> isRecording;
    std::function<bool()> isPaused;
    std::function<bool()> isSetupTest;
    std::function<std::vector<LiveTranscriptUpdate>()> rows;
    // The live assistant's language code ("pt-BR").
    std::function<std::string()> languageCode;
};

// The live insights of the meeting being recorded: every 5 seconds (a
// GUI-thread timer; tests call `tick()` with an injected clock) it decides
// by the byte-and-time schedule whether enough new speech arrived, then has
// a language model draft insights, checking up to three claimed
// contradictions, or, without a model, drafts follow-ups from cue rules,
// merges the draft into the meeting's board and saves `live-insights.json`.
//
// Threading: every member is used on the GUI thread. Loading, windows,
// cues, prompts and model requests run off it through `background` on
// copies; each outcome comes back as a queued call guarded by a QPointer
// and is used only while the meeting it belongs to is still attached.
// Saves run one after another on the session's own serial executor and are
// never cancelled; `finish()` hands out the last one for the quit sequence
// to wait on.
//
// Without a document (still loading, or the file was refused) nothing is
// refreshed, changed or saved for the meeting; the file stays untouched.
class LiveInsightsSession : public QObject, public LiveInsightsSource {
public:
    using Clock = std::function<double()>; // monotonic seconds
    using Background = std::function<void(std::function<void()>)>;
    using ModelResolver = std::function<LiveInsightsEngine::Resolution()>;

    static constexpr std::int64_t budgetStep = 500;
    static constexpr std::size_t maximumVerifications = 3;
    static constexpr std::size_t maximumProblemCharacters = 500;
    static constexpr std::string_view cuesEngine = "Action-item cues";
    static constexpr std::string_view opensAutomaticallyKey = "liveInsights.opensAutomatically";

    // A session without recorder stays detached and does nothing.
    LiveInsightsSession();
    // `background` runs slow work off the GUI thread (a thread pool when
    // empty); `clock` is monotonic seconds (the steady clock when empty).
    LiveInsightsSession(LiveInsightsRecorder recorder, const UserDefaults* defaults, Clock clock = {},
                        Background background = {}, bool runsTimer = true);
    ~LiveInsightsSession() override;

    // Called after every capture-worker launch, resumed stretches included.
    void start(bool liveTranscription);
    // Attaches to the recorder's recording in progress, if it is another.
    void sync() override;
    void refresh(bool flush, bool manual) override;
    void setStatus(LiveInsight::Status status, const LiveInsight& insight) override;
    LiveInsightsPanelState panelState() const override;
    void setChangeHandler(std::function<void()> handler) override;
    // One turn of the loop (the timer's, or a test's).
    void tick();
    // Told of every change of the recorder: what the panel shows of it
    // (recording, transcript rows) may have changed.
    void recorderChanged();
    // Stops the loop and the refresh; the returned future is ready once the
    // last scheduled save (and every earlier one) reached the disk.
    std::shared_future<void> finish();

    std::string followUpsMarkdown() const;
    bool hasTranscript() const;
    static bool opensAutomatically(const UserDefaults* defaults);

    const std::optional<std::string>& meetingID() const { return meetingID_; }
    const std::optional<LiveInsightsDocument>& document() const { return document_; }
    bool isRefreshing() const { return isRefreshing_; }
    const std::optional<std::string>& engineProblem() const { return engineProblem_; }
    const std::optional<std::string>& refreshProblem() const { return refreshProblem_; }
    const std::optional<std::string>& storageProblem() const { return storageProblem_; }
    std::int64_t transcriptBudget() const { return transcriptBudget_; }
    bool loopRunning() const { return loopRunning_; }

    // Shows the live insights window; set by the application shell.
    std::function<void()> presentPanel;
    // Chooses the model for each refresh; `LiveInsightsEngine::resolve` by
    // default.
    ModelResolver resolveModel = [] { return LiveInsightsEngine::resolve(); };

private:
    struct Outcome {
        std::optional<LiveInsightsDraft> draft;
        std::exception_ptr error;
        std::vector<LiveTranscriptUpdate> windowLines;
        LiveInsight::Origin origin = LiveInsight::Origin::cues;
        std::string engine;
        std::optional<std::string> meetingID;
    };

    void reset();
    void load(const std::string& meetingID, const std::filesystem::path& folder);
    void finishRefresh(Outcome outcome);
    void scheduleSave();
    void finishSave(std::optional<std::string> problem, const std::string& meetingID);
    void startLoop();
    void stopLoop();
    void notify();
    template <class T>
    void assign(T& field, T value);

    LiveInsightsRecorder recorder_;
    bool hasRecorder_ = false;
    const UserDefaults* defaults_ = nullptr;
    Clock clock_;
    Background background_;
    bool runsTimer_ = true;

    std::optional<std::string> meetingID_;
    std::optional<LiveInsightsDocument> document_;
    bool isRefreshing_ = false;
    std::optional<std::string> engineProblem_;
    std::optional<std::string> refreshProblem_;
    std::optional<std::string> storageProblem_;

    std::optional<std::filesystem::path> directory_;
    // Raised to cancel the refresh in progress; a new one per refresh.
    std::shared_ptr<std::atomic<bool>> refreshCancelled_;
    // Rows already judged by the cues, kept from one refresh to the next.
    std::shared_ptr<LiveInsightsCues::Memo> cuesMemo_ = std::make_shared<LiveInsightsCues::Memo>();
    bool refreshRunning_ = false;
    bool loopRunning_ = false;
    QTimer* timer_ = nullptr;
    std::map<std::string, std::string> refreshedText_;
    std::optional<double> lastRefresh_;
    bool flushedPause_ = false;
    bool pendingPresentation_ = false;
    std::int64_t transcriptBudget_;
    std::unique_ptr<SerialExecutor> saves_;
    std::shared_future<void> lastSave_;
    std::function<void()> changeHandler_;
};

} // namespace mirvak
