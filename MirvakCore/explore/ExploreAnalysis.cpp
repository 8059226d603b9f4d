#include "MirvakCore/explore/ExploreAnalysis.h"

#include "MirvakCore/platform/EnglishWordList.h"
#include "MirvakCore/platform/LanguageRecognizer.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/WordTagger.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

#include <link.h>
#include <sys/stat.h>

#include <unicode/uversion.h>

namespace mirvak::ExploreAnalysis {
namespace {

// The libraries whose code decides results beside ours, by the start of
// their file names: the word analysers' engine, the stemmer, the language
// guess and ICU (its rules, character data and break rules).
constexpr std::array<std::string_view, 4> analysisLibraries{"liblttoolbox", "libstemmer", "libexttextcat", "libicu"};

// "<path> <size> <seconds>.<nanoseconds>", or "<path> -" when it cannot be
// read: a package update replaces the file and so changes both.
std::string stamp(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        return file.string() + " -";
    }
    return fmt::format("{} {} {}.{:09}", file.string(), status.st_size, status.st_mtim.tv_sec,
                       status.st_mtim.tv_nsec);
}

// The loaded objects of `analysisLibraries`, sorted.
std::vector<std::filesystem::path> loadedLibraries() {
    std::vector<std::filesystem::path> found;
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, std::size_t, void* data) {
            if (info->dlpi_name == nullptr || *info->dlpi_name == '\0') {
                return 0;
            }
            const std::filesystem::path path(info->dlpi_name);
            const std::string name = path.filename().string();
            if (std::any_of(analysisLibraries.begin(), analysisLibraries.end(),
                            [&](std::string_view prefix) { return name.starts_with(prefix); })) {
                static_cast<std::vector<std::filesystem::path>*>(data)->push_back(path);
            }
            return 0;
        },
        &found);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::string icuVersion() {
    UVersionInfo version{};
    u_getVersion(version);
    char text[U_MAX_VERSION_STRING_LENGTH] = {};
    u_versionToString(version, text);
    return text;
}

} // namespace

const std::string& identity() {
    static const std::string made = [] {
        std::vector<std::filesystem::path> files = WordTagger::analyserFiles();
        for (std::filesystem::path& file : LanguageRecognizer::fingerprintFiles()) {
            files.push_back(std::move(file));
        }
        files.emplace_back(EnglishWordList::systemDictionary);
        files.emplace_back(EnglishWordList::systemAffixes);
        for (std::filesystem::path& library : loadedLibraries()) {
            files.push_back(std::move(library));
        }
        std::string stamps;
        for (const std::filesystem::path& file : files) {
            stamps += stamp(file) + "\n";
        }
        // Some two hundred files: their stamps are kept as one digest.
        return fmt::format("analysis {} icu {} data {}", version, icuVersion(), sha256Hex(stamps).substr(0, 32));
    }();
    return made;
}

} // namespace mirvak::ExploreAnalysis
