#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The dominant language of a text, by character n-gram fingerprints
// (libexttextcat with the fingerprints Debian ships). Loading the
// fingerprints costs far more than classifying a sample, and a corpus asks
// once per meeting: the whole set for `dominantLanguage` is read once for
// the process, indexed by n-gram, and only read afterwards; each ".lm" file
// `closest` has read is kept by the thread that read it until it ends. Any
// thread may call.
class LanguageRecognizer {
public:
    LanguageRecognizer() = delete;

    // The language code of the fingerprint that fits best ("en", "pt",
    // "de", …). English and Portuguese are preferred: when either is among
    // the close candidates, the first of them wins, otherwise the first
    // candidate. None when the text is too short or fits no fingerprint,
    // and none when the fingerprints cannot be loaded (the caller then
    // works without language data, as for an unknown language).
    static std::optional<std::string> dominantLanguage(std::string_view sample);

    // Of `codes` (fingerprint names such as "en" and "pt"), the one whose
    // fingerprint lies nearest to the sample's, with ties going to the
    // earlier code: a choice between these languages only, whatever else
    // the text may be. None when the sample is too short to fingerprint,
    // or when none of the codes' fingerprints can be loaded.
    static std::optional<std::string> closest(std::string_view sample, const std::vector<std::string>& codes);

    // The files `dominantLanguage` reads: the list of fingerprints, then
    // each fingerprint it names (none when the list cannot be read).
    static std::vector<std::filesystem::path> fingerprintFiles();
};

} // namespace mirvak
