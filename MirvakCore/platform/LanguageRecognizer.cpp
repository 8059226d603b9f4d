#include "MirvakCore/platform/LanguageRecognizer.h"

#include <memory>
#include <vector>

#include <textcat.h>

namespace mirvak {

namespace {

constexpr const char* fingerprintFolder = "/usr/share/libexttextcat/";
constexpr const char* fingerprintList = "/usr/share/libexttextcat/fpdb.conf";

struct TextcatDone {
    void operator()(void* handle) const { textcat_Done(handle); }
};

// "[en--utf8][sco--utf8]" → {"en", "sco"}.
std::vector<std::string> candidates(std::string_view result) {
    std::vector<std::string> codes;
    std::size_t at = 0;
    while ((at = result.find('[', at)) != std::string_view::npos) {
        const std::size_t close = result.find(']', at);
        if (close == std::string_view::npos) {
            break;
        }
        std::string_view name = result.substr(at + 1, close - at - 1);
        name = name.substr(0, name.find("--"));
        if (!name.empty()) {
            codes.emplace_back(name);
        }
        at = close + 1;
    }
    return codes;
}

} // namespace

std::optional<std::string> LanguageRecognizer::dominantLanguage(std::string_view sample) {
    const std::unique_ptr<void, TextcatDone> handle(special_textcat_Init(fingerprintList, fingerprintFolder));
    if (!handle || sample.empty()) {
        return std::nullopt;
    }
    const std::string text(sample);
    const char* result = textcat_Classify(handle.get(), text.data(), text.size());
    if (result == nullptr) {
        return std::nullopt;
    }
    const std::string_view answer(result);
    if (answer == TEXTCAT_RESULT_UNKNOWN_STR || answer == TEXTCAT_RESULT_SHORT_STR) {
        return std::nullopt;
    }
    const std::vector<std::string> codes = candidates(answer);
    for (const std::string& code : codes) {
        if (code == "en" || code == "pt") {
            return code;
        }
    }
    if (codes.empty()) {
        return std::nullopt;
    }
    return codes.front();
}

} // namespace mirvak
