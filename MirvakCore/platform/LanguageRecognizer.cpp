#include "MirvakCore/platform/LanguageRecognizer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include <climits>

#include <constants.h>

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

// "en--utf8", "sco--utf8" → "en", "sco".
std::vector<std::string> candidates(const std::vector<std::string>& names) {
    std::vector<std::string> codes;
    for (const std::string& name : names) {
        std::string code = name.substr(0, name.find("--"));
        if (!code.empty()) {
            codes.push_back(std::move(code));
        }
    }
    return codes;
}

// What one thread has loaded for `closest`. A file that failed to load is
// not tried again by that thread: the files are the installed package's and
// do not appear while the program runs.
struct LoadedFingerprints {
    std::map<std::string, std::unique_ptr<void, FingerprintDone>> languages;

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

// The n-grams of a fingerprint in rank order, as the library prints them
// (one a line); empty when it cannot.
std::vector<std::string> ngramsInRankOrder(void* fingerprint) {
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    if (out == nullptr) {
        return {};
    }
    fp_Print(fingerprint, out);
    std::fclose(out);
    std::vector<std::string> ngrams;
    std::string_view printed(buffer, size);
    while (!printed.empty()) {
        const std::size_t end = std::min(printed.find('\n'), printed.size());
        ngrams.emplace_back(printed.substr(0, end));
        printed.remove_prefix(std::min(end + 1, printed.size()));
    }
    std::free(buffer);
    return ngrams;
}

// The entries of the fingerprint list, split as the library splits them:
// the file, then the name the classification reports.
struct ListedFingerprint {
    std::string file;
    std::string name;
};

std::optional<std::vector<ListedFingerprint>> listedFingerprints() {
    FILE* list = std::fopen(fingerprintList, "r");
    if (list == nullptr) {
        return std::nullopt;
    }
    std::vector<ListedFingerprint> listed;
    char line[1024];
    while (wg_getline(line, sizeof line, list) != nullptr) {
        if (char* comment = std::strchr(line, '#')) {
            *comment = '\0';
        }
        char* segment[4];
        if (wg_split(segment, line, line, 4) < 2) {
            continue;
        }
        listed.push_back({std::string(fingerprintFolder) + segment[0], segment[1]});
    }
    std::fclose(list);
    return listed;
}

// Every fingerprint of the list, read once for the process and then only
// read, with its n-grams indexed: the score of a sample against each
// fingerprint is worked out from the sample's n-grams alone, where the
// library would walk every fingerprint's list beside the sample's. The
// scores, and so the verdict, are the library's: an n-gram of the sample
// adds the distance between its two ranks when the fingerprint holds it,
// else the largest penalty.
class FingerprintDatabase {
public:
    // Null when the list or one of its files cannot be read, as the library
    // then loads no set at all.
    static const FingerprintDatabase* shared() {
        static const std::unique_ptr<const FingerprintDatabase> database = load();
        return database.get();
    }

    // The candidates the library reports for the sample, best first, or
    // none for a sample too short or too confusing.
    std::optional<std::vector<std::string>> candidates(std::string_view sample) const {
        const std::unique_ptr<void, FingerprintDone> unknown(fp_Init(nullptr));
        if (!unknown) {
            return std::nullopt;
        }
        fp_SetProperty(unknown.get(), TCPROP_UTF8AWARE, TC_TRUE);
        fp_SetProperty(unknown.get(), TCPROP_MINIMUM_DOCUMENT_SIZE, MINDOCSIZE);
        if (fp_Create(unknown.get(), sample.data(), static_cast<uint4>(sample.size()), MAXNGRAMS) == 0) {
            return std::nullopt;
        }
        const std::vector<std::string> ngrams = ngramsInRankOrder(unknown.get());
        // Every n-gram missing from a fingerprint costs the largest penalty;
        // each one it holds gives back that penalty less the distance.
        std::vector<std::int64_t> scores(names_.size(), static_cast<std::int64_t>(ngrams.size()) * MAXOUTOFPLACE);
        for (std::size_t rank = 0; rank < ngrams.size(); ++rank) {
            const auto found = postings_.find(ngrams[rank]);
            if (found == postings_.end()) {
                continue;
            }
            for (const Posting& posting : found->second) {
                const auto distance = std::abs(static_cast<std::int64_t>(posting.rank) - static_cast<std::int64_t>(rank));
                scores[posting.fingerprint] -= MAXOUTOFPLACE - distance;
            }
        }
        // The library's verdict: those within the threshold of the best
        // score, in list order, none when more than the most it reports;
        // then by score, ties in list order.
        const std::int64_t best = *std::min_element(scores.begin(), scores.end());
        const auto threshold = static_cast<std::int64_t>(static_cast<double>(best) * THRESHOLDVALUE);
        std::vector<std::size_t> chosen;
        for (std::size_t f = 0; f < scores.size(); ++f) {
            if (scores[f] < threshold) {
                if (chosen.size() == MAXCANDIDATES) {
                    return std::nullopt;
                }
                chosen.push_back(f);
            }
        }
        std::stable_sort(chosen.begin(), chosen.end(), [&](std::size_t a, std::size_t b) { return scores[a] < scores[b]; });
        std::vector<std::string> result;
        for (const std::size_t f : chosen) {
            result.push_back(names_[f]);
        }
        return result;
    }

private:
    struct Posting {
        std::uint32_t fingerprint = 0;
        std::uint32_t rank = 0;
    };

    static std::unique_ptr<const FingerprintDatabase> load() {
        const auto listed = listedFingerprints();
        if (!listed || listed->empty()) {
            return nullptr;
        }
        auto database = std::make_unique<FingerprintDatabase>();
        for (const ListedFingerprint& entry : *listed) {
            const std::unique_ptr<void, FingerprintDone> known(fp_Init(entry.name.c_str()));
            if (!known || fp_Read(known.get(), entry.file.c_str(), MAXNGRAMS) == 0) {
                return nullptr;
            }
            const auto index = static_cast<std::uint32_t>(database->names_.size());
            database->names_.push_back(entry.name);
            const std::vector<std::string> ngrams = ngramsInRankOrder(known.get());
            for (std::size_t rank = 0; rank < ngrams.size(); ++rank) {
                std::vector<Posting>& postings = database->postings_[ngrams[rank]];
                // A fingerprint naming an n-gram twice is compared by its
                // first (its best) rank, as the library's walk meets it.
                if (postings.empty() || postings.back().fingerprint != index) {
                    postings.push_back({index, static_cast<std::uint32_t>(rank)});
                }
            }
        }
        return database;
    }

    std::vector<std::string> names_;
    std::unordered_map<std::string, std::vector<Posting>> postings_;
};

} // namespace

std::vector<std::filesystem::path> LanguageRecognizer::fingerprintFiles() {
    std::vector<std::filesystem::path> files{fingerprintList};
    if (const auto listed = listedFingerprints()) {
        for (const ListedFingerprint& entry : *listed) {
            files.emplace_back(entry.file);
        }
    }
    return files;
}

std::optional<std::string> LanguageRecognizer::dominantLanguage(std::string_view sample) {
    const FingerprintDatabase* database = FingerprintDatabase::shared();
    if (database == nullptr || sample.empty()) {
        return std::nullopt;
    }
    const std::optional<std::vector<std::string>> found = database->candidates(sample);
    if (!found) {
        return std::nullopt;
    }
    const std::vector<std::string> codes = candidates(*found);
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
