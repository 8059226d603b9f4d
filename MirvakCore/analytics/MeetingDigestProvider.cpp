/*
 * Derives the key, display names and hash of a provider from its optional application, with an
 * empty one standing for a manual recording throughout.
 */
#include "MirvakCore/analytics/MeetingDigestProvider.h"

#include "MirvakCore/archive/library/Meeting.h"

#include <functional>

namespace mirvak {

// Without detection facts the application stays empty, which makes the value manual.
MeetingDigestProvider::MeetingDigestProvider(const Meeting& meeting) {
    if (meeting.detection) {
        app = meeting.detection->evidence.provider;
    }
}

std::string_view MeetingDigestProvider::id() const {
    return app ? toString(*app) : "manual";
}

std::string_view MeetingDigestProvider::name() const {
    return app ? mirvak::name(*app) : "Manual recording";
}

std::string_view MeetingDigestProvider::shortName() const {
    if (!app) {
        return "Manual";
    }
    switch (*app) {
    case MeetingProvider::meet:
        return "Meet";
    case MeetingProvider::zoom:
        return "Zoom";
    case MeetingProvider::teams:
        return "Teams";
    }
    // Reached only by a value outside the three enumerators.
    return "Manual";
}

} // namespace mirvak

std::size_t std::hash<mirvak::MeetingDigestProvider>::operator()(
    const mirvak::MeetingDigestProvider& provider) const noexcept {
    // Manual returns first, since there is no application to read below.
    if (!provider.app) {
        return std::hash<int>{}(1);
    }
    const std::size_t discriminator = std::hash<int>{}(0);
    const std::size_t raw = std::hash<std::string_view>{}(mirvak::toString(*provider.app));
    return discriminator ^ (raw + 0x9e3779b97f4a7c15ULL + (discriminator << 6) + (discriminator >> 2));
}
