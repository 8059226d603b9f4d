#include "MirvakCore/analytics/SpeechLanguage.h"

#include "MirvakCore/platform/LanguageRecognizer.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

namespace mirvak {

namespace {

// However long the meeting, the recognizer reads this many characters.
constexpr std::int32_t detectionCharacterLimit = 20'000;

// The first `limit` user-perceived characters of `text`.
std::string_view prefixOfCharacters(std::string_view text, std::int32_t limit) {
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    if (unicode.length() <= limit) {
        return text;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        return text;
    }
    characters->setText(unicode);
    std::int32_t end = characters->first();
    for (std::int32_t counted = 0; counted < limit; ++counted) {
        const std::int32_t next = characters->next();
        if (next == icu::BreakIterator::DONE) {
            return text;
        }
        end = next;
    }
    std::string prefix;
    unicode.tempSubString(0, end).toUTF8String(prefix);
    return text.substr(0, prefix.size());
}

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
        LanguageRecognizer::closest(prefixOfCharacters(text, detectionCharacterLimit), {"en", "pt"});
    return code == "pt" ? SpeechLanguage::portuguese : SpeechLanguage::english;
}

} // namespace mirvak
