#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvak {

// The on-device speech model: pocketsphinx with the English model of the
// Debian package pocketsphinx-en-us. Only the speech helper copies, checks
// and loads it; other processes use the identity values (`engineVersion`,
// `fingerprint`) and recognise the model path with `isModel`.
//
// The speech helper works on its own copy in
// $XDG_DATA_HOME/Mirvak/OnDeviceSpeech/pocketsphinx-en-us, made from the
// package's files and proved against `pinnedHashes` before each load, so
// that a package upgrade that changes the model is noticed instead of
// giving silently different transcripts.
struct OnDeviceSpeechModel {
    static constexpr std::string_view libraryVersion = "0.8";
    static constexpr std::string_view packageName = "pocketsphinx-en-us";
    static constexpr std::string_view packageVersion = "0.8+5prealpha+1-15";
    static constexpr std::string_view folderName = "pocketsphinx-en-us";
    static constexpr std::string_view parentFolderName = "OnDeviceSpeech";
    // Where the package installs the model.
    static constexpr std::string_view packageFolder = "/usr/share/pocketsphinx/model/en-us";
    // The parts of the model inside the folder: the acoustic model folder,
    // the language model and the pronunciation dictionary.
    static constexpr std::string_view acousticModelName = "en-us";
    static constexpr std::string_view languageModelName = "en-us.lm.bin";
    static constexpr std::string_view dictionaryName = "cmudict-en-us.dict";
    // The lock file that serialises copying, checking and loading across
    // processes, inside `root()`.
    static constexpr std::string_view lockFileName = ".download.lock";

    // "pocketsphinx 0.8 / en-us 0.8+5prealpha+1-15".
    static std::string engineVersion();

    // Decoder options beyond the model files, as option/value pairs. They
    // change the results, so they are part of the fingerprint.
    static const std::vector<std::pair<std::string, std::string>>& decoderSettings();

    // Relative path ("en-us/mdef") → lower-case hexadecimal SHA-256 of every
    // model file of the pinned package version.
    static const std::map<std::string, std::string>& pinnedHashes();

    // SHA-256 over a header naming the library version, the package and its
    // version and the decoder settings, then one line "<path> <digest>" per
    // pinned file in ascending path order. Built from constants only, so it
    // is the same in every process of one build, model copied or not.
    static std::string fingerprint();

    // $XDG_DATA_HOME/Mirvak/OnDeviceSpeech, read from the environment on
    // each call.
    static std::filesystem::path root();
    // root()/pocketsphinx-en-us.
    static std::filesystem::path directory();

    // True when `path` names a folder "pocketsphinx-en-us" inside a folder
    // "OnDeviceSpeech", wherever that lies (a trailing slash is allowed).
    static bool isModel(std::string_view path);

    // True when every pinned file exists under `folder` with its digest; a
    // missing or unreadable file is a mismatch, not an error. Throws
    // `CatalogError` (invalid) "OnDeviceSpeech model hashes are not
    // configured" when the table is empty.
    static bool verifyPinnedFiles(const std::filesystem::path& folder);

    // Relative path → digest of every regular file actually present under
    // the model's parts in `folder`. Throws `CatalogError` (invalid)
    // "Missing <name>" when a part is absent, and read errors as they come.
    static std::map<std::string, std::string> manifest(const std::filesystem::path& folder);
};

} // namespace mirvak
