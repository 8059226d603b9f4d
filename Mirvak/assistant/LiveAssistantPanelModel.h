#pragma once

#include "Mirvak/assistant/LiveAssistantConsentRequest.h"
#include "Mirvak/assistant/TranscriptAvailability.h"
#include "MirvakCore/llm/LiveAssistantAction.h"
#include "MirvakCore/llm/LiveAssistantDocument.h"
#include "MirvakCore/llm/LiveAssistantLanguage.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace mirvak {

// What the live assistant panel reads and calls: the live assistant
// session implements it; view tests script it. GUI thread only. Every
// operation returns at once; the model reports what follows through
// changed().
class LiveAssistantPanelModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The meeting's assistant document; nothing until it is loaded.
    virtual const LiveAssistantDocument* document() const = 0;
    virtual const std::optional<std::string>& providerProblem() const = 0;
    virtual const std::optional<std::string>& storageProblem() const = 0;
    virtual const std::optional<std::string>& streamingID() const = 0;
    virtual const std::optional<LiveAssistantConsentRequest>& consentRequest() const = 0;
    virtual const std::string& draft() const = 0;
    virtual const LiveAssistantLanguage& language() const = 0;
    virtual std::int64_t translateMinutes() const = 0;
    virtual const LiveAssistantLanguage& liveTranslationLanguage() const = 0;
    virtual bool liveTranslationEnabled() const = 0;
    virtual const std::optional<std::string>& translationProblem() const = 0;
    virtual TranscriptAvailability transcriptAvailability() const = 0;
    virtual bool canAsk() const = 0;
    // The folder of the meeting being recorded; the panel binds the
    // session again whenever it changes.
    virtual std::optional<std::filesystem::path> activeDirectory() const = 0;

    virtual void setDraft(std::string draft) = 0;
    virtual void setLanguage(LiveAssistantLanguage language) = 0;
    virtual void setTranslateMinutes(std::int64_t minutes) = 0;
    virtual void setLiveTranslationLanguage(LiveAssistantLanguage language) = 0;

    // Binds to the meeting being recorded.
    virtual void sync() = 0;
    virtual void ask(LiveAssistantAction action, std::optional<std::string> text) = 0;
    virtual void submitDraft() = 0;
    virtual void cancelAnswer() = 0;
    virtual void approveConsent(const LiveAssistantConsentRequest& request) = 0;
    virtual void declineConsent() = 0;
    virtual void setLiveTranslation(bool enabled) = 0;

signals:
    void changed();
};

} // namespace mirvak
