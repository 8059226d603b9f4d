#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// A language for live answers and translations, named by a BCP 47 code
// ("pt-BR", "zh-Hans"). Equal when the codes are.
struct LiveAssistantLanguage {
    std::string code;

    // The code's English display name from ICU's locale data for en_US
    // ("Portuguese (Brazil)"); the code itself when ICU has none.
    std::string englishName() const;

    // The offered languages, in the order pickers show them: pt-BR, en, es,
    // fr, de, it, nl, ja, zh-Hans, ko, ru, hi, ar.
    static const std::vector<LiveAssistantLanguage>& choices();
    // The default among `choices` for the user's preferred codes, tried in
    // order: a code equal to a choice wins, else the first choice with the
    // same base language (pt-PT gives pt-BR, zh-Hant-TW gives zh-Hans);
    // "en" when nothing matches.
    static LiveAssistantLanguage preferred(const std::vector<std::string>& codes);

    static LiveAssistantLanguage fromJSON(const nlohmann::json& json);

    bool operator==(const LiveAssistantLanguage&) const = default;
};

// JSON form: {"code": …}.
void to_json(nlohmann::json& json, const LiveAssistantLanguage& language);

} // namespace mirvak
