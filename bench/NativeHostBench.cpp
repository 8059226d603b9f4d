// The native-messaging host's work per request.
// - Appending one chat message to a full sidecar: every append reads and
//   checks the whole file under the lock. Target: under 250 ms.
// - A speaker sample through the bridge (two lease and manifest reads, one
//   locked append): the sample must reach the file within a second of
//   being taken. Target: under 20 ms.
// - The host's round trip for a stored packet over a socket pair, as the
//   browser sees it: counters give the median and the 99th percentile.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/detection/BrowserPacket.h"
#include "MirvakCore/detection/ChatArtifacts.h"
#include "MirvakCore/detection/DetectionInbox.h"
#include "MirvakCore/detection/NativeBridgeSession.h"
#include "MirvakCore/detection/NativeMessageFraming.h"
#include "MirvakCore/detection/SpeakerBridge.h"
#include "MirvakCore/detection/SpeakerLeaseStore.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace mirvak;

// Used for chat messages only; the profile ID in packetJSON is a separate value that differs from
// it in one character (D011 there, 4011 here).
const std::string meetingID = "6F9619FF-8B86-4011-B42D-00C04FC964FF";

fs::path makeFolder() {
    std::string pattern = (fs::temp_directory_path() / "mirvak-host-bench-XXXXXX").string();
    // mkdtemp replaces the six X characters in place and creates the folder, so it needs writable
    // storage, and pattern holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    return pattern;
}

// The number goes into the text and the key as well, so two messages with different numbers never
// share either: 7 with "new" gives the text "7 new" and the key "key 7". The result of make is
// dereferenced at once, so callers must pass values that it accepts.
ChatMessage chatMessage(int n, const std::string& text) {
    return *ChatMessage::make(meetingID, n, "Ann", std::to_string(n) + " " + text, "key " + std::to_string(n),
                              MeetingProvider::meet, ChatMessageSource::extension, false);
}

