#include "MirvakCore/processing/OnDeviceSpeechModel.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/XdgPaths.h"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// The digest of one model file; a link or anything but a regular file is
// refused rather than followed.
std::string digestOf(const fs::path& file) {
    const auto descriptor = openRegularFile(AT_FDCWD, file, O_RDONLY, file.string(), "Read the speech model");
    if (!descriptor) {
        throw PosixError(EINVAL, file.string(), "Read the speech model: not a regular file");
    }
    return sha256HexOfDescriptor(descriptor->get(), file.string());
}

} // namespace

std::string OnDeviceSpeechModel::engineVersion() {
    return "pocketsphinx " + std::string(libraryVersion) + " / en-us " + std::string(packageVersion);
}

const std::vector<std::pair<std::string, std::string>>& OnDeviceSpeechModel::decoderSettings() {
    // Timings must count every 10 ms frame of the audio, so the decoder's
    // own silence removal stays off (the recogniser cuts long audio at
    // pauses itself). The library's default beams with one forward pass
    // (no flat-lexicon pass, the costliest of the three) and the best path
    // through the word lattice, at most 10000 active models and 10 words
    // per frame: on a five-minute three-voice meeting through the capture
    // chain the same share of words wrong as the library's defaults (about
    // 15 to 16 %, decoded from pause to pause), at 5.5 to 6.8 times real
    // time per core on a busy machine against 4.3, each segment's context
    // included; more active models gave no fewer errors
    // (bench/TranscriptAccuracyBench). Batch jobs and the live transcript
    // use the same settings; the live windows need about 2.5 times real
    // time per source.
    static const std::vector<std::pair<std::string, std::string>> settings = {
        {"-remove_silence", "no"},
        {"-fwdflat", "no"},
        {"-topn", "4"},
        {"-maxhmmpf", "10000"},
        {"-maxwpf", "10"},
    };
    return settings;
}

const std::map<std::string, std::string>& OnDeviceSpeechModel::pinnedHashes() {
    // Made with `Mirvak --speech-helper --print-manifest` from the files of
    // pocketsphinx-en-us 0.8+5prealpha+1-15.
    static const std::map<std::string, std::string> hashes = {
        {"cmudict-en-us.dict", "9de99dd2a24b63c653c1c30ab39388d05185cae36d0875f15c319b4ad6dc43af"},
        {"en-us.lm.bin", "db21d0642286677699e6dbc859d2e5395570222361999387ce60f6e1d01995d6"},
        {"en-us/README", "8b88de980568509c646d0527b8414beef136964391903b40996d32f737bf752e"},
        {"en-us/feat.params", "9f8058c107ebbc42abef6d39c67c6aedbcf60ac371332e550994e12a0392cb02"},
        {"en-us/mdef", "2360f9a86889c1cfee8bd618a0269387911e5fb2920a594f506b18b8c79683b0"},
        {"en-us/means", "832019e32cac12eb318964f96f469034acb12d0348eeddc3831831a100cb4dd4"},
        {"en-us/noisedict", "7295b07df2c204c4f87c6782b6be1a3859d7006d4e3864181c955d6dab105a33"},
        {"en-us/sendump", "8c9564c0d5bef69ca9d9bf1014abe162f071644cf02cf1fa8a483c3dc165a7a8"},
        {"en-us/transition_matrices", "c1f7f28ea43177be734be1f88bd7f1b9a853d0e660f8599c67c6eaeca8bb539a"},
        {"en-us/variances", "b00d696f85e96834fc10f8e5f06428d8c4db6bffdbe5845b6f69bf6efbc48fa5"},
    };
    return hashes;
}

std::string OnDeviceSpeechModel::fingerprint() {
    std::string text = "pocketsphinx " + std::string(libraryVersion) + "\n" + std::string(packageName) + "@" +
                       std::string(packageVersion) + "\n";
    for (const auto& [option, value] : decoderSettings()) {
        text += option + "=" + value + "\n";
    }
    for (const auto& [path, digest] : pinnedHashes()) {
        text += path + " " + digest + "\n";
    }
    return sha256Hex(text);
}

fs::path OnDeviceSpeechModel::root() {
    return xdg::applicationSupport() / parentFolderName;
}

fs::path OnDeviceSpeechModel::directory() {
    return root() / folderName;
}

bool OnDeviceSpeechModel::isModel(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const fs::path folder{std::string(path)};
    return folder.filename() == folderName && folder.parent_path().filename() == parentFolderName;
}

bool OnDeviceSpeechModel::verifyPinnedFiles(const fs::path& folder) {
    if (pinnedHashes().empty()) {
        throw CatalogError::invalid("OnDeviceSpeech model hashes are not configured");
    }
    for (const auto& [path, digest] : pinnedHashes()) {
        try {
            if (digestOf(folder / path) != digest) {
                return false;
            }
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;
}

std::map<std::string, std::string> OnDeviceSpeechModel::manifest(const fs::path& folder) {
    std::map<std::string, std::string> result;
    for (const std::string_view name : {acousticModelName, languageModelName, dictionaryName}) {
        const fs::path part = folder / name;
        std::error_code error;
        const fs::file_status status = fs::symlink_status(part, error);
        if (!fs::exists(status)) {
            throw CatalogError::invalid("Missing " + std::string(name));
        }
        if (!fs::is_directory(status)) {
            result[std::string(name)] = digestOf(part);
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(part)) {
            if (!entry.is_regular_file() || entry.is_symlink()) {
                continue;
            }
            result[entry.path().lexically_relative(folder).generic_string()] = digestOf(entry.path());
        }
    }
    return result;
}

} // namespace mirvak
