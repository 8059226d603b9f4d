// Test helper: drives one detection inbox and its capture leases from the
// command line, the way native-messaging hosts and the application use
// them, so that tests (and people) can play either side from a process of
// its own.
//
//   inbox-tool <root> submit [--count N] [--tab-per-packet] [--presence <browser>] <evidence JSON>
//       Submits the evidence N times (default 1), printing each stored id.
//       --tab-per-packet appends ":<index>" to the channel, so every packet
//       has a channel (and a snapshot) of its own; --presence renews the
//       browser's presence after every submit.
//   inbox-tool <root> pending [--snapshots]
//       Prints each pending record as one compact JSON line.
//   inbox-tool <root> ack <id>
//   inbox-tool <root> drain
//       Prints "ready", then loops pending + acknowledge, printing each id
//       it receives, until a line arrives on standard input; then makes a
//       last pass and prints "done".
//   inbox-tool <root> presence <browser> [<extension version>]
//       Records the handshake, or (without a version) prints the current
//       presence as JSON, or "none".
//   inbox-tool <root> chat-lease|speaker-lease publish <lease JSON>
//   inbox-tool <root> chat-lease|speaker-lease load [<host time>]
//       Prints the current lease as JSON, or "none"; the host time defaults
//       to the host uptime now.
//   inbox-tool <root> chat-lease|speaker-lease clear <epoch>
//   inbox-tool <root> speaker-lease renew <lease JSON> <lifetime> <period>
//       Publishes the lease renewed now, expiring <lifetime> s later, every
//       <period> s until killed, printing "published <renewedAt>" each time.
//   inbox-tool <root> speaker-lease watch
//       Loads the lease at the host uptime in a loop and prints "found <t>"
//       or "none <t>" whenever the answer changes and "error <t> <message>"
//       for a failed load. A line "until <t>" on standard input makes it
//       go on until the uptime reaches <t>, print "loads <n>" and exit.
//
// Times are host uptime seconds. Failures print "error: <message>" on
// standard error and exit 1; usage errors exit 64.
#include "MirvakCore/detection/ChatLeaseStore.h"
#include "MirvakCore/detection/DetectionInbox.h"
#include "MirvakCore/detection/SpeakerLeaseStore.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>

namespace mirvak {
namespace {

constexpr int usageError = 64;

[[noreturn]] void usage() {
    std::cerr << "usage: inbox-tool <root> submit|pending|ack|drain|presence|chat-lease|speaker-lease …\n";
    std::exit(usageError);
}

void say(const std::string& line) {
    std::cout << line << '\n'
              << std::flush;
}

std::string seconds(double value) {
    return fmt::format("{:.6f}", value);
}

// A line from standard input if one is waiting (or it ended), within
// `waitMilliseconds`.
std::optional<std::string> lineIfWaiting(int waitMilliseconds) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, waitMilliseconds) <= 0) {
        return std::nullopt;
    }
    std::string line;
    if (!std::getline(std::cin, line)) {
        return std::string();
    }
    return line;
}

int submit(const DetectionInbox& inbox, std::vector<std::string> arguments) {
    long count = 1;
    bool tabPerPacket = false;
    std::optional<std::string> presence;
    std::size_t i = 0;
    for (; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--count") {
            count = std::stol(arguments[++i]);
        } else if (arguments[i] == "--tab-per-packet") {
            tabPerPacket = true;
        } else if (arguments[i] == "--presence") {
            presence = arguments[++i];
        } else {
            break;
        }
    }
    if (i + 1 != arguments.size()) {
        usage();
    }
    const MeetingEvidence evidence = MeetingEvidence::fromJSON(json::parse(arguments[i]));
    for (long n = 0; n < count; ++n) {
        MeetingEvidence packet = evidence;
        if (tabPerPacket) {
            packet.channelID += ":" + std::to_string(n);
        }
        say(inbox.submit(packet, Date::now(), hostUptime()).id);
        if (presence) {
            inbox.recordBrowserConnection(*presence, "2.1.1", Date::now());
        }
    }
    return 0;
}

int drain(const DetectionInbox& inbox) {
    say("ready");
    const auto pass = [&] {
        for (const StoredDetection& record : inbox.pending(Date::now(), false)) {
            say(record.id);
            inbox.acknowledge(record);
        }
    };
    while (!lineIfWaiting(1)) {
        pass();
    }
    pass();
    say("done");
    return 0;
}

