#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/detection/BrowserPacket.h"
#include "MirvakCore/detection/ChatCaptureLease.h"
#include "MirvakCore/detection/DetectionInbox.h"
#include "MirvakCore/detection/SpeakerCaptureLease.h"
#include "MirvakCore/platform/Date.h"
#include "tests/support/TemporaryFolder.h"

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace mirvak::test {

// A library with one meeting recording in a Meet tab, an inbox, and the
// chat and speaker leases for that tab, all at fixed times: the wall clock
// reads `now`, the host uptime `hostTime`.
class BridgeFixture {
public:
    static constexpr double now = 1'760'000'000;
    static constexpr double hostStart = 100;
    static constexpr double captureStart = 110;
    static constexpr double hostTime = 160.6;
    static constexpr const char* chatEpoch = "AAAAAAAA-1111-4111-8111-111111111111";
    static constexpr const char* speakerEpoch = "BBBBBBBB-2222-4222-8222-222222222222";
    static constexpr const char* requestID = "CCCCCCCC-3333-4333-8333-333333333333";

    BridgeFixture();

    // The tab's packet as the extension sends it, observed at `now`.
    static BrowserPacket packet();
    static nlohmann::json packetJSON(const BrowserPacket& packet = BridgeFixture::packet());

    // The manifest's state changed and saved.
    void setState(SessionState state);
    void publishChatLease(const ChatCaptureLease& lease) const;
    void publishSpeakerLease(const SpeakerCaptureLease& lease) const;
    ChatCaptureLease chatLease() const;
    SpeakerCaptureLease speakerLease() const;

    TemporaryFolder temporary;
    DetectionInbox inbox;
    std::filesystem::path meetingFolder;
    Meeting meeting;
};

} // namespace mirvak::test
