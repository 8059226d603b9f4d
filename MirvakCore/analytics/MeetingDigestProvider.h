#pragma once

#include "MirvakCore/archive/library/MeetingProvider.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

class Meeting;

// The meeting application a recording came from, or a manual recording:
// what the digest groups time by. `app` holds the application; without it
// the value is `manual`.
struct MeetingDigestProvider {
    std::optional<MeetingProvider> app;

    static MeetingDigestProvider manual() { return {}; }
    static MeetingDigestProvider of(MeetingProvider provider) { return MeetingDigestProvider{provider}; }
    // The application detection attributed the meeting to, or manual when
    // the manifest has no detection facts (its title is never consulted).
    explicit MeetingDigestProvider(const Meeting& meeting);
    MeetingDigestProvider() = default;
    explicit MeetingDigestProvider(std::optional<MeetingProvider> provider) : app(provider) {}

    bool isManual() const { return !app.has_value(); }
    // The stable key of a provider's total: "meet", "zoom", "teams", "manual".
    std::string_view id() const;
    // "Google Meet", "Zoom", "Microsoft Teams", "Manual recording"; also
    // the order of providers whose totals tie.
    std::string_view name() const;
    // "Meet", "Zoom", "Teams", "Manual".
    std::string_view shortName() const;

    bool operator==(const MeetingDigestProvider&) const = default;
};

} // namespace mirvak

// Manual hashes as the discriminator 1; an application as 0 followed by its
// raw text, never by a display name.
template <>
struct std::hash<mirvak::MeetingDigestProvider> {
    std::size_t operator()(const mirvak::MeetingDigestProvider& provider) const noexcept;
};
