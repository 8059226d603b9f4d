#pragma once

#include "MirvakCore/archive/library/manifest/RecordingOptions.h"
#include "MirvakCore/archive/library/manifest/RecordingQuality.h"
#include "MirvakCore/archive/library/capture/LiveTranscriptionConfiguration.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// What one capture worker is asked to record. The recorder writes it as
// `capture-request.json` into the meeting folder and hands the worker that
// file's path; a resumed recording rewrites it for the next worker.
struct CaptureRequest {
    std::optional<LiveTranscriptionConfiguration> liveTranscription;
    std::filesystem::path directory; // the meeting folder
    std::optional<std::uint32_t> windowID;
    std::vector<std::string> microphoneIDs;
    std::optional<bool> capturesAllMicrophones;
    std::optional<std::string> microphoneSourceID;
    std::optional<RecordingOptions> recordingOptions;
    std::optional<RecordingQuality> quality; // always normalized

    CaptureRequest() = default;
    // Takes quality before recordingOptions; stores the quality normalized
    // and leaves liveTranscription absent.
    CaptureRequest(std::filesystem::path directory, std::optional<std::uint32_t> windowID,
                   std::vector<std::string> microphoneIDs, std::optional<bool> capturesAllMicrophones,
                   std::optional<std::string> microphoneSourceID, std::optional<RecordingQuality> quality,
                   std::optional<RecordingOptions> recordingOptions);

    static CaptureRequest fromJSON(const nlohmann::json& json);


    bool operator==(const CaptureRequest&) const = default;
};

// JSON form: directory (the folder's file URL text) and microphoneIDs
// required, every other key left out when absent. Reading refuses a
// directory that is not an absolute local file URL.
void to_json(nlohmann::json& json, const CaptureRequest& request);

} // namespace mirvak
