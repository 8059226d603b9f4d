/*
 * Turns language codes into English names for prompts, picks a default from the user's preferred
 * codes, and converts the choice to and from JSON. Parsing goes through ICU, whose failures end in
 * a fallback value instead of an error. The only shared state is the constant list of choices.
 */
#include "MirvakCore/llm/LiveAssistantLanguage.h"

#include "MirvakCore/platform/Json.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace mirvak {

namespace {

// The language subtag as ICU parses the code ("pt" of "pt-PT"); empty for
// a code ICU cannot read.
std::string baseLanguage(const std::string& code) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(code, status);
    if (U_FAILURE(status) || locale.isBogus()) {
        return {};
    }
    return locale.getLanguage();
}

} // namespace

std::string LiveAssistantLanguage::englishName() const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(code, status);
    // The empty code is tested apart from ICU's status, so it comes back as an empty name whatever
    // ICU makes of it.
    if (U_FAILURE(status) || locale.isBogus() || code.empty()) {
        return code;
    }
    icu::UnicodeString name;
    locale.getDisplayName(icu::Locale("en", "US"), name);
    std::string result;
    name.toUTF8String(result);
    return result.empty() ? code : result;
}

const std::vector<LiveAssistantLanguage>& LiveAssistantLanguage::choices() {
    static const std::vector<LiveAssistantLanguage> languages = {
        {"pt-BR"}, {"en"}, {"es"}, {"fr"}, {"de"}, {"it"}, {"nl"}, {"ja"}, {"zh-Hans"}, {"ko"}, {"ru"}, {"hi"}, {"ar"}};
    return languages;
}

LiveAssistantLanguage LiveAssistantLanguage::preferred(const std::vector<std::string>& codes) {
    // Both passes run for one code before the next is tried, so the user's order outranks
    // exactness: {"pt-PT", "en"} gives pt-BR, although "en" is an exact match.
    for (const std::string& code : codes) {
        for (const LiveAssistantLanguage& choice : choices()) {
            if (choice.code == code) {
                return choice;
            }
        }
        const std::string base = baseLanguage(code);
        if (base.empty()) {
            continue;
        }
        for (const LiveAssistantLanguage& choice : choices()) {
            if (baseLanguage(choice.code) == base) {
                return choice;
            }
        }
    }
    return {"en"};
}

LiveAssistantLanguage LiveAssistantLanguage::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    // Accepts codes outside `choices()` as well; nothing is looked up here.
    return {json::required<std::string>(json, "code")};
}

void to_json(nlohmann::json& json, const LiveAssistantLanguage& language) {
    json = nlohmann::json::object();
    json["code"] = language.code;
}

} // namespace mirvak
