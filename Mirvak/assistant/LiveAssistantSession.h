#pragma once

#include "Mirvak/assistant/LiveAssistantPanelModel.h"
#include "Mirvak/assistant/LiveAssistantProvider.h"
#include "Mirvak/assistant/LiveAssistantRecording.h"
#include "MirvakCore/llm/LiveAssistantDocument.h"
#include "MirvakCore/llm/LiveTranslationPlanner.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <QPointer>

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

class UserDefaults;

// The text shown for a failure: the error's description (ours) or what()
// (others), cut to its first 500 characters.
std::string liveAssistantProblemText(const std::exception_ptr& error);

// "Ask about this call": the live assistant state of the meeting being
// recorded. Bound by `sync()` to whichever meeting records at that moment
// (and kept bound after it ends), it holds that meeting's assistant.json
// document, the question box, the answer and translation settings, the
// consent given per meeting and provider, and the problems shown.
//
// Threading. A GUI-thread object: every field is read and written there.
// Loading runs off the GUI thread and its result is dropped when the
// session has moved to another meeting meanwhile; saves of the session run
// in order on its own serial executor; model resolution runs off the GUI
// thread; an answer streams on a thread of its own that hands text to the
// GUI thread at most every 0.06 s; a translation request reads its reply
// on a thread of its own. All of them hold the session weakly (QPointer):
// results for a session that is gone are dropped. Cancellation is
// cooperative (stop tokens). Time comes from injected clocks, and the
// translation loop's 3 s and 30 s waits from an injected sleep, so tests
// need no real waits.
class LiveAssistantSession : public LiveAssistantPanelModel {
    Q_OBJECT
public:
    struct Options {
        // The settings; none keeps them in memory only.
        std::shared_ptr<UserDefaults> defaults;
        // Finds the model for the current AI settings; blocks, so it runs
        // off the GUI thread. LiveAssistantProvider::resolve when empty.
        std::function<LiveAssistantProvider::Resolution()> resolveModel;
        // The user's preferred language codes, in order; the interface
        // languages of the desktop when empty.
        std::optional<std::vector<std::string>> preferredLanguages;
        // Wall clock for stored dates; Date::now when empty.
        std::function<Date()> now;
        // Seconds on the monotonic clock, for the answer's hand-overs.
        std::function<double()> monotonic;
        // Runs `then` on the GUI thread after `seconds` on the monotonic
        // clock, unless `owner` is gone by then; a QTimer when empty.
        std::function<void(double seconds, QObject* owner, std::function<void()> then)> sleep;
        // Writes the document; LiveAssistantArtifacts::save when empty.
        std::function<void(const LiveAssistantDocument&, const std::filesystem::path&)> save;
    };

    enum class ConsentPurpose { ask,
                                liveTranslation };

    explicit LiveAssistantSession(std::shared_ptr<LiveAssistantRecording> recording = nullptr, Options options = {},
                                  QObject* parent = nullptr);
    ~LiveAssistantSession() override;

    // --- The panel's values -----------------------------------------------------
    const std::optional<std::string>& meetingID() const { return meetingID_; }
    const LiveAssistantDocument* document() const override { return document_ ? &*document_ : nullptr; }
    const std::optional<std::string>& providerProblem() const override { return providerProblem_; }
    const std::optional<std::string>& storageProblem() const override { return storageProblem_; }
    const std::optional<std::string>& streamingID() const override { return streamingID_; }
    const std::optional<LiveAssistantConsentRequest>& consentRequest() const override { return consentRequest_; }
    const std::string& draft() const override { return draft_; }
    const LiveAssistantLanguage& language() const override { return language_; }
    std::int64_t translateMinutes() const override { return translateMinutes_; }
    const LiveAssistantLanguage& liveTranslationLanguage() const override { return liveTranslationLanguage_; }
    bool liveTranslationEnabled() const override { return liveTranslationEnabled_; }
    const std::optional<std::string>& translationProblem() const override { return translationProblem_; }
    // Live line id → translated text, in `liveTranslationLanguage`.
    const std::map<std::string, std::string>& translations() const { return translations_; }
    TranscriptAvailability transcriptAvailability() const override;
    bool canAsk() const override;
    std::optional<std::filesystem::path> activeDirectory() const override;