template <class Store, class Lease>
int lease(const Store& store, const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        usage();
    }
    const std::string& verb = arguments[0];
    if (verb == "publish" && arguments.size() == 2) {
        store.publish(Lease::fromJSON(json::parse(arguments[1])));
        return 0;
    }
    if (verb == "load" && arguments.size() <= 2) {
        const double hostTime = arguments.size() == 2 ? std::stod(arguments[1]) : hostUptime();
        const std::optional<Lease> found = store.load(hostTime);
        say(found ? json::compact(nlohmann::json(*found)) : "none");
        return 0;
    }
    if (verb == "clear" && arguments.size() == 2) {
        store.clear(arguments[1]);
        return 0;
    }
    usage();
}

int renew(const SpeakerLeaseStore& store, const std::vector<std::string>& arguments) {
    if (arguments.size() != 4) {
        usage();
    }
    SpeakerCaptureLease lease = SpeakerCaptureLease::fromJSON(json::parse(arguments[1]));
    const double lifetime = std::stod(arguments[2]);
    const auto period = std::chrono::duration<double>(std::stod(arguments[3]));
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        lease.renewedAt = hostUptime();
        lease.captureStart = std::min(lease.captureStart, lease.renewedAt);
        lease.expiresAt = lease.renewedAt + lifetime;
        store.publish(lease);
        say("published " + seconds(lease.renewedAt));
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
        std::this_thread::sleep_until(next);
    }
}

int watch(const SpeakerLeaseStore& store) {
    std::optional<bool> found;
    std::optional<double> until;
    long loads = 0;
    for (;;) {
        const double now = hostUptime();
        if (until && now >= *until) {
            say("loads " + std::to_string(loads));
            return 0;
        }
        try {
            const bool current = store.load(now).has_value();
            ++loads;
            if (found != current) {
                found = current;
                say((current ? "found " : "none ") + seconds(now));
            }
        } catch (const std::exception& error) {
            say("error " + seconds(now) + " " + error.what());
        }
        if (!until) {
            if (std::optional<std::string> line = lineIfWaiting(1); line && line->starts_with("until ")) {
                until = std::stod(line->substr(6));
            }
        }
    }
}

int run(int argc, char** argv) {
    if (argc < 3) {
        usage();
    }
    const DetectionInbox inbox{std::filesystem::path(argv[1])};
    const std::string command = argv[2];
    const std::vector<std::string> arguments(argv + 3, argv + argc);
    if (command == "submit") {
        return submit(inbox, arguments);
    }
    if (command == "pending" && arguments.size() <= 1) {
        const bool snapshots = arguments.size() == 1 && arguments[0] == "--snapshots";
        for (const StoredDetection& record : inbox.pending(Date::now(), snapshots)) {
            say(json::compact(nlohmann::json(record)));
        }
        return 0;
    }
    if (command == "ack" && arguments.size() == 1) {
        StoredDetection record;
        record.id = arguments[0];
        inbox.acknowledge(record);
        return 0;
    }
    if (command == "drain" && arguments.empty()) {
        return drain(inbox);
    }
    if (command == "presence" && (arguments.size() == 1 || arguments.size() == 2)) {
        if (arguments.size() == 2) {
            inbox.recordBrowserConnection(arguments[0], arguments[1], Date::now());
            return 0;
        }
        const std::optional<BrowserConnection> connection = inbox.browserConnection(arguments[0], Date::now());
        say(connection ? json::compact(nlohmann::json(*connection)) : "none");
        return 0;
    }
    if (command == "chat-lease") {
        return lease<ChatLeaseStore, ChatCaptureLease>(ChatLeaseStore(inbox), arguments);
    }
    if (command == "speaker-lease") {
        const SpeakerLeaseStore store(inbox);
        if (!arguments.empty() && arguments[0] == "renew") {
            return renew(store, arguments);
        }
        if (arguments.size() == 1 && arguments[0] == "watch") {
            return watch(store);
        }
        return lease<SpeakerLeaseStore, SpeakerCaptureLease>(store, arguments);
    }
    usage();
}

} // namespace
} // namespace mirvak

int main(int argc, char** argv) {
    try {
        return mirvak::run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << '\n';
        return 1;
    }
}
