#pragma once

#include <optional>
#include <string_view>

namespace mirvak {

// The two languages the speaking statistics know. Stored and coded as the
// raw values "english" and "portuguese".
enum class SpeechLanguage {
    english,
    portuguese,
};

std::string_view toString(SpeechLanguage language);
// Exactly one of the two raw values; nothing otherwise.
std::optional<SpeechLanguage> parseSpeechLanguage(std::string_view raw);

// The language of a language code such as a transcript's: its first two
// characters, case ignored, "en" or "pt" ("en-US", "PT-br", "pt_PT"); any
// other code, also one shorter than two characters, gives nothing.
std::optional<SpeechLanguage> speechLanguageOfCode(std::string_view code);

// The language of a text, told apart between English and Portuguese only
// from its first 20,000 characters. English when the text is empty or
// undecidable: never nothing.
SpeechLanguage detectSpeechLanguage(std::string_view text);

} // namespace mirvak