    // Each write of a setting is stored in the defaults.
    void setDraft(std::string draft) override;
    void setLanguage(LiveAssistantLanguage language) override;
    void setTranslateMinutes(std::int64_t minutes) override;
    void setLiveTranslationLanguage(LiveAssistantLanguage language) override;

    // --- Operations -----------------------------------------------------------
    // Binds to the meeting being recorded and loads its document; nothing
    // while nothing records or when already bound to it.
    void sync() override;
    // A question or quick action: the given text, else the draft as context
    // of a quick action, else nothing. Resolves the model and asks consent
    // when needed before answering.
    void ask(LiveAssistantAction action, std::optional<std::string> text) override;
    // Asks the trimmed draft as a question, when anything is left.
    void submitDraft() override;
    // Stops the streaming answer; it ends as cancelled.
    void cancelAnswer() override;
    void approveConsent(const LiveAssistantConsentRequest& request) override;
    void declineConsent() override;
    void setLiveTranslation(bool enabled) override;
    // Stops live translation and the streaming answer and calls `done` on
    // the GUI thread once the last scheduled save has finished.
    void finish(std::function<void()> done);

    // The recorder changed: what the panel derives from it may have.
    void recorderChanged();

private:
    struct LineChange {
        std::string text;
        Date at;
    };

    void reset();
    void begin(ConsentPurpose purpose, std::optional<LiveAssistantQuery> query);
    void proceed(ConsentPurpose purpose, const std::optional<LiveAssistantQuery>& query,
                 std::shared_ptr<const LiveAssistantLanguageModel> model);
    void scheduleSave();
    void saveFinished();

    // Answers.
    void startAnswer(const LiveAssistantQuery& query, std::shared_ptr<const LiveAssistantLanguageModel> model);
    void appendAnswer(const std::string& text, const std::string& exchangeID);
    void finishAnswer(const std::string& exchangeID, const std::string& remainder, LiveAssistantExchange::Status status,
                      std::optional<std::string> failure);

    // Live translation.
    void startLiveTranslation(std::shared_ptr<const LiveAssistantLanguageModel> model);
    void stopLiveTranslation();
    // One step of the loop `loop`: a tick, then the next step after 3 s;
    // nothing once another loop replaced it.
    void loopStep(std::uint64_t loop);
    void streamEnded(std::uint64_t number);
    void translationTick();
    void applyTranslations(const std::map<std::string, std::string>& parsed,
                           const std::vector<LiveTranscriptUpdate>& batch, const std::string& languageCode,
                           const std::string& provider);
    void translationFinished(std::optional<std::string> problem);
    void reloadTranslations();

    Date now() const;
    void notify() { emit changed(); }

    std::shared_ptr<LiveAssistantRecording> recording_;
    Options options_;

    std::optional<std::string> meetingID_;
    std::optional<LiveAssistantDocument> document_;
    std::optional<std::string> storageProblem_;
    std::optional<std::string> providerProblem_;
    std::optional<std::string> streamingID_;
    std::optional<LiveAssistantConsentRequest> consentRequest_;
    std::string draft_;
    LiveAssistantLanguage language_;
    std::int64_t translateMinutes_ = 2;
    bool liveTranslationEnabled_ = false;
    LiveAssistantLanguage liveTranslationLanguage_;
    std::optional<std::string> translationProblem_;
    std::map<std::string, std::string> translations_;
    std::map<std::string, std::string> translatedSource_;
    std::optional<std::filesystem::path> directory_;
    std::map<std::string, LineChange> lineChanges_;

    // The load in flight belongs to this generation of the binding.
    std::uint64_t binding_ = 0;
    // The streaming answer: its stop source, and the callbacks waiting for
    // it to end.
    std::optional<std::stop_source> stream_;
    std::uint64_t streamNumber_ = 0;
    std::vector<std::function<void()>> streamEndWaiters_;
    std::shared_ptr<const LiveAssistantLanguageModel> translationModel_;
    // The running loop; a new number cancels the old loop.
    std::uint64_t translationLoop_ = 0;
    std::optional<std::stop_source> translationRequest_;
    std::uint64_t translationRequestNumber_ = 0;
    // Saves not yet reported back, and who waits for them all.
    int pendingSaves_ = 0;
    std::vector<std::function<void()>> saveWaiters_;
    SerialExecutor saves_;
};

} // namespace mirvak
