#pragma once

#include "MirvakCore/archive/library/capture/TrackHealth.h"
#include "MirvakCore/archive/library/capture/LiveTranscriptUpdate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// One report of the capture worker to the recorder: one line of compact
// JSON on the worker's standard output. Kinds sent: "started", "health",
// "error", "stopped", "liveStatus" and "liveTranscript".
struct WorkerMessage {
    std::string kind;
    std::optional<std::string> detail;
    std::optional<std::vector<TrackHealth>> health;
    // Bytes of every committed segment of the recording, all sources.
    std::optional<std::int64_t> committedBytes;
    std::optional<LiveTranscriptUpdate> liveTranscript;

    explicit WorkerMessage(std::string kind = {}, std::optional<std::string> detail = std::nullopt,
                           std::optional<std::vector<TrackHealth>> health = std::nullopt)
        : kind(std::move(kind)), detail(std::move(detail)), health(std::move(health)) {}

    // The detail of the message a reader delivers in place of a stream that
    // outgrew its buffer.
    static constexpr std::string_view ipcLimitDetail = "Worker message exceeded IPC limit";
    // The detail of the error with which the worker refuses a start on a
    // volume with too little free space. The recorder tells it from the
    // failures that may mean lost access by this text.
    static constexpr std::string_view freeSpaceRefusalDetail = "At least 1 GB free is required to start.";

    // The message as the worker writes it: compact JSON followed by one line
    // feed, ready for a single write. JSON escapes every line feed inside a
    // string, so the only raw line feed is the last byte. A number that is
    // not finite (an audio level of -inf for silence, say) cannot be sent:
    // it throws `json::EncodingError`.
    std::string line() const;
    // A line without its line feed; nothing when it is not a message.
    static std::optional<WorkerMessage> decodeLine(std::string_view line);

    static WorkerMessage fromJSON(const nlohmann::json& json);


    bool operator==(const WorkerMessage&) const = default;
};

// JSON form: kind required; every other key left out when absent.
void to_json(nlohmann::json& json, const WorkerMessage& message);

} // namespace mirvak
