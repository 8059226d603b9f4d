/*
 * Maps the two languages to and from their raw values and display names. A tag is cut down to its
 * lower-cased first piece and then compared exactly like a raw value, so another language needs a
 * branch in both switches and in parseSemanticLanguage.
 */
#include "MirvakCore/search/SemanticLanguage.h"

namespace mirvak {

std::string_view toString(SemanticLanguage language) {
    switch (language) {
    case SemanticLanguage::english:
        return "en";
    case SemanticLanguage::portuguese:
        return "pt";
    }
    return "en";
}

std::string_view displayName(SemanticLanguage language) {
    switch (language) {
    case SemanticLanguage::english:
        return "English";
    case SemanticLanguage::portuguese:
        return "Portuguese";
    }
    return "English";
}

std::optional<SemanticLanguage> parseSemanticLanguage(std::string_view rawValue) {
    if (rawValue == "en") {
        return SemanticLanguage::english;
    }
    if (rawValue == "pt") {
        return SemanticLanguage::portuguese;
    }
    return std::nullopt;
}

std::optional<SemanticLanguage> semanticLanguageFromTag(std::string_view tag) {
    // The first non-empty piece between separators.
    std::string first;
    for (char c : tag) {
        if (c == '-' || c == '_') {
            if (!first.empty()) {
                break;
            }
            continue;
        }
        // Only ASCII letters are lowered, whatever the locale; other bytes pass through and then
        // match no raw value.
        first.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    if (first.empty()) {
        return std::nullopt;
    }
    return parseSemanticLanguage(first);
}

} // namespace mirvak
