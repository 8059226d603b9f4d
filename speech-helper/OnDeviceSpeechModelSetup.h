#pragma once

#include "MirvakCore/processing/OnDeviceSpeechModel.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace mirvak {

class SpeechRecognizer;

// Makes the on-device speech model present, proved and loaded inside the
// speech helper: the model files of the Debian package are copied into the
// models folder on first use and checked against the pinned digests before
// every load. Copying, checking and loading run under the models folder's
// `.download.lock`, so that of several helpers starting at once exactly one
// copies and the others wait and then only check.
struct OnDeviceSpeechModelSetup {
    using Status = std::function<void(const std::string&)>;

    struct Locations {
        // Where the package installed the model.
        std::filesystem::path source = std::string(OnDeviceSpeechModel::packageFolder);
        // The models folder; the model lives in its "pocketsphinx-en-us".
        std::filesystem::path root = OnDeviceSpeechModel::root();
        std::filesystem::path directory() const { return root / OnDeviceSpeechModel::folderName; }
    };

    static constexpr const char* verifyingStatus = "Verifying the speech model…";
    static constexpr const char* copyingStatus = "Copying the speech model (first use, about 36 MB)…";
    static constexpr const char* loadingStatus = "Loading the speech model…";
    static constexpr const char* mismatchMessage = "The copied speech model does not match Mirvak's pinned revision.";

    // Steps, each reported as a line on standard error and then to
    // `status` before it begins:
    // 1. create the models folder; take the lock (held until return/throw);
    // 2. no model folder yet: "Copying…", copy, go on with 3;
    // 3. "Verifying…": every pinned digest matches → "Loading…", load, done;
    // 4. a mismatch: the folder is removed and copied once more, then
    //    checked again; a second mismatch throws `CatalogError` (invalid)
    //    with `mismatchMessage`. At most two copies happen in one call.
    // Other failures (folder creation, lock, copy, load) pass through
    // unchanged; the lock is free again after any of them.
    static std::unique_ptr<SpeechRecognizer> prepare(const Status& status, const Locations& locations);
    static std::unique_ptr<SpeechRecognizer> prepare(const Status& status);

    // Copies the model when its folder is missing, under the lock, without
    // checking it (the manifest printer's preparation). Writes "Copying
    // pocketsphinx-en-us@<version>…" to standard error first.
    static void download(const Locations& locations);
    static void download();

    // True when the model folder holds the acoustic model folder, the
    // language model and the dictionary.
    static bool isPresent(const std::filesystem::path& directory);
};

} // namespace mirvak
