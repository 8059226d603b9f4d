#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// The languages meaning search knows. Stored and transmitted as the raw
// value ("en", "pt"); the order of `allSemanticLanguages` is the order the
// application's embedder is made over and the order a search visits query
// languages in.
enum class SemanticLanguage {
    english,
    portuguese,
};

inline constexpr std::array<SemanticLanguage, 2> allSemanticLanguages{SemanticLanguage::english,
                                                                      SemanticLanguage::portuguese};

// "en" or "pt".
std::string_view toString(SemanticLanguage language);
// "English" or "Portuguese".
std::string_view displayName(SemanticLanguage language);
// The raw value exactly: "en" or "pt"; "EN" and "pt-BR" give no value.
std::optional<SemanticLanguage> parseSemanticLanguage(std::string_view rawValue);
// A language tag such as a transcript's language field: lower-cased, split
// at every "-" and "_" with empty pieces dropped, and the first piece read as
// a raw value. "pt-BR", "PT_pt", "EN-us" and "-en" are recognised; "", "-",
// "eng", "por" and "es" are not.
std::optional<SemanticLanguage> semanticLanguageFromTag(std::string_view tag);

} // namespace mirvak
