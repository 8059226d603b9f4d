#include "MirvakCore/analytics/SpeechLanguage.h"

#include "MirvakCore/platform/LanguageRecognizer.h"
#include "MirvakCore/platform/Text.h"

#include <string>

namespace mirvak {

namespace {

// However long the meeting, the recognizer reads this many characters.
constexpr std::int64_t detectionCharacterLimit = 20'000;

} // namespace

std::string_view toString(SpeechLanguage language) {
    switch (language) {
    case SpeechLanguage::english:
        return "english";
    case SpeechLanguage::portuguese:
        return "portuguese";
    }
    return "english";
}

std::optional<SpeechLanguage> parseSpeechLanguage(std::string_view raw) {
    if (raw == "english") {
        return SpeechLanguage::english;
    }
    if (raw == "portuguese") {
        return SpeechLanguage::portuguese;
    }
    return std::nullopt;
}

std::optional<SpeechLanguage> speechLanguageOfCode(std::string_view code) {
    if (code.size() < 2) {
        return std::nullopt;
    }
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    const std::string prefix{lower(code[0]), lower(code[1])};
    if (prefix == "en") {
        return SpeechLanguage::english;
    }
    if (prefix == "pt") {
        return SpeechLanguage::portuguese;
    }
    return std::nullopt;
}

SpeechLanguage detectSpeechLanguage(std::string_view text) {
    const std::optional<std::string> code =
        LanguageRecognizer::closest(text::firstCharacters(text, detectionCharacterLimit), {"en", "pt"});
    return code == "pt" ? SpeechLanguage::portuguese : SpeechLanguage::english;
}

} // namespace mirvak
