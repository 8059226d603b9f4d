#pragma once

#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"
#include "MirvakCore/archive/library/manifest/MeetingProvider.h"
#include "MirvakCore/archive/library/manifest/MeetingSignal.h"
#include "MirvakCore/archive/library/manifest/WindowBounds.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// One meeting observation as the browser extension sends it. All thirteen
// keys are required when decoding (other keys are ignored); decoding checks
// only the JSON types, `validated` checks the values.
struct BrowserPacket {
    std::int64_t schemaVersion = 1;
    std::string profileID; // the extension's id of the browser profile
    std::int64_t tabID = 0;
    std::int64_t browserWindowID = 0;
    MeetingProvider provider = MeetingProvider::meet;
    std::string meetingID;
    MeetingSignal signal = MeetingSignal::candidate;
    std::string title;
    std::string adapter; // "<provider>-dom/<version>"
    std::string reason;
    bool tabActive = false;
    WindowBounds bounds;
    double observedAtMilliseconds = 0; // since 1970

    // The evidence the packet stands for, once every check passes (in this
    // order, the first failure deciding):
    // 1. schema version 1 and 2. a supported browser key, else "Unsupported
    //    browser protocol";
    // then "Malformed, stale or unsupported meeting observation" unless
    // 3. the profile id is UUID text (either case), 4. tab and window ids are
    //    not negative, 5. the meeting id has 1…200 UTF-8 bytes, 6. title and
    //    reason have at most 1000 bytes each, 7. the adapter is exactly
    //    "<provider>-dom/" and one of the known versions, 8. the observation
    //    lies less than 65 s from `now` either way, 9. the bounds are finite
    //    with 0 < width, height < 32768, 10. the meeting id holds no Cc or
    //    Cf character.
    // `browser` is the key of the calling host; `now` the wall clock.
    MeetingEvidence validated(std::string_view browser, Date now) const;

    static BrowserPacket fromJSON(const nlohmann::json& json);

    bool operator==(const BrowserPacket&) const = default;
};

void to_json(nlohmann::json& json, const BrowserPacket& packet);

// The extension's version text: at most 23 bytes, 1 to 4 components
// separated by ".", each made of ASCII digits only with a value of at most
// 65535 (leading zeros allowed).
bool isValidExtensionVersion(std::string_view version);

// Whether any scalar has general category Cc or Cf. False for "".
bool containsControlCharacters(std::string_view text);

} // namespace mirvak
