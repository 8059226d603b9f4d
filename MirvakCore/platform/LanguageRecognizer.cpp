#include "MirvakCore/platform/LanguageRecognizer.h"

#include <map>
#include <memory>
#include <vector>

#include <climits>

#include <fingerprint.h>
#include <textcat.h>

namespace mirvak {

namespace {

constexpr const char* fingerprintFolder = "/usr/share/libexttextcat/";
constexpr const char* fingerprintList = "/usr/share/libexttextcat/fpdb.conf";

// The number of n-grams textcat keeps of a fingerprint, and the smallest
// sample it fingerprints.
constexpr int fingerprintSize = 400;
constexpr int minimumSampleBytes = 25;

struct FingerprintDone {
    void operator()(void* handle) const { fp_Done(handle); }
};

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

// What one thread has loaded. A set or file that failed to load is not
// tried again by that thread: the files are the installed package's and do
// not appear while the program runs.
struct LoadedFingerprints {
    bool triedSet = false;
    std::unique_ptr<void, TextcatDone> set;
    std::map<std::string, std::unique_ptr<void, FingerprintDone>> languages;

    void* wholeSet() {
        if (!triedSet) {
            triedSet = true;
            set.reset(special_textcat_Init(fingerprintList, fingerprintFolder));
        }
        return set.get();
    }

    // Null when the code's file cannot be read.
    void* language(const std::string& code) {
        const auto found = languages.find(code);
        if (found != languages.end()) {
            return found->second.get();
        }
        std::unique_ptr<void, FingerprintDone> known(fp_Init(code.c_str()));
        if (known) {
            fp_SetProperty(known.get(), TCPROP_UTF8AWARE, 1);
            const std::string file = std::string(fingerprintFolder) + code + ".lm";
            if (fp_Read(known.get(), file.c_str(), fingerprintSize) == 0) {
                known.reset();
            }
        }
        return languages.emplace(code, std::move(known)).first->second.get();
    }
};

LoadedFingerprints& loadedOnThisThread() {
    thread_local LoadedFingerprints loaded;
    return loaded;
}

} // namespace

std::optional<std::string> LanguageRecognizer::dominantLanguage(std::string_view sample) {
    void* handle = loadedOnThisThread().wholeSet();
    if (handle == nullptr || sample.empty()) {
        return std::nullopt;
    }
    const std::string text(sample);
    const char* result = textcat_Classify(handle, text.data(), text.size());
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

std::optional<std::string> LanguageRecognizer::closest(std::string_view sample,
                                                       const std::vector<std::string>& codes) {
    if (sample.size() < static_cast<std::size_t>(minimumSampleBytes)) {
        return std::nullopt;
    }
    const std::unique_ptr<void, FingerprintDone> unknown(fp_Init(nullptr));
    if (!unknown) {
        return std::nullopt;
    }
    // Debian's fingerprints are of UTF-8 text: n-grams of characters, not
    // of bytes.
    fp_SetProperty(unknown.get(), TCPROP_UTF8AWARE, 1);
    fp_SetProperty(unknown.get(), TCPROP_MINIMUM_DOCUMENT_SIZE, minimumSampleBytes);
    if (fp_Create(unknown.get(), sample.data(), static_cast<uint4>(sample.size()), fingerprintSize) == 0) {
        return std::nullopt;
    }
    std::optional<std::string> best;
    sint4 bestScore = INT_MAX;
    for (const std::string& code : codes) {
        void* known = loadedOnThisThread().language(code);
        if (known == nullptr) {
            continue;
        }
        const sint4 score = fp_Compare(known, unknown.get(), INT_MAX);
        if (!best || score < bestScore) {
            best = code;
            bestScore = score;
        }
    }
    return best;
}

} // namespace mirvak