void BM_ChatAppendIntoFullSidecar(benchmark::State& state) {
    const fs::path root = makeFolder();
    const fs::path meeting = root / "meeting";
    fs::create_directories(meeting);
    // 19,999 records of about 835 bytes: just under 16 MiB.
    const auto recordBytes = [](int n, const std::string& text) {
        return json::compact(chatMessage(n, text).toJSON(), json::SlashStyle::unescaped).size() + 1;
    };
    // Pads a record to 835 bytes, newline included, by measuring one with empty text and a
    // five-digit number. Records with shorter numbers come out a little smaller, so 19,999 of them
    // stay below 19,999 * 835 = 16,699,165 bytes, against 16,777,216 in 16 MiB. The subtraction is
    // unsigned: a record that already exceeds 835 bytes when empty would wrap round to a huge
    // length.
    const std::string text(835 - recordBytes(10'000, ""), 'x');
    std::string content;
    // Stops one short of the maximum, leaving room for exactly the one message that is measured.
    for (int n = 0; n < ChatArtifacts::maximumMessages - 1; ++n) {
        content += json::compact(chatMessage(n, text).toJSON(), json::SlashStyle::unescaped) + "\n";
    }
    const fs::path sidecar = meeting / ChatArtifacts::filename;
    {
        FILE* file = std::fopen(sidecar.c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }
    // The file holds the numbers 0 to maximumMessages - 2, so this number and its key are new to
    // it.
    const std::vector<ChatMessage> next{chatMessage(ChatArtifacts::maximumMessages, "new")};
    for (auto _ : state) {
        if (ChatArtifacts::append(next, meeting).size() != 1) {
            state.SkipWithError("the message was not appended");
            break;
        }
        state.PauseTiming();
        // Cuts the appended record off again, untimed, so that each iteration starts from the same
        // bytes with one free place. Without it the second append would meet a file that already
        // holds the maximum.
        fs::resize_file(sidecar, content.size());
        state.ResumeTiming();
    }
    state.counters["fileBytes"] = static_cast<double>(content.size());
    fs::remove_all(root);
}
BENCHMARK(BM_ChatAppendIntoFullSidecar)->Unit(benchmark::kMillisecond);

// Takes seconds and stores milliseconds: 1.5 becomes 1500. The packet turns into JSON implicitly
// on return.
nlohmann::json packetJSON(double observedAt) {
    BrowserPacket packet;
    // The profile, tab, window and meeting code here are repeated in the lease of the speaker
    // benchmark; change them in both places.
    packet.profileID = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    packet.tabID = 42;
    packet.browserWindowID = 7;
    packet.meetingID = "abc-defg-hij";
    packet.signal = MeetingSignal::joined;
    packet.title = "Meet - abc-defg-hij";
    packet.adapter = "meet-dom/2.1.0";
    packet.reason = "bench";
    packet.tabActive = true;
    packet.bounds = {100, 50, 900, 700};
    packet.observedAtMilliseconds = observedAt * 1000;
    return packet;
}

void BM_SpeakerRequestThroughTheBridge(benchmark::State& state) {
    const fs::path root = makeFolder();
    const fs::path folder = root / "Library" / "meeting";
    fs::create_directories(folder);
    // Puts the start a minute back on the host clock, so the lease's hostStart + 1 and the sample
    // times all fall after it and before or at the present.
    Meeting meeting("Bench", hostUptime() - 60, {});
    Archive::save(meeting, folder);
    const DetectionInbox inbox(root / "Bridge");
    const std::string epoch = "BBBBBBBB-2222-4222-8222-222222222222";
    std::int64_t sequence = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double now = hostUptime();
        // Published anew for each iteration, outside the timing, because its times are taken from
        // the current clock and reach only five seconds ahead; a single lease would fall behind
        // during a long run.
        SpeakerLeaseStore(inbox).publish(SpeakerCaptureLease(
            folder, meeting.id(), epoch, "browser:chrome:6F9619FF-8B86-D011-B42D-00C04FC964FF:42", "abc-defg-hij", 7,
            meeting.hostStart, now, now + 5, meeting.hostStart + 1));
        // The epoch equals the lease's, and the sequence rises by one per iteration (1, 2, 3)
        // within one stream. The outermost braces around the participant make an array holding one
        // object; without them the value would be the object itself.
        const nlohmann::json request = {
            {"kind", "speaker"},
            {"schemaVersion", 1},
            {"requestID", "CCCCCCCC-3333-4333-8333-333333333333"},
            {"packet", packetJSON(Date::now().secondsSince1970)},
            {"epoch", epoch},
            {"streamID", "EEEEEEEE-5555-4555-8555-555555555555"},
            {"sequence", ++sequence},
            {"sampleHostTime", hostUptime()},
            {"uncertainty", 0.05},
            {"state", "available"},
            {"participants", {{{"id", "p1"}, {"displayName", "Ann"}, {"isSelf", false}}}}};
        const std::string data = request.dump();
        state.ResumeTiming();
        // The host clock is passed both as a reading and as a function, so the time can be read
        // again during the call.
        const nlohmann::json reply = SpeakerBridge::handle(data, "chrome", inbox, Date::now(), hostUptime(), hostUptime);
        if (reply["session"].is_null()) {
            state.SkipWithError("the sample was not stored");
            break;
        }
    }
    fs::remove_all(root);
}
BENCHMARK(BM_SpeakerRequestThroughTheBridge)->Unit(benchmark::kMillisecond);

void BM_HostRoundTripForAStoredPacket(benchmark::State& state) {
    const fs::path root = makeFolder();
    const DetectionInbox inbox(root / "Bridge");
    // In both pairs index 0 is the host's end and index 1 the browser's, which this thread plays.
    int requests[2];
    int replies[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, requests) != 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, replies) != 0) {
        state.SkipWithError("socketpair");
        return;
    }
    const std::string origin = "chrome-extension://hgojkbmepcdlnafihgojkbmepcdlnafi/";
    // The thread captures the descriptors, inbox and origin by reference, so it must be joined
    // before any of them goes away.
    std::thread host([&] {
        NativeBridgeSession::run("chrome", origin, {origin}, requests[0], replies[0], inbox,
                                 {[] {}, [] { return false; }});
    });
    std::vector<double> milliseconds;
    for (auto _ : state) {
        const std::string payload = packetJSON(Date::now().secondsSince1970).dump();
        // Started after the payload is built, so the collected samples cover only the write, the
        // host's work and the reply; the benchmark's own time includes building the packet too.
        const auto started = std::chrono::steady_clock::now();
        NativeMessageFraming::write(payload, requests[1]);
        const auto reply = NativeMessageFraming::read(replies[1]);
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        // The reply is searched as text, so this relies on compact JSON without a space after the
        // colon.
        if (!reply || reply->find("\"ok\":true") == std::string::npos) {
            state.SkipWithError("the packet was not stored");
            break;
        }
    }
    ::close(requests[1]);
    // Closing the browser's request end first gives the host the end of its input; joining while
    // it was still open would leave both sides waiting.
    host.join();
    // The host thread uses two of these, so they stay open until it has finished.
    for (const int descriptor : {requests[0], replies[0], replies[1]}) {
        ::close(descriptor);
    }
    // With no samples, size() - 1 would wrap round and there would be no element to read.
    if (!milliseconds.empty()) {
        std::sort(milliseconds.begin(), milliseconds.end());
        state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
        // With 200 samples this is index 198, the second slowest; with 10 it is index 9, simply
        // the slowest.
        state.counters["p99_ms"] = milliseconds[std::min(milliseconds.size() - 1, milliseconds.size() * 99 / 100)];
    }
    fs::remove_all(root);
}
// The host runs on a thread of its own, so the CPU column leaves its work out; the two counters
// hold the elapsed round trip.
BENCHMARK(BM_HostRoundTripForAStoredPacket)->Unit(benchmark::kMillisecond);

} // namespace
