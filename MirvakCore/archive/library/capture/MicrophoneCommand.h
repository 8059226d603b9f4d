#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// The command that switches a running capture worker's microphone, sent as
// one line on its standard input: {"kind":"microphone","deviceID":"…"}.
// Without a device id the worker records no microphone.
struct MicrophoneCommand {
    std::string kind = "microphone";
    std::optional<std::string> deviceID;

    // Compact JSON with the keys in the order "kind", "deviceID" (left out
    // when absent), followed by one line feed.
    std::string line() const;
    // Strict about "kind" (required text); "deviceID" may be missing or
    // null. Throws json::DecodingError.
    static MicrophoneCommand parse(std::string_view text);

    bool operator==(const MicrophoneCommand&) const = default;
};

} // namespace mirvak
