#pragma once

#include <string>

namespace mirvak {

// What a processing intent learns of the application's summary settings
// before it asks the user: whether consent is needed (summaries on, sent to
// an AI provider), the two texts of the question, and a token of all five
// settings fields. The request carries the token back; the application
// refuses it when the settings no longer match.
struct AutomationSummarySettings {
    bool askConsent = false;
    std::string destination;    // "OpenAI (gpt-…)", "your model server at …"
    std::string keyDescription; // "with your API key, …", "without an API key"
    std::string settingsToken;

    bool operator==(const AutomationSummarySettings&) const = default;
};

} // namespace mirvak
