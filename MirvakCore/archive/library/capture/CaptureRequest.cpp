/*
 * Builds a capture request and converts it to and from the JSON handed to a worker. The folder
 * travels as file URL text and is turned back into a path on reading, where a text that yields no
 * path fails the decoding. Optional fields have no key when absent, so the two directions must use
 * the same key names.
 */
#include "MirvakCore/archive/library/capture/CaptureRequest.h"

#include "MirvakCore/platform/FileUrl.h"
#include "MirvakCore/platform/Json.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace mirvak {

CaptureRequest::CaptureRequest(std::filesystem::path directory, std::optional<std::uint32_t> windowID,
                               std::vector<std::string> microphoneIDs, std::optional<bool> capturesAllMicrophones,
                               std::optional<std::string> microphoneSourceID, std::optional<RecordingQuality> quality,
                               std::optional<RecordingOptions> recordingOptions)
    : directory(std::move(directory)), windowID(windowID), microphoneIDs(std::move(microphoneIDs)),
      capturesAllMicrophones(capturesAllMicrophones), microphoneSourceID(std::move(microphoneSourceID)),
      recordingOptions(recordingOptions) {
    // An absent quality stays absent rather than becoming a default one. `this->` is needed
    // because the parameter hides the member of the same name.
    if (quality) {
        this->quality = quality->normalized();
    }
}

void to_json(nlohmann::json& json, const CaptureRequest& request) {
    json = nlohmann::json::object();
    json::setOptional(json, "liveTranscription", request.liveTranscription);
    json["directory"] = fileUrlText(request.directory, true);
    json::setOptional(json, "windowID", request.windowID);
    json["microphoneIDs"] = request.microphoneIDs;
    // Leaving the key out keeps "not stated" distinct from an explicit false, which is written.
    json::setOptional(json, "capturesAllMicrophones", request.capturesAllMicrophones);
    json::setOptional(json, "microphoneSourceID", request.microphoneSourceID);
    json::setOptional(json, "recordingOptions", request.recordingOptions);
    json::setOptional(json, "quality", request.quality);
}

CaptureRequest CaptureRequest::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    CaptureRequest request;
    request.liveTranscription = json::optional<LiveTranscriptionConfiguration>(json, "liveTranscription");
    // Kept as text first so that the error below can quote exactly what was received.
    const auto url = json::required<std::string>(json, "directory");
    auto directory = pathFromFileUrl(url);
    if (!directory) {
        // The trailing list names the key at fault, since this check runs outside the helper that
        // looks keys up.
        throw json::DecodingError("The capture directory is not a local file URL: " + url, {"directory"});
    }
    // Moving out of the optional is sound only after the check above.
    request.directory = std::move(*directory);
    request.windowID = json::optional<std::uint32_t>(json, "windowID");
    request.microphoneIDs = json::required<std::vector<std::string>>(json, "microphoneIDs");
    request.capturesAllMicrophones = json::optional<bool>(json, "capturesAllMicrophones");
    request.microphoneSourceID = json::optional<std::string>(json, "microphoneSourceID");
    request.recordingOptions = json::optional<RecordingOptions>(json, "recordingOptions");
    request.quality = json::optional<RecordingQuality>(json, "quality");
    return request;
}

} // namespace mirvak
