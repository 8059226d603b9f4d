/*
 * Feeds a view with values that a test sets by hand and writes down the operations the view calls
 * on it. The getters read the public fields, so a test changes a field and then calls notify() to
 * make the view read again. Setters store their value without notifying, while answering a consent
 * request clears it and does notify. The remaining operations are just recorded, so their usual
 * effects have to be set by the test.
 */
#pragma once

#include "Mirvak/assistant/LiveAssistantPanelModel.h"

#include <string>
#include <vector>

namespace mirvak::test {

// A panel model whose values the test sets and whose operations it
// records, so that a view can be shown in any state without a session.
class ScriptedPanelModel : public LiveAssistantPanelModel {
    Q_OBJECT
public:
    std::optional<LiveAssistantDocument> documentValue;
    std::optional<std::string> providerProblemValue;
    std::optional<std::string> storageProblemValue;
    std::optional<std::string> streamingIDValue;
    std::optional<LiveAssistantConsentRequest> consentRequestValue;
    std::string draftValue;
    LiveAssistantLanguage languageValue{"en"};
    std::int64_t translateMinutesValue = 2;
    LiveAssistantLanguage liveTranslationLanguageValue{"de"};
    bool liveTranslationEnabledValue = false;
    std::optional<std::string> translationProblemValue;
    TranscriptAvailability availabilityValue = TranscriptAvailability::notRecording;
    // Not derived from the availability or the document; a test sets the combination it wants to
    // show.
    bool canAskValue = false;
    std::optional<std::filesystem::path> activeDirectoryValue;

    // What the view called, one line each ("ask explain -", "sync", …).
    std::vector<std::string> calls;
    // The request handed to the last approval, kept whole because the call log holds just its
    // provider. Declining leaves it as it is.
    std::optional<LiveAssistantConsentRequest> approved;

    void notify() { emit changed(); }

    // Points into the optional, so the pointer is good only until the document is reset; null
    // while there is none.
    const LiveAssistantDocument* document() const override { return documentValue ? &*documentValue : nullptr; }
    const std::optional<std::string>& providerProblem() const override { return providerProblemValue; }
    const std::optional<std::string>& storageProblem() const override { return storageProblemValue; }
    const std::optional<std::string>& streamingID() const override { return streamingIDValue; }
    const std::optional<LiveAssistantConsentRequest>& consentRequest() const override { return consentRequestValue; }
    const std::string& draft() const override { return draftValue; }
    const LiveAssistantLanguage& language() const override { return languageValue; }
    std::int64_t translateMinutes() const override { return translateMinutesValue; }
    const LiveAssistantLanguage& liveTranslationLanguage() const override { return liveTranslationLanguageValue; }
    bool liveTranslationEnabled() const override { return liveTranslationEnabledValue; }
    const std::optional<std::string>& translationProblem() const override { return translationProblemValue; }
    TranscriptAvailability transcriptAvailability() const override { return availabilityValue; }
    bool canAsk() const override { return canAskValue; }
    std::optional<std::filesystem::path> activeDirectory() const override { return activeDirectoryValue; }

    // Stores the draft but leaves no line in the call log, unlike the other setters.
    void setDraft(std::string draft) override { draftValue = std::move(draft); }
    void setLanguage(LiveAssistantLanguage language) override {
        // Logged before the move below, which may leave the code empty.
        calls.push_back("language " + language.code);
        languageValue = std::move(language);
    }
    void setTranslateMinutes(std::int64_t minutes) override {
        calls.push_back("minutes " + std::to_string(minutes));
        translateMinutesValue = minutes;
    }
    void setLiveTranslationLanguage(LiveAssistantLanguage language) override {
        calls.push_back("live language " + language.code);
        liveTranslationLanguageValue = std::move(language);
    }
    void sync() override { calls.push_back("sync"); }
    void ask(LiveAssistantAction action, std::optional<std::string> text) override {
        // A missing text is logged as "-", so asking to explain without a text gives "ask explain
        // -".
        calls.push_back("ask " + toString(action) + " " + text.value_or("-"));
    }
    // The draft stays in place after submitting; a test that expects it cleared has to do that
    // itself.
    void submitDraft() override { calls.push_back("submit " + draftValue); }
    void cancelAnswer() override { calls.push_back("cancel"); }
    void approveConsent(const LiveAssistantConsentRequest& request) override {
        calls.push_back("approve " + request.provider);
        // Copied before the reset: the view may pass the very reference it got from
        // consentRequest(), which the reset would destroy. Notifying comes last, so that listeners
        // find the request gone.
        approved = request;
        consentRequestValue.reset();
        notify();
    }
    void declineConsent() override {
        calls.push_back("decline");
        consentRequestValue.reset();
        notify();
    }
    // Records the wish alone. liveTranslationEnabled() keeps its old answer until the test changes
    // the field.
    void setLiveTranslation(bool enabled) override { calls.push_back(enabled ? "translation on" : "translation off"); }
};

} // namespace mirvak::test
