#pragma once

#include <optional>
#include <string>

namespace mirvak {

// A parsed link of the `mirvak` scheme, as the shell's router hands it to
// the recorder: open a meeting (optionally at an offset in seconds), search
// the archive, start a new recording, or browse the archive.
struct MirvakDeepLink {
    enum class Kind { meeting, search, newRecording, browse };

    Kind kind = Kind::browse;
    std::string meetingID;      // meeting
    std::optional<double> offset; // meeting
    std::string query;          // search

    static MirvakDeepLink meeting(std::string id, std::optional<double> offset = std::nullopt) {
        return {Kind::meeting, std::move(id), offset, {}};
    }
    static MirvakDeepLink search(std::string query) { return {Kind::search, {}, std::nullopt, std::move(query)}; }
    static MirvakDeepLink newRecording() { return {Kind::newRecording, {}, std::nullopt, {}}; }
    static MirvakDeepLink browse() { return {Kind::browse, {}, std::nullopt, {}}; }

    bool operator==(const MirvakDeepLink&) const = default;
};

} // namespace mirvak
