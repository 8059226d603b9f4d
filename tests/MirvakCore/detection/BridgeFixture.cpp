/*
 * Sets up a temporary library and bridge inbox on disk for detection tests, with a saved meeting
 * and one published lease of each kind. The packet and both leases describe the same tab, so
 * profile, tab number, meeting ID and window 7 must be changed together. Tests alter the state
 * through setState or publish a modified lease over the first one.
 */
#include "tests/MirvakCore/detection/BridgeFixture.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/detection/ChatLeaseStore.h"
#include "MirvakCore/detection/SpeakerLeaseStore.h"

namespace mirvak::test {

namespace fs = std::filesystem;

BridgeFixture::BridgeFixture()
    : inbox(temporary.path() / "Bridge"), meetingFolder(temporary.path() / "Library" / "2026" / "meeting"),
      meeting("Standup", hostStart, {}) {
    // The folder has to exist before the manifest is saved into it, and both leases refer to that
    // folder and to the meeting's ID.
    fs::create_directories(meetingFolder);
    Archive::save(meeting, meetingFolder);
    publishChatLease(chatLease());
    publishSpeakerLease(speakerLease());
}

BrowserPacket BridgeFixture::packet() {
    BrowserPacket p;
    p.profileID = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    p.tabID = 42;
    p.browserWindowID = 7;
    p.provider = MeetingProvider::meet;
    p.meetingID = "abc-defg-hij";
    p.signal = MeetingSignal::joined;
    p.title = "Meet - abc-defg-hij";
    p.adapter = "meet-dom/2.1.0";
    p.reason = "Leave call button visible";
    p.tabActive = true;
    p.bounds = {100, 50, 900, 700};
    // Packets carry milliseconds while the fixture's clock is in seconds: 1,760,000,000 becomes
    // 1,760,000,000,000.
    p.observedAtMilliseconds = now * 1000;
    return p;
}

nlohmann::json BridgeFixture::packetJSON(const BrowserPacket& packet) { return packet; }

void BridgeFixture::setState(SessionState state) {
    meeting.state = state;
    Archive::save(meeting, meetingFolder);
}

ChatCaptureLease BridgeFixture::chatLease() const {
    // With hostTime at 160.6 the lease was renewed at 159.6 and expires at 163.6, so it is current
    // and lasts 4 seconds.
    return ChatCaptureLease(meetingFolder, meeting.id(), chatEpoch, MeetingProvider::meet,
                            "browser:chrome:6F9619FF-8B86-D011-B42D-00C04FC964FF:42", "abc-defg-hij", 7, hostStart,
                            hostTime - 1, hostTime + 3, captureStart);
}

SpeakerCaptureLease BridgeFixture::speakerLease() const {
    return SpeakerCaptureLease(meetingFolder, meeting.id(), speakerEpoch,
                               "browser:chrome:6F9619FF-8B86-D011-B42D-00C04FC964FF:42", "abc-defg-hij", 7, hostStart,
                               hostTime - 1, hostTime + 3, captureStart);
}

void BridgeFixture::publishChatLease(const ChatCaptureLease& lease) const { ChatLeaseStore(inbox).publish(lease); }

void BridgeFixture::publishSpeakerLease(const SpeakerCaptureLease& lease) const {
    SpeakerLeaseStore(inbox).publish(lease);
}

} // namespace mirvak::test
